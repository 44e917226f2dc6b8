/*
 * Adapts the platform's chooser to FileDialog: openFileDialog copies the request into a chooser
 * spec and starts it, and each poll of the returned dialog asks the chooser for its state and maps
 * it across, filling chosen only on Chosen. The dialog owns the chooser until it is destroyed.
 */
#include "editor/FileDialog.h"

#include "platform/FileChooser.h"
#include "params/TuningFile.h"

namespace tarnwick {

namespace {

class ChooserDialog final : public FileDialog {
public:
    explicit ChooserDialog(std::unique_ptr<platform::FileChooser> c) : chooser(std::move(c)) {}

    Status poll(std::filesystem::path& chosen) override {
        switch (chooser->poll()) {
        case platform::FileChooser::Status::Running: return Status::Running;
        case platform::FileChooser::Status::Chosen: chosen = pathFromUtf8(chooser->chosen()); return Status::Chosen;
        case platform::FileChooser::Status::Cancelled: break;
        }
        return Status::Cancelled;
    }

private:
    std::unique_ptr<platform::FileChooser> chooser;
};

}  // namespace

std::unique_ptr<FileDialog> openFileDialog(const FileDialogRequest& request) {
    platform::FileChooserSpec spec;
    spec.title = request.title;
    spec.filterName = request.filterName;
    spec.filterSuffix = request.filterSpec;
    spec.startFolder = request.defaultPath.empty() ? std::string() : pathToUtf8(request.defaultPath);
    auto chooser = platform::FileChooser::start(spec);
    // A failed start gives null rather than a dialog that would report Cancelled.
    if (!chooser) return nullptr;
    return std::make_unique<ChooserDialog>(std::move(chooser));
}

}  // namespace tarnwick
