#pragma once
// The desktop's open-file dialog as a child process (zenity, else kdialog), so no
// toolkit ever runs inside a host's process: start() returns at once and the owner
// polls the answer from a timer. Main thread; one object per open dialog.

#include "platform/ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct FileChooserSpec {
    std::string title;
    std::string filterName;    // e.g. "AnaMark tuning"
    std::string filterSuffix;  // the extension without its dot, e.g. "tun"
    std::string startFolder;   // absolute folder the dialog opens in; empty for the program's choice
};

// The argument vectors, program name first. A start folder that is not absolute is left
// out, so that nothing the settings hold can turn into an option of the program.
std::vector<std::string> zenityFileArguments(const FileChooserSpec& spec);
std::vector<std::string> kdialogFileArguments(const FileChooserSpec& spec);

class FileChooser {
public:
    enum class Status { Running, Chosen, Cancelled };

    // Longest answer taken from the program; a longer one counts as cancelled.
    static constexpr std::size_t kMaxAnswer = 16384;

    // Starts zenity, or kdialog when zenity cannot be started; null when neither can.
    static std::unique_ptr<FileChooser> start(const FileChooserSpec& spec);
    // Starts one argument vector as the chooser; null when it cannot be started.
    static std::unique_ptr<FileChooser> spawn(const std::vector<std::string>& argv);

    // A program still open is ended and reaped later, without waiting.
    ~FileChooser() = default;
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;

    // Never blocks. Chosen once the program exited with success and an absolute path;
    // Cancelled for any other end.
    Status poll();
    // The chosen path, without its line end, once poll answered Chosen.
    const std::string& chosen() const { return answer; }

private:
    explicit FileChooser(std::unique_ptr<ChildProcess> c) : child(std::move(c)) {}

    std::unique_ptr<ChildProcess> child;
    Status status = Status::Running;
    std::string answer;
};

}  // namespace platform
