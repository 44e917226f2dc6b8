#pragma once
// The system's open-file dialog on Linux without a toolkit inside the host's process:
// a chooser program (zenity, else kdialog) runs as a child with an argument vector,
// writes the chosen path to a pipe, and the caller polls that pipe without blocking.
// Main thread only; one object per open dialog.

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform
{

struct FileChooserSpec
{
    std::string title;
    std::string filterName;    // e.g. "AnaMark tuning"
    std::string filterSuffix;  // the extension without its dot, e.g. "tun"
    std::string startFolder;   // absolute folder the dialog opens in; empty for the program's choice
};

// The argument vectors, program name first. A start folder that is not absolute is left
// out, so that nothing the settings hold can turn into an option of the program.
std::vector<std::string> zenityArguments(const FileChooserSpec& spec);
std::vector<std::string> kdialogArguments(const FileChooserSpec& spec);

class FileChooser
{
public:
    enum class Status
    {
        Running,
        Chosen,
        Cancelled
    };

    // Longest answer read from the program; a longer one counts as cancelled.
    static constexpr std::size_t kMaxAnswerBytes = 16384;

    // Starts zenity, or kdialog when zenity cannot be started; null when neither can.
    static std::unique_ptr<FileChooser> start(const FileChooserSpec& spec);
    // Starts one given argument vector (argv[0] searched on PATH); null when it cannot start.
    static std::unique_ptr<FileChooser> spawn(const std::vector<std::string>& argv);

    // Ends a program still open and reaps it.
    ~FileChooser();
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;

    // Reads what the program wrote so far; never blocks. Chosen once it exited with
    // success and a non-empty path; Cancelled for any other end.
    Status poll();
    // The chosen path (without the line end) once poll answered Chosen.
    const std::string& chosen() const { return answer; }

private:
    FileChooser(pid_t pid, int fd) : child(pid), readEnd(fd) {}
    void closePipe();

    pid_t child = -1;
    int readEnd = -1;
    bool reachedEnd = false;
    bool overflowed = false;
    Status status = Status::Running;
    std::string answer;
};

} // namespace platform
