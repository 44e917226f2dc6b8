#pragma once
// A gtest fixture giving each test a private, empty HOME, so the settings store and the folder rules never touch
// the real one. Header-only: test programs link gtest, the library does not.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

class TempHome : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* h = std::getenv("HOME")) savedHome = h;
        home =
            std::filesystem::temp_directory_path() / ("tw-home-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override {
        if (savedHome)
            ::setenv("HOME", savedHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        std::filesystem::remove_all(home);
    }

    std::filesystem::path settingsFile() const { return home / "Music/Korvane/Tarnwick/Tarnwick_globals.txt"; }
    static std::string slurp(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void put(const std::filesystem::path& p, const std::string& s) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << s;
    }

    std::filesystem::path home;
    std::optional<std::string> savedHome;
};
