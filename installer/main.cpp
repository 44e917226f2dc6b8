// tarnwick-installer: installs Tarnwick's packagings from the payload beside
// the program (or --payload DIR) into the folders of the destinations file.
#include "installer/InstallerPlatform.h"
#include "installer/InstallerWindow.h"
#include "ui/PopupMenu.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    const std::string product = "Tarnwick";
    const std::string title = product + " Installer";
    kvinstaller::platform::initApplication();

    // The menu bar carries only Quit; on Linux nothing shows it, and Ctrl-Q chooses it.
    ui::PopupMenu productMenu(product);
    productMenu.addOption(1, "Quit " + product).setNativeKeyEquivalent("q");
    ui::PopupMenu menuBar;
    menuBar.addSubMenu(productMenu);
    menuBar.onSelection.add([](int id) {
        if (id == 1) ui::ApplicationWindow::closeApplication();
    });
    ui::setNativeMenuBar(menuBar);

    kvinstaller::InstallerWindow::Services services;
    services.args.assign(argv + 1, argv + argc);
    services.onQuit = [&menuBar] { menuBar.select(1); };
    auto window = std::make_unique<kvinstaller::InstallerWindow>(std::move(services));
    window->setTitle(title);
    window->setWindowDimensions(600.f, 600.f);
    window->setFixedAspectRatio(true);
    window->setMinimumDimensions(400.f, 400.f);
    if (!window->show()) {
        std::fprintf(stderr, "tarnwick-installer: cannot open a window (no display)\n");
        return 1;
    }
    window->requestKeyboardFocus();
    ui::ApplicationWindow::runEventLoop();
    window.reset();
    return 0;
}
