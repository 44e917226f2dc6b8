#pragma once
// Starting helper programs (link opener, folder chooser, the install shell)
// without a shell and without blocking the thread that asked.
//
// The program gets an argument vector, never a command line; its standard
// input is /dev/null or a text we send, its output goes to /dev/null or to us;
// no descriptor of this process (a host's sockets, our pipes) reaches it. The
// parent polls: poll() never blocks, wait() does (for worker threads only).
// A child that is let go with detach() is reaped later by reapDetached(),
// which every start() and poll() also calls, so none stays a zombie for long.

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct SpawnOptions {
    // argv[0] is searched on PATH unless it holds a '/'.
    std::vector<std::string> argv;
    // Sent to the child's standard input, which then reaches its end; without
    // it the child reads /dev/null.
    bool sendInput = false;
    std::string input;
    // Standard output to us (else /dev/null); standard error joins it when
    // mergeErrors is set (else /dev/null).
    bool captureOutput = false;
    bool mergeErrors = false;
    // Output beyond this many bytes is read and dropped.
    std::size_t maxOutput = 1u << 20;
};

class ChildProcess {
public:
    // Starts the program; null (and the reason in `error`) when it cannot be
    // started: not found, not executable, no pipes.
    static std::unique_ptr<ChildProcess> start(const SpawnOptions& options, std::string* error = nullptr);

    // A child still running is sent SIGTERM and handed to the reaper.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Sends pending input, reads available output and reaps the child if it
    // has ended; never blocks. True once the child has ended and everything it
    // wrote before its end has been read.
    bool poll();
    // Blocks until poll() answers true, or at most timeoutMs milliseconds
    // when that is not negative; answers whether the child has ended.
    bool wait(int timeoutMs = -1);
    // Lets the child run on by itself; the reaper collects it when it ends.
    void detach();
    // Asks a running child to end (SIGTERM); poll() or wait() then collects it.
    void terminate();

    bool ended() const { return done; }
    // The exit code of a child that ended normally, -1 when it was killed by a
    // signal or its status was taken by someone else.
    int exitCode() const { return code; }
    const std::string& output() const { return collected; }
    pid_t pid() const { return child; }

private:
    ChildProcess() = default;
    void pumpInput();
    void readOutput();
    void closeInput();
    void closeOutput();
    bool reap(bool block);

    pid_t child = -1;
    int inputFd = -1;
    int outputFd = -1;
    std::string pendingInput;
    std::size_t inputSent = 0;
    std::string collected;
    std::size_t maxOutput = 0;
    bool reaped = false;
    bool done = false;
    int code = -1;
};

// Collects every detached child that has ended; never blocks. Main thread or
// any thread: the list is locked.
void reapDetached();

// How many detached children are still waiting to be collected (tests).
std::size_t detachedCount();

}  // namespace platform
