#pragma once
// An open file descriptor that closes itself on every way out of a scope. It
// moves, never copies, so a descriptor is closed exactly once.

#include <unistd.h>

#include <utility>

namespace platform {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (fd >= 0) ::close(fd);
    }

    int get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }
    // Closes it now and answers what close answered: a write is not done until its
    // file is closed without error.
    int close() { return ::close(std::exchange(fd, -1)); }

private:
    int fd;
};

}  // namespace platform
