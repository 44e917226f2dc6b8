#pragma once
// The open-file dialog the editor shows for tuning files. On Linux no toolkit runs inside
// the host's process: the dialog is a chooser program (platform::FileChooser) whose
// answer the editor polls from its refresh timer, so the host's main loop never waits.
// Tests replace the spawner. Main thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tarnwick {

struct FileDialogRequest {
    std::string title;
    std::string filterName;
    std::string filterSpec;             // extensions without dots
    std::filesystem::path defaultPath;  // the folder to start in; empty for the system's choice
    void* parentWindow = nullptr;       // the editor's native window, or null
};

// One open dialog.
class FileDialog {
public:
    enum class Status { Running, Chosen, Cancelled };
    virtual ~FileDialog() = default;
    // Never blocks; `chosen` is set when the answer is Chosen.
    virtual Status poll(std::filesystem::path& chosen) = 0;
};

// Starts the system's dialog; null when no chooser program could be started.
std::unique_ptr<FileDialog> openFileDialog(const FileDialogRequest& request);

using FileDialogSpawner = std::function<std::unique_ptr<FileDialog>(const FileDialogRequest&)>;

}  // namespace tarnwick
