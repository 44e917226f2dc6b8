#pragma once
// The installer's way to the operating system, on Linux. Everything else in
// the installer is written against these functions; they lean on the shared
// layers in platform/.

#include "platform/ShellScript.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kvinstaller::platform {

// "Linux": the platform's name in the header's subtitle.
const char* name();

// Nothing to set up before the first window on X11; kept so that main reads
// the same on every platform.
void initApplication();

// The payload folder: the value of "--payload DIR" or "--payload=DIR" among
// `args` (the program's arguments), else the environment variable
// TARNWICK_INSTALLER_PAYLOAD, else "payload" beside the running program
// (/proc/self/exe); empty when none of these can be found.
std::filesystem::path payloadDirectory(const std::vector<std::string>& args = {});

// A new private folder (mode 0700) "kv_installer2.XXXXXX" in the temporary
// folder (TMPDIR); empty, with the reason in `error`, on failure.
std::string makeStagingDirectory(std::string& error);

// Unpacks an archive of the payload (platform/ZipArchive.h, with its texts).
bool extractZip(const std::filesystem::path& zip, const std::filesystem::path& destination, std::string& error);

// Runs the install script's text through "/bin/sh -s", through pkexec when
// `elevated`. `startLine` is the line the script prints first; onAuthorised
// runs once it has been read (rights granted, shell running).
::platform::ScriptOutcome runElevatedScript(const std::string& script, bool elevated, const std::string& startLine,
                                            const std::function<void()>& onAuthorised);

// The version marker's text in an installed packaging: the file itself, or
// for a bundle folder the files of its Contents/<arch>-linux folders (at most
// 64 files each); empty when none carries one.
std::string bundleVersion(const std::filesystem::path& bundle);

// The version after the first marker in one regular file (read in pieces, at
// most 1 GiB); empty when there is none or it is refused.
std::string fileVersion(const std::filesystem::path& file);

// The version after the first marker in `bytes`: a run of 1 to 64 letters,
// digits, '-', '.' or '+' that ends at a zero byte; empty otherwise (another
// byte ends it, a 65th would be taken, or the bytes end first).
std::string versionAfterMarker(std::string_view bytes);

// Opens a web or mail link (platform/Links.h); refused links do nothing.
void openUrl(const std::string& url);

// Shows the folder chooser (main thread); onChosen runs later from
// pollChooser(), never inside this call, with an empty path when the chooser
// was cancelled. A chooser still open is closed and answers an empty path.
void chooseFolder(const std::string& message, const std::filesystem::path& start,
                  std::function<void(std::filesystem::path)> onChosen);
// Called by the window's timer on the main thread; true while a chooser is open.
bool pollChooser();

// Operating system, device and CPU lines (platform/SystemInfo.h).
std::string systemDescription();

}  // namespace kvinstaller::platform
