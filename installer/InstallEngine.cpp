/*
 * Installs program bundles and preset archives. runInstall checks every destination and builds the
 * desktop entry texts first, then unpacks each bundle into a staging folder and has installScript
 * turn the staged payloads into shell scripts: one privileged run for folders the user cannot
 * write, then one plain run for the rest. Presets are then unpacked straight into their target
 * while the user's kept files wait beside them. InstallTask runs runInstall on a worker thread,
 * and its poll, called repeatedly from the caller's side, reports when authorisation happened and
 * holds the result back until the progress page has been visible for kMinimumPageSeconds.
 */
#include "installer/InstallEngine.h"

#include "installer/DesktopEntry.h"
#include "installer/InstallerPlatform.h"
#include "platform/FileIO.h"

#include <chrono>
#include <unistd.h>

namespace kvinstaller {
namespace {

namespace fs = std::filesystem;

// The staging folder lives exactly as long as this object: every way out of
// runInstall removes it.
struct StagingFolder {
    fs::path path;
    ~StagingFolder() { remove(); }
    // Errors from remove_all are ignored, so a leftover staging folder never changes the install's
    // result; clearing the path makes a second call, such as the destructor's after an explicit
    // remove, do nothing.
    void remove() {
        if (path.empty()) return;
        std::error_code ec;
        fs::remove_all(path, ec);
        path.clear();
    }
};

// Walks up to the nearest ancestor that exists (a link counts as existing and is not followed) and
// asks whether the user may write and enter it, which is where a later mkdir -p would create the
// folder; for /opt/kv/plugins with only /opt present, /opt is checked. A relative path that runs
// out to empty gives false.
bool nearestFolderWritable(const fs::path& folder) {
    fs::path p = folder;
    std::error_code ec;
    while (!p.empty() && !fs::exists(fs::symlink_status(p, ec))) {
        if (p == p.root_path()) break;
        p = p.parent_path();
    }
    return !p.empty() && ::access(p.c_str(), W_OK | X_OK) == 0;
}

// The script's fixed part. Commands are found only in the system's folders;
// every path reaches a command as one quoted word after "--". The items run
// inside main, which the shell reads whole before it starts, with its
// standard input on /dev/null: a script cut short runs nothing, and no
// command can read the rest of the script.
constexpr char kScriptHead[] = R"SH(#!/bin/sh
exec 2>&1
printf '%s\n' KV_INSTALL_STARTED
fail() { printf '%s\n' "KV_INSTALL_FAILED: $1"; exit 1; }
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
LC_ALL=C
export LC_ALL
umask 022
me=$(id -u)
nl='
'
# Sets $resolved to the absolute path $1 with every symbolic link on the way
# followed. A link that neither root nor the user running the script owns is
# refused, and so are more than 40 links.
resolve() {
  todo=$1 acc='' hops=0
  while [ -n "$todo" ]; do
    comp=${todo%%/*}
    case $todo in */*) todo=${todo#*/} ;; *) todo= ;; esac
    case $comp in
      ''|.) continue ;;
      ..) acc=${acc%/*}; continue ;;
    esac
    next=$acc/$comp
    if [ -L "$next" ]; then
      hops=$((hops + 1))
      [ "$hops" -le 40 ] || return 1
      owner=$(stat -c %u -- "$next") || return 1
      [ "$owner" = 0 ] || [ "$owner" = "$me" ] || return 1
      link=$(readlink -- "$next" && printf x) || return 1
      link=${link%x}
      link=${link%"$nl"}
      case $link in /*) acc= ;; esac
      todo=$link/$todo
    else
      acc=$next
    fi
  done
  resolved=${acc:-/}
}
# install_item STAGED FOLDER NAME TARGET: copies the payload into a new
# private folder beside its place (named in a short fixed form, so that a
# long NAME cannot make it too long), makes it owned by whoever runs this and
# readable by all, renames the old one aside, renames the new one in and
# removes the old one; when the new one cannot take its place the old one
# goes back.
install_item() {
  staged=$1 folder=$2 name=$3 target=$4
  resolve "$folder" || fail "$folder"
  dir=$resolved
  mkdir -p -- "$dir" || fail "$folder"
  into=$dir/$name
  new=$(mktemp -d -- "$dir/.new.XXXXXX") || fail "$target"
  if ! cp -R -P -- "$staged" "$new/payload" ||
     [ -n "$(find "$new/payload" ! -type f ! -type d -print)" ] ||
     ! chmod -R u=rwX,go=rX -- "$new/payload"; then
    rm -rf -- "$new"
    fail "$target"
  fi
  old=
  if [ -e "$into" ] || [ -L "$into" ]; then
    old=$new/previous
    if ! mv -f -T -- "$into" "$old"; then
      rm -rf -- "$new"
      fail "$target"
    fi
  fi
  if ! mv -f -T -- "$new/payload" "$into"; then
    if [ -n "$old" ] && ! mv -f -T -- "$old" "$into"; then
      fail "$target"
    fi
    rm -rf -- "$new"
    fail "$target"
  fi
  rm -rf -- "$new"
}
main() {
)SH";

// The success line is printed only after every install_item has returned, since each one exits the
// script through fail on any error.
constexpr char kScriptTail[] = "printf '%s\\n' KV_INSTALL_OK\n}\nmain </dev/null\n";

// Drops the start line only when it opens the output, so a failure message built from the rest
// does not show it.
std::string withoutStartLine(const std::string& output) {
    const std::string line = std::string(kStartMarker) + "\n";
    if (output.compare(0, line.size(), line) == 0) return output.substr(line.size());
    return output;
}

// Status 2 means failure; runInstall uses 1 for a cancelled prompt and 0 for success.
InstallResult fail(std::string message) { return {2, std::move(message)}; }

// A destination must be a plain absolute path: it comes from a file the user
// edits, and the script must not read it as anything else.
bool acceptableTarget(const fs::path& target, bool bundle) {
    const std::string s = target.string();
    // An embedded NUL could not reach the script intact, so it is refused along with relative
    // paths.
    if (!target.is_absolute() || s.find('\0') != std::string::npos) return false;
    // A bundle's target is split into folder and name for install_item, so its last component must
    // name an entry: "/opt/" (empty name) or "/opt/kv/.." is refused.
    if (!bundle) return true;
    const std::string name = target.filename().string();
    return !name.empty() && name != "." && name != "..";
}

}  // namespace

// Each single quote becomes '\'' (close, escaped quote, reopen), so the shell reads the text as
// one literal word: it's becomes 'it'\''s', and an empty text becomes ''.
std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    out += "'";
    return out;
}

std::string describeScriptFailure(const std::string& output) {
    const std::string marker = kFailureMarker;
    // The marker counts only at the start of a line, so the same text quoted inside some other
    // line of output is skipped; the first match wins.
    for (std::size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1)) {
        if (at != 0 && output[at - 1] != '\n') continue;
        const std::size_t begin = at + marker.size();
        const std::size_t end = output.find('\n', begin);
        // With no newline after the marker the rest of the output is taken, since substr with npos
        // runs to the end.
        return "Could not install to " + output.substr(begin, end == std::string::npos ? end : end - begin);
    }
    if (!output.empty()) return "The install script failed: " + output;
    return "The install script did not run.";
}

// Items become one install_item line each, in vector order, between the fixed head and tail, so
// they run in that order inside main.
std::string installScript(const std::vector<ScriptItem>& items) {
    std::string script = kScriptHead;
    for (const auto& item : items)
        script += "install_item " + shellQuote(item.staged.string()) + " " + shellQuote(item.folder.string()) + " " +
                  shellQuote(item.name) + " " + shellQuote(item.target.string()) + "\n";
    script += kScriptTail;
    return script;
}

InstallResult runInstall(const std::vector<InstallItem>& items, const std::function<void()>& onAuthorised,
                         const InstallOptions& options) {
    std::vector<const InstallItem*> bundles;
    std::vector<const InstallItem*> presets;
    for (const auto& item : items) (item.bundleName.empty() ? presets : bundles).push_back(&item);

    // Every report advances one step, and the two extra steps leave room for up to two script
    // runs; one bundle and no presets gives steps = 3, reporting 0/3 for unpacking, 1/3 for its
    // run, then 1.0 for "Done".
    const double steps = static_cast<double>(bundles.size() + presets.size()) + 2.0;
    double step = 0;
    auto report = [&](std::string text) {
        if (options.onProgress) options.onProgress({step / steps, std::move(text)});
        step += 1;
    };
    bool authorisedCalled = false;
    // onAuthorised fires at most once: immediately when there are no bundles, otherwise when the
    // runner signals that its script has started.
    auto authorise = [&] {
        if (!authorisedCalled && onAuthorised) onAuthorised();
        authorisedCalled = true;
    };

    // The desktop entries' texts, one for each bundle (empty for none), made
    // before anything is unpacked: a path an entry cannot name fails the
    // install while nothing has changed.
    std::vector<std::string> entryTexts;
    for (const auto* item : bundles) {
        if (!acceptableTarget(item->target, true))
            return fail("Could not install to " + item->target.string() + ": not an absolute path");
        // entryTexts stays index-aligned with bundles, empty for a bundle without an entry,
        // because the loop below reads it by b.
        entryTexts.emplace_back();
        if (item->desktopEntry.empty()) continue;
        const std::string entry = item->desktopEntry.string();
        if (!acceptableTarget(item->desktopEntry, true))
            return fail("Could not install to " + entry + ": not an absolute path");
        std::string reason;
        if (!desktopEntryText(item->target, entryTexts.back(), reason))
            return fail("Could not install to " + entry + ": " + reason);
    }
    for (const auto* item : presets)
        if (!acceptableTarget(item->target, false))
            return fail("Could not install to " + item->target.string() + ": not an absolute path");

    if (bundles.empty())
        authorise();
    else {
        std::string reason;
        StagingFolder staging;
        staging.path = platform::makeStagingDirectory(reason);
        if (staging.path.empty()) return fail("Could not create a staging folder: " + reason);

        // Every archive is unpacked and checked before anything is moved.
        std::vector<ScriptItem> elevated;
        std::vector<ScriptItem> direct;
        // A caller can supply its own writability test through options.userCanWrite.
        const auto canWrite = options.userCanWrite ? options.userCanWrite : nearestFolderWritable;
        for (std::size_t b = 0; b < bundles.size(); ++b) {
            const InstallItem* item = bundles[b];
            report("Unpacking " + item->zip);
            const fs::path unpack = staging.path / fs::path(item->zip).stem();
            if (!platform::extractZip(item->archivePath, unpack, reason)) return fail(reason);
            const fs::path staged = unpack / item->bundleName;
            std::error_code ec;
            // symlink_status keeps a staged link from being followed; only a plain file or folder
            // is accepted as the bundle.
            const auto st = fs::symlink_status(staged, ec);
            if (ec || !(fs::is_regular_file(st) || fs::is_directory(st)))
                return fail(item->zip + " does not contain " + item->bundleName);
            // The fields follow install_item's argument order: staged payload, folder, name and
            // the full target for messages.
            ScriptItem s{staged, item->target.parent_path(), item->target.filename().string(), item->target};
            (canWrite(s.folder) ? direct : elevated).push_back(std::move(s));
            if (item->desktopEntry.empty()) continue;

            // The entry goes in as one more item after its program, in the
            // run its own folder needs, and replaces an older entry the same way.
            const fs::path& entry = item->desktopEntry;
            // Staged entries live apart from the unpacked archives, under desktop/ and the
            // archive's stem, so they cannot collide with a bundle's files.
            const fs::path stagedEntry = staging.path / "desktop" / fs::path(item->zip).stem() / entry.filename();
            fs::create_directories(stagedEntry.parent_path(), ec);
            if (ec || !::platform::writeFileAtomic(stagedEntry, entryTexts[b], &reason))
                return fail("Could not write the desktop entry: " + (ec ? ec.message() : reason));
            ScriptItem e{stagedEntry, entry.parent_path(), entry.filename().string(), entry};
            (canWrite(e.folder) ? direct : elevated).push_back(std::move(e));
        }

        // Destinations that need rights go first, in one privileged run with
        // one prompt; a cancelled prompt leaves everything as it was.
        struct Run {
            bool elevated;
            const std::vector<ScriptItem>* items;
        };
        std::vector<Run> runs;
        // The elevated run is listed first, so a cancelled prompt stops everything before the
        // direct run changes anything.
        if (!elevated.empty()) runs.push_back({true, &elevated});
        if (!direct.empty()) runs.push_back({false, &direct});
        const ScriptRunner runner = options.runScript
                                        ? options.runScript
                                        : [](const std::string& script, bool up, const std::function<void()>& started) {
                                              return platform::runElevatedScript(script, up, kStartMarker, started);
                                          };
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const std::string script = installScript(*runs[r].items);
            // The script is also saved in the staging folder; the first run is named install.sh
            // whether or not it is elevated.
            if (!::platform::writeFileAtomic(staging.path / (r == 0 ? "install.sh" : "install-user.sh"), script))
                return fail("Could not write the install script.");
            report(runs[r].elevated ? "Waiting for administrator rights" : "Installing");
            const auto outcome = runner(script, runs[r].elevated, authorise);
            // Result 1 from the runner is a cancelled prompt; any other nonzero result means the
            // script could not be run at all.
            if (outcome.result == 1) return {1, "Install cancelled."};
            if (outcome.result != 0) return fail("Could not get administrator rights to install.");
            // Success needs both exit status 0 and the success marker as a whole line, so a script
            // that stopped early without failing still counts as failed.
            const bool success = outcome.exitStatus == 0 && ::platform::hasWholeLine(outcome.output, kSuccessMarker);
            if (!success) return fail(describeScriptFailure(withoutStartLine(outcome.output)));
        }
        // Staging is removed before presets are handled; the destructor then finds the path
        // cleared.
        staging.remove();
    }

    for (const auto* item : presets) {
        report("Installing presets");
        // The user's own files are renamed aside while the archive is
        // unpacked and renamed back over whatever it brought: they are on
        // disk at every moment. A copy left aside by an install that did not
        // finish is the user's and is the one put back.
        struct Kept {
            fs::path full;
            fs::path aside;
        };
        std::vector<Kept> kept;
        for (const auto& p : item->preserve) {
            Kept k{item->target / p, item->target / p};
            k.aside += ".kvinstaller-kept";
            std::error_code ec;
            // An aside copy already on disk came from an install that did not finish; it is kept
            // unchanged and renamed back over the fresh file.
            if (fs::exists(fs::symlink_status(k.aside, ec))) {
                kept.push_back(k);
                continue;
            }
            const auto st = fs::symlink_status(k.full, ec);
            // Only files and links are set aside; a missing path or a folder is left to the
            // archive.
            if (!fs::is_regular_file(st) && !fs::is_symlink(st)) continue;
            fs::rename(k.full, k.aside, ec);
            if (ec) return fail("Could not set aside " + k.full.string() + ": " + ec.message());
            kept.push_back(k);
        }
        std::string reason;
        const bool unpacked = platform::extractZip(item->archivePath, item->target, reason);
        // Kept files go back whether or not extraction worked; a failed restore is reported only
        // after a successful extraction, otherwise the extraction's own reason is returned.
        for (const auto& k : kept) {
            std::error_code ec;
            fs::rename(k.aside, k.full, ec);
            if (ec && unpacked) return fail("Could not restore " + k.full.string());
        }
        if (!unpacked) return fail(reason);
    }
    if (options.onProgress) options.onProgress({1.0, "Done"});
    return {0, ""};
}

// Without a supplied clock, time is steady_clock seconds, which never jumps backwards with the
// wall clock.
InstallTask::InstallTask(Clock c) : clock(std::move(c)) {
    if (!clock)
        clock = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
}

InstallTask::~InstallTask() {
    // Joining keeps a joinable std::thread from being destroyed, which would terminate the
    // program; it also means destruction waits for a running install.
    if (worker.joinable()) worker.join();
}

// Refuses while an install is still being reported; a finished but unjoined worker is joined
// before the flags and progress are reset for the new run.
bool InstallTask::start(std::vector<InstallItem> items, InstallOptions options) {
    if (active) return false;
    if (worker.joinable()) worker.join();
    authorised.store(false);
    finished.store(false);
    pageShown = false;
    outcome = {};
    {
        std::lock_guard<std::mutex> hold(progressLock);
        latest = {};
    }
    active = true;
    worker = std::thread([this, items = std::move(items), options = std::move(options)]() mutable {
        auto forward = std::move(options.onProgress);
        // Progress is stored under progressLock before being forwarded, so progress() can read it
        // from another thread; the forwarded callback runs on the worker thread.
        options.onProgress = [this, forward](const InstallProgress& p) {
            {
                std::lock_guard<std::mutex> hold(progressLock);
                latest = p;
            }
            if (forward) forward(p);
        };
        InstallResult r = runInstall(
            items, [this] { authorised.store(true); }, options);
        workerStatus = r.status;
        workerMessage = std::move(r.message);
        // The release store publishes workerStatus and workerMessage, which poll reads only after
        // its acquire load sees finished.
        finished.store(true, std::memory_order_release);
    });
    return true;
}

InstallTask::Poll InstallTask::poll() {
    Poll p;
    if (!active) return p;
    const bool done = finished.load(std::memory_order_acquire);
    // showPage is true on exactly one poll, the first to see authorisation, and that moment starts
    // the minimum-display timer.
    if (!pageShown && authorised.load()) {
        pageShown = true;
        pageShownAt = clock();
        p.showPage = true;
    }
    if (!done) return p;
    if (worker.joinable()) worker.join();
    // Once the page is up, a finished result is held back until it has been shown for
    // kMinimumPageSeconds; an install that failed before authorisation finishes at once.
    if (pageShown && clock() - pageShownAt < kMinimumPageSeconds) return p;
    outcome = {workerStatus, std::move(workerMessage)};
    // Clearing active makes later polls return an empty Poll and lets start run again.
    active = false;
    p.finished = true;
    return p;
}

// Returns a copy under the lock, so it may be called while the worker is updating latest.
InstallProgress InstallTask::progress() const {
    std::lock_guard<std::mutex> hold(progressLock);
    return latest;
}

}  // namespace kvinstaller
