/*
 * Builds the argument vectors for the zenity and kdialog file dialogs and runs them through
 * ChildProcess with captured output. start() tries zenity and falls back to kdialog only when
 * zenity cannot be launched at all. poll() turns the program's end into Chosen or Cancelled. After
 * the first answer other than Running the child is released, and poll() keeps returning that
 * status.
 */
#include "platform/FileChooser.h"

namespace platform {

namespace {
bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }
}  // namespace

std::vector<std::string> zenityFileArguments(const FileChooserSpec& spec) {
    std::vector<std::string> argv = {"zenity", "--file-selection"};
    if (!spec.title.empty()) argv.push_back("--title=" + spec.title);
    // For example, filter name "AnaMark tuning" with suffix "tun" gives "--file-filter=AnaMark
    // tuning | *.tun".
    if (!spec.filterSuffix.empty()) argv.push_back("--file-filter=" + spec.filterName + " | *." + spec.filterSuffix);
    // zenity opens the folder of the given name; the trailing slash makes it the folder itself.
    if (isAbsolute(spec.startFolder))
        argv.push_back("--filename=" + spec.startFolder + (spec.startFolder.back() == '/' ? "" : "/"));
    return argv;
}

std::vector<std::string> kdialogFileArguments(const FileChooserSpec& spec) {
    std::vector<std::string> argv = {"kdialog"};
    if (!spec.title.empty()) {
        argv.push_back("--title");
        argv.push_back(spec.title);
    }
    argv.push_back("--getopenfilename");
    // Positional: only an absolute folder, which cannot be read as an option.
    argv.push_back(isAbsolute(spec.startFolder) ? spec.startFolder : ".");
    if (!spec.filterSuffix.empty()) argv.push_back("*." + spec.filterSuffix + "|" + spec.filterName);
    return argv;
}

std::unique_ptr<FileChooser> FileChooser::start(const FileChooserSpec& spec) {
    if (auto chooser = spawn(zenityFileArguments(spec))) return chooser;
    return spawn(kdialogFileArguments(spec));
}

std::unique_ptr<FileChooser> FileChooser::spawn(const std::vector<std::string>& argv) {
    SpawnOptions options;
    options.argv = argv;
    options.captureOutput = true;
    options.maxOutput = kMaxAnswer + 1;  // one byte more tells an over-long answer
    auto child = ChildProcess::start(options);
    if (!child) return nullptr;
    return std::unique_ptr<FileChooser>(new FileChooser(std::move(child)));
}

FileChooser::Status FileChooser::poll() {
    if (status != Status::Running) return status;
    if (!child->poll()) return status;
    std::string text = child->output();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Trailing line ends are trimmed first. Any other exit code, a relative path or a line break
    // inside the text counts as cancelled.
    const bool ok =
        child->exitCode() == 0 && text.size() <= kMaxAnswer && isAbsolute(text) && text.find('\n') == std::string::npos;
    status = ok ? Status::Chosen : Status::Cancelled;
    if (ok) answer = std::move(text);
    child.reset();
    return status;
}

}  // namespace platform
