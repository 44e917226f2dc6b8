#pragma once
// A CLAP module as a host uses it: dlopen, look up clap_entry, check its
// version, call init with the module's path; deinit and dlclose when the
// module object goes. A program that carries a plug-in linked into itself
// hands its entry record over the same way, with the program's own path.
// Main thread only.

#include "clap/Clap.h"

#include <filesystem>
#include <memory>
#include <string>

namespace claphost {

class PluginModule {
public:
    // Null with a reason in `error` when the module cannot be used. The
    // reason names the file, says in plain words what is wrong with it and
    // gives the system's own words in brackets. Only a regular file is
    // opened (dlopen would wait forever on a FIFO); a bare name is a file in
    // the current folder, never one found on the library path.
    static std::unique_ptr<PluginModule> load(const std::filesystem::path& path, std::string* error = nullptr);
    // The entry record of a plug-in linked into the calling program, its
    // init called with `path` (the program's own). Null with a reason when
    // the record is incompatible or its init fails.
    static std::unique_ptr<PluginModule> linked(const clap_plugin_entry_t& entry, const std::filesystem::path& path,
                                                std::string* error = nullptr);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const clap_plugin_entry_t& entry() const { return *entryRecord; }
    const void* factory(const char* id) const { return entryRecord->get_factory(id); }
    const clap_plugin_factory_t* pluginFactory() const;
    // The module's file, or the program's own path for a linked plug-in.
    const std::filesystem::path& path() const { return file; }

private:
    PluginModule(void* handle, const clap_plugin_entry_t* entry, std::filesystem::path file)
        : handle(handle), entryRecord(entry), file(std::move(file)) {}
    void* handle;  // null for a linked plug-in
    const clap_plugin_entry_t* entryRecord;
    std::filesystem::path file;
};

}  // namespace claphost
