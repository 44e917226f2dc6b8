/*
 * Runs a helper program with posix_spawn and lets the parent drive it without blocking. start()
 * wires the child's standard streams to a socket, a pipe or /dev/null and keeps non-blocking
 * parent ends. poll() moves pending input, drains output and reaps the child, and wait() loops
 * over poll(). Children that outlive their ChildProcess go onto one process-wide list guarded by a
 * mutex, which reapDetached() empties as they end; start() and poll() call it first.
 */
#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

std::mutex& detachedLock() {
    static std::mutex lock;
    return lock;
}

std::vector<pid_t>& detachedList() {
    static std::vector<pid_t> list;
    return list;
}

// A status someone else collected (a host reaping every child) counts as
// ended, with no code.
bool collect(pid_t pid, bool block, int& code) {
    // waitpid gives back pid once the child has ended, 0 while it runs, and -1 otherwise. A -1
    // with anything but EINTR, such as a child already collected elsewhere, is taken as an end
    // with code -1.
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        if (r == pid) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        if (r == 0) return false;
        if (errno == EINTR) continue;
        code = -1;
        return true;
    }
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Owns the spawn attribute and file-action objects for one start.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const SpawnOptions& options, std::string* error) {
    reapDetached();
    auto failWith = [&](const std::string& text) -> std::unique_ptr<ChildProcess> {
        if (error) *error = text;
        return nullptr;
    };
    if (options.argv.empty() || options.argv[0].empty()) return failWith("no program given");

    // The parent ends go into process at once, so its destructor closes them on every early return
    // below; the child ends are closed by hand.
    std::unique_ptr<ChildProcess> process(new ChildProcess());
    process->maxOutput = options.maxOutput;
    int childInput = -1;
    int childOutput = -1;
    auto closeChildEnds = [&] {
        closeFd(childInput);
        closeFd(childOutput);
    };

    // A socket in place of a pipe for the input: send() with MSG_NOSIGNAL
    // cannot raise SIGPIPE in a host that did not ignore it.
    if (options.sendInput) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return failWith(std::string("cannot make a pipe: ") + std::strerror(errno));
        process->inputFd = pair[0];
        childInput = pair[1];
        ::fcntl(process->inputFd, F_SETFL, ::fcntl(process->inputFd, F_GETFL) | O_NONBLOCK);
        process->pendingInput = options.input;
    }
    if (options.captureOutput) {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            closeChildEnds();
            return failWith(std::string("cannot make a pipe: ") + std::strerror(errno));
        }
        process->outputFd = pipeEnds[0];
        childOutput = pipeEnds[1];
        ::fcntl(process->outputFd, F_SETFL, ::fcntl(process->outputFd, F_GETFL) | O_NONBLOCK);
    }

    SpawnSetup setup;
    auto& fa = setup.actions;
    if (childInput >= 0)
        posix_spawn_file_actions_adddup2(&fa, childInput, 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (childOutput >= 0)
        posix_spawn_file_actions_adddup2(&fa, childOutput, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // Standard error goes to the output pipe only when output is captured and mergeErrors is set;
    // otherwise, even with mergeErrors, it goes to /dev/null.
    if (childOutput >= 0 && options.mergeErrors)
        posix_spawn_file_actions_adddup2(&fa, childOutput, 2);
    else
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // Descriptors a host opened without close-on-exec stay with the host.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);

    // The child starts with default signal handling and nothing blocked,
    // whatever the host did to its own threads.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.reserve(options.argv.size() + 1);
    for (const auto& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // A name without '/', such as "zenity", is looked up on PATH, while "/usr/bin/zenity" or "./x"
    // is run as given.
    const bool searchPath = options.argv[0].find('/') == std::string::npos;
    pid_t pid = -1;
    const int spawned = searchPath ? ::posix_spawnp(&pid, argv[0], &fa, &setup.attributes, argv.data(), environ)
                                   : ::posix_spawn(&pid, argv[0], &fa, &setup.attributes, argv.data(), environ);
    // The child holds its own copies now. The parent must drop the child ends, or the output pipe
    // would never report end of file and the child's input would never end.
    closeChildEnds();
    if (spawned != 0) return failWith("cannot start " + options.argv[0] + ": " + std::strerror(spawned));
    process->child = pid;
    // With nothing to send, the input is closed at once so the child reads end of input straight
    // away.
    if (process->inputFd >= 0 && process->pendingInput.empty()) process->closeInput();
    return process;
}

ChildProcess::~ChildProcess() {
    closeInput();
    closeOutput();
    // SIGTERM is only a request; a child that has not ended by the non-blocking check is left for
    // reapDetached.
    if (child > 0 && !reaped) {
        ::kill(child, SIGTERM);
        if (!collect(child, false, code)) {
            std::lock_guard<std::mutex> hold(detachedLock());
            detachedList().push_back(child);
        }
    }
}

void ChildProcess::closeInput() {
    closeFd(inputFd);
    pendingInput.clear();
    inputSent = 0;
}

void ChildProcess::closeOutput() { closeFd(outputFd); }

void ChildProcess::pumpInput() {
    // Sends as much as the socket takes. On EAGAIN the rest waits for the next poll, and once
    // everything is sent the input is closed so the child sees its end.
    while (inputFd >= 0 && inputSent < pendingInput.size()) {
        const ssize_t n = ::send(inputFd, pendingInput.data() + inputSent, pendingInput.size() - inputSent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            closeInput();  // the child stopped reading: nothing more to give it
            return;
        }
        inputSent += static_cast<std::size_t>(n);
    }
    if (inputFd >= 0) closeInput();
}

void ChildProcess::readOutput() {
    char buffer[4096];
    while (outputFd >= 0) {
        const ssize_t n = ::read(outputFd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) closeOutput();
            return;
        }
        if (n == 0) {
            closeOutput();
            return;
        }
        // Past maxOutput bytes the data is still read but dropped, which keeps the pipe draining
        // so a child that writes a lot does not stall on a full pipe while it is polled.
        const std::size_t room = maxOutput > collected.size() ? maxOutput - collected.size() : 0;
        collected.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    }
}

bool ChildProcess::reap(bool block) {
    if (!reaped && child > 0) reaped = collect(child, block, code);
    return reaped;
}

bool ChildProcess::poll() {
    reapDetached();
    // done is a latch: once it is set, later calls only reap detached children.
    if (done) return true;
    pumpInput();
    readOutput();
    if (reap(false)) {
        // What the child wrote before it ended is still in the pipe; a
        // grandchild holding the pipe open must not keep us waiting.
        readOutput();
        closeOutput();
        closeInput();
        done = true;
    }
    return done;
}

bool ChildProcess::wait(int timeoutMs) {
    // A negative timeout means no deadline. For example, 120 ms gives poll slices of 50, 50 and
    // about 20 ms before false, and 0 checks once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    while (!poll()) {
        int slice = 50;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            slice = static_cast<int>(std::min<long long>(slice, left.count()));
        } else if (inputFd < 0 && outputFd < 0) {
            // With no deadline and no stream left to serve, waitpid blocks until the child ends.
            reap(true);
            continue;
        }
        pollfd fds[2];
        nfds_t count = 0;
        if (inputFd >= 0) fds[count++] = {inputFd, POLLOUT, 0};
        if (outputFd >= 0) fds[count++] = {outputFd, POLLIN, 0};
        // No SIGCHLD here (a host owns the signals): look at the child again
        // at least every 50 ms.
        if (count > 0)
            ::poll(fds, count, slice);
        else
            ::usleep(static_cast<useconds_t>(slice) * 1000);
    }
    return true;
}

void ChildProcess::detach() {
    closeInput();
    closeOutput();
    // reaped and done are set even when the child still runs, so the destructor after detach
    // neither signals nor collects it.
    if (child > 0 && !reaped && !collect(child, false, code)) {
        std::lock_guard<std::mutex> hold(detachedLock());
        detachedList().push_back(child);
    }
    reaped = true;
    done = true;
}

void ChildProcess::terminate() {
    // Only the signal is sent; reaped stays false, so poll() or wait() still collect the status.
    if (child > 0 && !reaped) ::kill(child, SIGTERM);
}

void reapDetached() {
    std::lock_guard<std::mutex> hold(detachedLock());
    auto& list = detachedList();
    // Each pid that collect reports as ended, including one reaped elsewhere, is removed; the rest
    // stay for the next call.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](pid_t pid) {
                                  int code = 0;
                                  return collect(pid, false, code);
                              }),
               list.end());
}

std::size_t detachedCount() {
    std::lock_guard<std::mutex> hold(detachedLock());
    return detachedList().size();
}

}  // namespace platform
