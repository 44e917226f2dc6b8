// Test helper: a private, empty folder per test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name both go into the folder name, so concurrent test
        // processes and different tests never share a folder.
        dir = std::filesystem::temp_directory_path() /
              ("tw-params-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears any leftover folder of the same name, so each test starts empty.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static std::string slurp(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void put(const std::filesystem::path& p, const std::string& s) {
        // Creates missing parent folders first, so nested paths under dir can be written directly.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << s;
    }

    std::filesystem::path dir;
};
