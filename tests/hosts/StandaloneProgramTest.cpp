// The stand-alone program as built: started from the build tree without an
// argument on a machine without sound (no X display, TARNWICK_AUDIO=null), it
// finds the module beside itself, says in one line that it plays into the
// null device, and on SIGTERM saves its files and ends with status 0.

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

class StandaloneProgramTest : public TempHome {};

TEST_F(StandaloneProgramTest, StartsFromTheBuildTreeWithoutAnArgumentAndQuitsOnSigterm) {
    ::setenv("TARNWICK_AUDIO", "null", 1);
    // Under the sanitizer build this checks starting and quitting, not what
    // the libraries keep at exit.
    const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (asan.empty() ? "" : asan + ":").append("detect_leaks=0").c_str(), 1);
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::unsetenv("DISPLAY");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    char program[] = TARNWICK_STANDALONE_PATH;
    char* argv[] = {program, nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ::unsetenv("TARNWICK_AUDIO");
    if (asan.empty())
        ::unsetenv("ASAN_OPTIONS");
    else
        ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    ASSERT_EQ(spawned, 0);

    // Its words, line by line, as they come: the null device's line is the
    // sign that it runs.
    FILE* out = ::fdopen(pipeFds[0], "r");
    ASSERT_NE(out, nullptr);
    std::vector<std::string> lines;
    char line[1024];
    bool running = false;
    while (!running && std::fgets(line, sizeof line, out)) {
        lines.emplace_back(line);
        running = lines.back().find("null device") != std::string::npos;
    }
    EXPECT_TRUE(running) << (lines.empty() ? "no output" : lines.back());
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    while (std::fgets(line, sizeof line, out)) lines.emplace_back(line);
    std::fclose(out);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // One line for the null device and one for the missing display; no
    // sound system's complaints, and nothing about a module not found.
    std::string all;
    for (const auto& l : lines) all += l;
    EXPECT_EQ(lines.size(), 2u) << all;
    EXPECT_EQ(all.find("cannot start"), std::string::npos) << all;
    EXPECT_TRUE(std::filesystem::is_regular_file(home / "Music/Korvane/Tarnwick/Tarnwick-standalone.state")) << all;
    EXPECT_TRUE(std::filesystem::is_regular_file(home / "Music/Korvane/Tarnwick/Tarnwick-standalone.txt")) << all;
}

}  // namespace
