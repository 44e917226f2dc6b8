#pragma once
// Builds zip archives for tests with libzip: regular files with a chosen
// mode, folders, links and special files, under any name (hostile ones too).
// Header-only; the program links libzip through tw_platform.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace testzip {

struct Item {
    std::string name;
    std::string data;
    std::uint32_t mode = S_IFREG | 0644;  // stored as Unix attributes
    bool folder = false;
};

inline Item file(std::string name, std::string data, std::uint32_t perms = 0644) {
    return {std::move(name), std::move(data), S_IFREG | perms, false};
}
inline Item folder(std::string name) { return {std::move(name), {}, S_IFDIR | 0755, true}; }
inline Item link(std::string name, std::string target) {
    return {std::move(name), std::move(target), S_IFLNK | 0777, false};
}

inline void write(const std::filesystem::path& path, const std::vector<Item>& items) {
    std::filesystem::create_directories(path.parent_path());
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) throw std::runtime_error("zip_open failed");
    for (const auto& item : items) {
        zip_int64_t index;
        if (item.folder)
            index = zip_dir_add(za, item.name.c_str(), ZIP_FL_ENC_UTF_8);
        else {
            zip_source_t* src = zip_source_buffer(za, item.data.data(), item.data.size(), 0);
            index = zip_file_add(za, item.name.c_str(), src, ZIP_FL_ENC_UTF_8);
            if (index < 0) zip_source_free(src);
        }
        if (index < 0) throw std::runtime_error("cannot add " + item.name + ": " + zip_strerror(za));
        zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, item.mode << 16);
    }
    if (zip_close(za) != 0) throw std::runtime_error("zip_close failed");
}

}  // namespace testzip
