#pragma once
// A program the test starts as its own process, its stdout and stderr read line by
// line as they come; killed and reaped when the object goes. Deadlines only end a
// program that hangs. Header-only, like the fixtures.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testhost {

// This process' environment with `changes` set over it (an empty value removes the
// variable), as "NAME=value" entries.
inline std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (!changes.count(entry.substr(0, entry.find('=')))) entries.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) entries.push_back(name + "=" + value);
    return entries;
}

// Under the sanitizer build a program's start and quit are checked, not what the
// libraries keep at exit.
inline std::string asanOptionsWithoutLeaks() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string(asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
}

class ChildProgram {
public:
    using Clock = std::chrono::steady_clock;

    ChildProgram() = default;
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    ~ChildProgram() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
    }

    // Starts `argv[0]` with `argv` and this process' environment, `changes` set over it.
    bool start(std::vector<std::string> argv, const std::map<std::string, std::string>& changes) {
        std::vector<std::string> entries = environmentWith(changes);
        std::vector<char*> envp, args;
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);

        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out = fds[0];
        if (spawned != 0) pid = -1;
        return spawned == 0;
    }
    // Takes over a child that another launcher started (not reaped by it), whose
    // stdout and stderr go to the write end of a pipe whose read end is `output`.
    void adopt(pid_t child, int output) {
        pid = child;
        out = output;
    }

    // Reads lines until `done` answers true for the newest, the output ends or the
    // deadline passes; true when `done` answered true.
    bool readUntil(const std::function<bool(const std::string&)>& done, std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                lines.push_back(pending.substr(0, end + 1));
                pending.erase(0, end + 1);
                if (done(lines.back())) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{out, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            char buffer[512];
            const ssize_t n = ::read(out, buffer, sizeof buffer);
            if (n <= 0) return false;
            pending.append(buffer, static_cast<size_t>(n));
        }
    }
    // Reads what is there now without waiting.
    void readAvailable() {
        for (pollfd p{out, POLLIN, 0}; ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);) {
            char buffer[512];
            const ssize_t n = ::read(out, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<size_t>(n));
        }
    }
    // Reads to the end of its output and waits for it to end; its wait status, or -1
    // when it did not end by the deadline.
    int finish(std::chrono::seconds limit) {
        readUntil([](const std::string&) { return false; }, limit);
        int status = 0;
        const auto deadline = Clock::now() + limit;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) return -1;
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 10);
        }
        pid = -1;
        return status;
    }
    // Everything it printed so far.
    std::string text() const {
        std::string all;
        for (const auto& l : lines) all += l;
        return all + pending;
    }

    pid_t pid = -1;
    int out = -1;
    std::vector<std::string> lines;

private:
    std::string pending;
};

}  // namespace testhost
