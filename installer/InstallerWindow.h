#pragma once
// The installer's one window: a row per packaging found in the payload with
// its installed version, Select All and Install with a message line between
// them, header buttons that open the licence, the manual, the product page,
// support, the destination folders and the changelog, and the progress page
// that covers everything while an install runs. Main thread only; the
// install itself runs on InstallTask's worker thread.

#include "installer/Format.h"
#include "installer/HeaderBar.h"
#include "installer/InstallEngine.h"
#include "installer/InstallPage.h"
#include "installer/Overlays.h"
#include "installer/SetupwrightSettings.h"
#include "installer/Widgets.h"
#include "ui/ApplicationWindow.h"
#include "ui/EventTimer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvinstaller {

class InstallerWindow : public ui::ApplicationWindow, public ui::EventTimer {
public:
    // What the window reaches outside itself; empty members take the platform's own.
    struct Services {
        std::filesystem::path payloadDir;  // empty: platform::payloadDirectory(args)
        std::vector<std::string> args;     // the program's arguments
        InstallOptions install;            // the script runner and its questions
        std::function<void(const std::string&)> openUrl;
        std::function<void(const std::string& message, const std::filesystem::path& start,
                           std::function<void(std::filesystem::path)> onChosen)>
            chooseFolder;
        std::function<void()> onQuit;  // Ctrl-Q
    };

    struct Entry {
        int formatIndex = 0;
        bool installed = false;
        std::string version;
        bool needsUpdate = false;
        bool selected = false;
        std::unique_ptr<FormatRow> row;
    };

    static constexpr int kPollMs = 50;
    inline static const std::string kManualUrl = "https://korvane.com/tarnwick/manual";
    inline static const std::string kProductUrl = "https://korvane.com/tarnwick";
    inline static const std::string kChatUrl = "https://discord.gg/korvane";
    inline static const std::string kSupportAddress = "support@korvane.com";

    explicit InstallerWindow(Services services = {});
    ~InstallerWindow() override;

    std::filesystem::path destination(int index) const;
    void refresh();
    void setBusy(bool busy);
    void setMessage(const std::string& text);
    void showOverlay(Overlay* overlay);
    void browseFolder(int row);
    void mailSupport();
    void startInstall();
    void timerCallback() override;

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    bool keyPress(const ui::KeyEvent& e) override;

    // For tests and tools.
    const std::vector<Entry>& entryList() const { return entries; }
    const std::vector<Format>& formatList() const { return formats; }
    const std::vector<std::filesystem::path>& folderList() const { return folders; }
    int presetsEntry() const { return presetsIndex; }
    std::string message() const { return messageLine.text(); }
    const TextBlock& messageBlock() const { return messageLine; }
    IconButton& selectAll() { return selectAllButton; }
    IconButton& install() { return installButton; }
    const std::vector<std::unique_ptr<IconButton>>& headerButtonList() const { return headerButtons; }
    HeaderBar& headerBar() { return *header; }
    InstallPage& page() { return *installPage; }
    TextOverlay& licenseOverlay() { return *license; }
    SupportOverlay& supportOverlay() { return *support; }
    SettingsOverlay& settingsOverlay() { return *settingsPanel; }
    ChangelogOverlay* changelogOverlay() { return changelog.get(); }
    bool isBusy() const { return busy; }
    // The install's worker thread: whether it has ended (any thread).
    bool installWorkerEnded() const { return task.workerEnded(); }
    bool hasSucceeded() const { return succeeded; }
    const SetupwrightSettings& destinationSettings() const { return settings; }
    const std::filesystem::path& payloadFolder() const { return payloadDir; }
    // The width of one header button for this window width.
    float headerButtonWidth() const;

    static std::string urlEncode(const std::string& text);

private:
    void loadFolders();
    void showInstallPage();
    void finishInstall(const InstallResult& result);
    void openLink(const std::string& url);
    void updateTimer();

    Services services;
    std::string productName = "Tarnwick";
    std::string productVersion = "1.0.0";
    std::filesystem::path payloadDir;
    SetupwrightSettings settings;
    std::vector<Format> formats;
    std::vector<std::filesystem::path> folders;
    std::vector<int> folderFormats;
    std::vector<Entry> entries;
    int presetsIndex = -1;
    std::unique_ptr<HeaderBar> header;
    IconButton selectAllButton{IconButton::kSelectAll, "Select All"};
    IconButton installButton{IconButton::kInstall, "Install"};
    std::vector<std::unique_ptr<IconButton>> headerButtons;
    TextBlock messageLine{"message"};
    std::unique_ptr<TextOverlay> license;
    std::unique_ptr<SupportOverlay> support;
    std::unique_ptr<SettingsOverlay> settingsPanel;
    std::unique_ptr<ChangelogOverlay> changelog;
    std::vector<Overlay*> overlays;
    std::unique_ptr<InstallPage> installPage;
    bool busy = false;
    bool succeeded = false;
    bool choosing = false;
    InstallTask task;
};

}  // namespace kvinstaller
