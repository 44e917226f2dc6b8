#pragma once
// The desktop's folder chooser (zenity) as a child process, so no toolkit
// ever runs inside our process or a host's. Main thread: open() returns at
// once and the answer arrives through poll(), which the owner calls from a
// timer; the callback never runs inside open().

#include "platform/ChildProcess.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class FolderChooser {
public:
    using Callback = std::function<void(std::filesystem::path)>;
    // Starts the chooser program; tests pass a fake one.
    using Starter = std::function<std::unique_ptr<ChildProcess>(const SpawnOptions&)>;

    // zenity's argument vector. Title and start folder travel inside their
    // options ("--title=..."), so neither can become an option of its own; a
    // start folder that is not absolute is left out.
    static std::vector<std::string> zenityArguments(const std::string& title, const std::filesystem::path& start);

    explicit FolderChooser(Starter starter = {});
    // A chooser still open is closed; its callback is not called.
    ~FolderChooser();
    FolderChooser(const FolderChooser&) = delete;
    FolderChooser& operator=(const FolderChooser&) = delete;

    // Shows the chooser; one still open is closed first and its callback gets
    // an empty path. A chooser that cannot be started answers an empty path
    // at the next poll().
    void open(const std::string& title, const std::filesystem::path& start, Callback onChosen);
    // Looks at the chooser without blocking; when it has ended, calls the
    // callback once: the chosen absolute folder, or an empty path when it was
    // cancelled, failed or answered something that is not an absolute path.
    // True while a chooser is open.
    bool poll();
    bool isOpen() const { return static_cast<bool>(callback); }

    // Longest answer taken from the program.
    static constexpr std::size_t kMaxAnswer = 16384;

private:
    Starter starter;
    std::unique_ptr<ChildProcess> child;
    Callback callback;
};

}  // namespace platform
