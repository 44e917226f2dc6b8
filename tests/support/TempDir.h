/*
 * Gives each test a fresh folder under the system temp directory, named from its suite, its test
 * and the process id. SetUp removes any leftover from an earlier run before creating the folder;
 * TearDown restores owner permissions and deletes it, ignoring errors. slurp, put and modeOf read,
 * write and inspect files inside it.
 */
#pragma once
// A gtest fixture giving each test a private, empty folder, removed after it.
// Header-only, like TempHome.h.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("tw-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // A test may take permissions away from dir; adding owner rwx first lets remove_all get
        // inside. The error_code overloads keep teardown from throwing.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir, ec);
    }

    static std::string slurp(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        // A missing file gives an empty string, since the stream fails at once.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void put(const std::filesystem::path& p, const std::string& s) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << s;
    }

    // Permission bits of a path itself (a link is not followed).
    static unsigned modeOf(const std::filesystem::path& p) {
        // Zero-initialised, so a failing lstat answers 0.
        struct stat st {};
        ::lstat(p.c_str(), &st);
        // The mask keeps the setuid, setgid and sticky bits along with rwx, and drops the
        // file-type bits.
        return st.st_mode & 07777;
    }

    std::filesystem::path dir;
};
