/*
 * Builds the installer's main window: a header, one selectable row per packaging found in the
 * payload, Select All and Install buttons, a message line, and header buttons for overlays and
 * links. Install turns the selected rows into InstallItems for the InstallTask. A timer then polls
 * the task and the platform folder chooser, and stops once neither needs it. The task's poll
 * decides when the InstallPage appears and when the result arrives; finishInstall shows the result
 * there and re-probes every row. Folders come from saved settings and change through the settings
 * overlay.
 */
#include "installer/InstallerWindow.h"

#include "installer/DesktopEntry.h"
#include "installer/InstallerPlatform.h"
#include "ui/Canvas.h"
#include "ui/Clock.h"

#include <cctype>

namespace kvinstaller {

namespace fs = std::filesystem;

namespace {

constexpr char kEngineVersion[] = "2.0.0";
constexpr float kMargin = 0.5f;
constexpr float kRounding = 1.2f;
constexpr float kButtonGap = 1.6f;

}  // namespace

// Percent-encodes every byte except letters, digits and "-._~" as two upper-case hex digits. A
// space becomes "%20", a newline "%0A", and a UTF-8 character one escape per byte.
std::string InstallerWindow::urlEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

InstallerWindow::InstallerWindow(Services s)
    : ui::ApplicationWindow("installer"), services(std::move(s)),
      task([] { return static_cast<double>(ui::nowMs()) / 1000.0; }) {
    payloadDir = services.payloadDir.empty() ? platform::payloadDirectory(services.args) : services.payloadDir;
    formats = platformFormats();
    setAcceptsKeystrokes(true);

    // Folders must be loaded before refresh() probes the rows and before the settings rows are
    // added.
    loadFolders();

    header = std::make_unique<HeaderBar>("v" + productVersion + " for " + platform::name(),
                                         std::string("setupwright v") + kEngineVersion);
    addChild(header.get());

    for (int i = 0; i < static_cast<int>(formats.size()); ++i) {
        const Format& f = formats[static_cast<std::size_t>(i)];
        std::error_code ec;
        // A packaging whose archive is absent gets no row; the extension-less one is the presets,
        // which get no row and are only remembered for startInstall.
        const auto status = fs::status(payloadDir / f.zip, ec);
        if (ec || !fs::exists(status)) continue;
        if (f.extension.empty()) {
            presetsIndex = i;
            continue;
        }
        Entry e;
        e.formatIndex = i;
        e.row = std::make_unique<FormatRow>();
        e.row->setName(f.name);
        addChild(e.row.get());
        entries.push_back(std::move(e));
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Handlers capture the index and look the entry up on each click, so they are unaffected
        // by entries moving while the vector grew.
        entries[k].row->onClick = [this, k] {
            Entry& e = entries[k];
            e.selected = !e.selected;
            e.row->setSelected(e.selected);
        };
    }
    // Probing first makes the initial selection exactly what is installed, so a plain Install
    // updates it.
    refresh();
    for (Entry& e : entries) {
        e.selected = e.installed;
        e.row->setSelected(e.selected);
    }

    addChild(&selectAllButton);
    selectAllButton.onClick = [this] {
        for (Entry& e : entries) {
            e.selected = true;
            e.row->setSelected(true);
        }
    };
    addChild(&installButton);
    installButton.onClick = [this] { startInstall(); };
    addChild(&messageLine);
    messageLine.setColor(0xff8c8c8c);
    messageLine.setJustification(ui::Font::kCenter);

    installPage = std::make_unique<InstallPage>();
    addChild(installPage.get(), false);
    installPage->setOnTop(true);

    license = std::make_unique<TextOverlay>("License Agreement", kEula);
    support = std::make_unique<SupportOverlay>(kEngineVersion);
    support->onDiscord = [this] { openLink(kChatUrl); };
    support->onEmail = [this] { mailSupport(); };
    settingsPanel = std::make_unique<SettingsOverlay>();
    for (const int i : folderFormats)
        settingsPanel->addRow(formats[static_cast<std::size_t>(i)].name, folders[static_cast<std::size_t>(i)].string());
    settingsPanel->onBrowse = [this](int row) { browseFolder(row); };

    std::string text, why;
    // The Changelog overlay and its button exist only for a readable, non-empty CHANGELOG.md; null
    // overlays are skipped below.
    if (readChangelog(payloadDir / "CHANGELOG.md", text, why) && !text.empty())
        changelog = std::make_unique<ChangelogOverlay>("Changelog - " + productName, text);

    for (Overlay* o :
         std::initializer_list<Overlay*>{license.get(), support.get(), settingsPanel.get(), changelog.get()}) {
        if (!o) continue;
        addChild(o, false);
        o->setOnTop(true);
        overlays.push_back(o);
    }

    struct HeaderButton {
        int icon;
        const char* label;
        std::function<void()> action;
    };
    std::vector<HeaderButton> buttons = {
        {IconButton::kEula, "EULA", [this] { showOverlay(license.get()); }},
        {IconButton::kManual, "Manual", [this] { openLink(kManualUrl); }},
        {IconButton::kWeb, "Website", [this] { openLink(kProductUrl); }},
        {IconButton::kSupport, "Support", [this] { showOverlay(support.get()); }},
        {IconButton::kSettings, "Settings", [this] { showOverlay(settingsPanel.get()); }},
    };
    if (changelog) buttons.push_back({IconButton::kChanges, "Changes", [this] { showOverlay(changelog.get()); }});
    for (auto& b : buttons) {
        auto button = std::make_unique<IconButton>(b.icon, b.label);
        button->onClick = std::move(b.action);
        addChild(button.get());
        button->setOnTop(true);
        headerButtons.push_back(std::move(button));
    }

    // Presets alone don't count: with no bundle archive the window shows only this message.
    if (entries.empty()) setMessage("This installer has no payload.");
}

InstallerWindow::~InstallerWindow() { stopTimer(); }

void InstallerWindow::loadFolders() {
    const Destinations d = loadDestinations(settings, formats, productName);
    folders = d.folders;
    folderFormats = d.folderFormats;
}

fs::path InstallerWindow::destination(int index) const {
    const Format& f = formats[static_cast<std::size_t>(index)];
    const fs::path& folder = folders[static_cast<std::size_t>(index)];
    // A bundle goes to <folder>/<productName><extension>; the presets use the folder itself.
    return f.extension.empty() ? folder : folder / (productName + f.extension);
}

void InstallerWindow::refresh() {
    for (Entry& e : entries) {
        const ProbeResult r =
            probeFormat(formats[static_cast<std::size_t>(e.formatIndex)], destination(e.formatIndex), productVersion);
        e.installed = r.installed;
        e.version = r.version;
        e.needsUpdate = r.needsUpdate;
        std::string status;
        if (!r.installed) {
            status = "Not installed";
        } else {
            // For example "v1.3.0 needs update", or just "installed" when no version was found.
            if (!r.version.empty()) status = "v" + r.version + " ";
            status += r.needsUpdate ? "needs update" : "installed";
        }
        e.row->setStatus(status);
        e.row->setNeedsUpdate(r.needsUpdate);
    }
    redraw();
}

void InstallerWindow::setBusy(bool b) {
    busy = b;
    for (Entry& e : entries) e.row->setEnabled(!b);
    selectAllButton.setEnabled(!b);
    installButton.setEnabled(!b);
    installButton.setLabel(b ? "Installing..." : "Install");
}

void InstallerWindow::setMessage(const std::string& text) { messageLine.setText(text); }

void InstallerWindow::showOverlay(Overlay* overlay) {
    if (!overlay) return;
    // Only one overlay shows at a time, sized to the window as it opens.
    for (Overlay* o : overlays)
        if (o != overlay) o->setVisible(false);
    overlay->setBounds(0.f, 0.f, width(), height());
    overlay->setVisible(true);
}

void InstallerWindow::openLink(const std::string& url) {
    if (services.openUrl)
        services.openUrl(url);
    else
        platform::openUrl(url);
}

void InstallerWindow::browseFolder(int row) {
    if (row < 0 || row >= static_cast<int>(folderFormats.size())) return;
    const int i = folderFormats[static_cast<std::size_t>(row)];
    const std::string text = "Choose the " + formats[static_cast<std::size_t>(i)].name + " install folder";
    auto completion = [this, row, i](fs::path chosen) {
        // An empty path means the chooser was cancelled, and nothing changes.
        if (chosen.empty()) return;
        // The settings file is read again first, so values saved there since startup survive this
        // key's write-back; if it cannot be read, the in-memory settings are used.
        SetupwrightSettings fresh;
        if (fresh.load(SetupwrightSettings::defaultFile())) settings = std::move(fresh);
        settings.set(formats[static_cast<std::size_t>(i)].settingsKey, chosen.string());
        settings.save();
        folders[static_cast<std::size_t>(i)] = chosen;
        settingsPanel->setFolder(row, chosen.string());
        refresh();
    };
    // A supplied chooser answers through the completion itself; only the platform chooser,
    // answered from pollChooser, needs the timer.
    if (services.chooseFolder) {
        services.chooseFolder(text, folders[static_cast<std::size_t>(i)], std::move(completion));
        return;
    }
    platform::chooseFolder(text, folders[static_cast<std::size_t>(i)], std::move(completion));
    choosing = true;
    updateTimer();
}

void InstallerWindow::mailSupport() {
    const std::string body = "Product: " + productName + " " + productVersion + "\n" + platform::systemDescription() +
                             "\nYour problem, and the steps to recreate it, if possible:\n";
    const std::string subject = productName + " help";
    // Subject and body are encoded separately, so their '&', '?' or '=' cannot break the link.
    openLink("mailto:" + kSupportAddress + "?subject=" + urlEncode(subject) + "&body=" + urlEncode(body));
}

void InstallerWindow::startInstall() {
    if (busy) return;
    std::vector<InstallItem> items;
    for (const Entry& e : entries) {
        if (!e.selected) continue;
        const Format& f = formats[static_cast<std::size_t>(e.formatIndex)];
        const fs::path target = destination(e.formatIndex);
        items.push_back({f.zip,
                         payloadDir / f.zip,
                         target,
                         f.extension.empty() ? std::string() : productName + f.extension,
                         {},
                         desktopEntryPath(f, target)});
    }
    // Checked before the presets are added, so presets never install alone; they go along with any
    // bundle install.
    if (items.empty()) {
        setMessage("Nothing is selected.");
        return;
    }
    if (presetsIndex >= 0) {
        const Format& f = formats[static_cast<std::size_t>(presetsIndex)];
        // The presets item keeps User/Default.kvpreset in the preset folder and has no desktop
        // entry.
        items.push_back(
            {f.zip, payloadDir / f.zip, destination(presetsIndex), "", {fs::path("User") / "Default.kvpreset"}});
    }
    setMessage("Installing...");
    setBusy(true);
    task.start(std::move(items), services.install);
    updateTimer();
}

void InstallerWindow::updateTimer() {
    if (task.running() || choosing)
        startTimer(kPollMs);
    else
        stopTimer();
}

void InstallerWindow::timerCallback() {
    // Once the chooser has closed, pollChooser returns false, ending the polling.
    if (choosing) choosing = platform::pollChooser();
    if (task.running()) {
        // showPage and finished each come once and may arrive in the same tick, so the page is
        // shown before the result is given to it.
        const InstallTask::Poll p = task.poll();
        if (p.showPage) showInstallPage();
        if (p.finished) finishInstall(task.result());
    }
    if (!task.running() && !choosing) stopTimer();
}

void InstallerWindow::showInstallPage() {
    installPage->setBounds(0.f, 0.f, width(), height());
    installPage->begin();
}

void InstallerWindow::finishInstall(const InstallResult& result) {
    setBusy(false);
    refresh();
    // A cancel at the rights prompt never showed the page, so only the message line reports it.
    if (result.status == 1) {
        setMessage(result.message);
        return;
    }
    // A failure before rights were granted left the page hidden, so it is shown here to carry the
    // failure animation.
    if (!installPage->isVisible()) showInstallPage();
    if (result.status == 0) {
        installPage->succeed(productName + " is now installed and ready to use.");
        succeeded = true;
        setMessage("");
        // Rows and buttons stay hidden after success; draw paints "Success!" on the bare window
        // once the page is clicked away.
        for (Entry& e : entries) e.row->setVisible(false);
        selectAllButton.setVisible(false);
        installButton.setVisible(false);
        redraw();
    } else {
        installPage->fail(result.message);
        setMessage(result.message);
    }
}

float InstallerWindow::headerButtonWidth() const {
    const float u = width() / 100.f;
    const auto n = static_cast<float>(headerButtons.size());
    // Example: 800 px wide gives u = 8, and five buttons get (736 - 4 * 12.8) / 5 = 136.96 px
    // each. Select All and Install reuse this width.
    return headerButtons.empty() ? 20.f * u : (92.f * u - (n - 1.f) * kButtonGap * u) / n;
}

void InstallerWindow::resized() {
    const float w = width(), h = height(), u = w / 100.f;
    header->setBounds(0.f, 0.f, w, 36.f * u);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        FormatRow& row = *entries[k].row;
        row.setFontSize(2.8f * u);
        row.setRounding(kRounding * u);
        // Rows stack from 38u, 7u apart with 6u faces; the buttons sit 1u below the last row, so
        // their height follows the row count.
        row.setFaceBounds(4.f * u, 38.f * u + 7.f * u * static_cast<float>(k), 92.f * u, 6.f * u, kMargin * u);
    }
    const float yb = 38.f * u + 7.f * u * static_cast<float>(entries.size()) + u;
    const float g = headerButtonWidth();
    for (IconButton* b : {&selectAllButton, &installButton}) {
        b->setFontSize(2.2f * u);
        b->setRounding(kRounding * u);
    }
    selectAllButton.setFaceBounds(4.f * u, yb, g, 5.f * u, kMargin * u);
    installButton.setFaceBounds(96.f * u - g, yb, g, 5.f * u, kMargin * u);
    for (std::size_t j = 0; j < headerButtons.size(); ++j) {
        IconButton& b = *headerButtons[j];
        b.setFontSize(2.2f * u);
        b.setRounding(kRounding * u);
        b.setFaceBounds(4.f * u + static_cast<float>(j) * (g + kButtonGap * u), 91.f * u, g, 5.f * u, kMargin * u);
    }
    messageLine.setFontSize(2.4f * u);
    // The message line fills the gap between Select All and Install, starting 1.5u above them.
    messageLine.setBounds(4.f * u + g + kButtonGap * u, yb - 1.5f * u, 92.f * u - 2.f * (g + kButtonGap * u), 8.f * u);
    for (Overlay* o : overlays) o->setBounds(0.f, 0.f, w, h);
    installPage->setBounds(0.f, 0.f, w, h);
}

void InstallerWindow::draw(ui::Canvas& canvas) {
    const float u = width() / 100.f;
    canvas.setColor(0xff111111);
    canvas.fill(0.f, 0.f, width(), height());
    if (succeeded) {
        canvas.setColor(0xffe0e0e0);
        canvas.text("Success!", uiFont(8.f * u, canvas.dpiScale()), ui::Font::kCenter, 4.f * u, 45.f * u, 92.f * u,
                    20.f * u);
    }
}

bool InstallerWindow::keyPress(const ui::KeyEvent& e) {
    if (e.keyCode == ui::KeyCode::Q && e.isMainModifier()) {
        // A supplied onQuit replaces closing the application.
        if (services.onQuit)
            services.onQuit();
        else
            ui::ApplicationWindow::closeApplication();
        return true;
    }
    return false;
}

}  // namespace kvinstaller
