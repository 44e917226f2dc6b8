/*
 * Launches, reads and checks desktop entries through GLib. launchDesktopEntry builds a launch
 * context from the environment map and points the process-wide DBUS_SESSION_BUS_ADDRESS elsewhere
 * for the launch only, restoring it afterwards. It returns the pid that GLib's callback hands
 * back. desktopEntryValue reads one key through GKeyFile, and validateDesktopEntry runs
 * desktop-file-validate synchronously, keeping its exit status and output. Each function frees the
 * GLib objects it created before returning.
 */
#include "tests/support/DesktopLaunch.h"

#include <gio/gdesktopappinfo.h>

#include <cstdlib>
#include <optional>
#include <sys/wait.h>

namespace testhost {

pid_t launchDesktopEntry(const std::filesystem::path& entry, const std::map<std::string, std::string>& environment,
                         int output, std::string* error) {
    // Null when GLib cannot load the file as an application entry; nothing else has been created
    // yet, so there is nothing to free.
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    if (!info) {
        if (error) *error = "GLib does not take " + entry.string() + " for an application's desktop entry";
        return -1;
    }
    GAppLaunchContext* context = g_app_launch_context_new();
    // An empty value unsets the variable; the context applies these changes over this process'
    // environment for the child only.
    for (const auto& [name, value] : environment)
        if (value.empty())
            g_app_launch_context_unsetenv(context, name.c_str());
        else
            g_app_launch_context_setenv(context, name.c_str(), value.c_str());
    // An address where no bus listens: GLib's notice of the launch fails at once,
    // and no bus is started for it.
    std::optional<std::string> bus;
    // The old value is kept so it can be put back afterwards, because setenv changes the whole
    // process' environment.
    if (const char* b = std::getenv("DBUS_SESSION_BUS_ADDRESS")) bus = b;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwick-test-bus", 1);
    GPid pid = -1;
    GError* failure = nullptr;
    // A lambda without captures converts to the plain function pointer GLib expects; GLib passes
    // &pid back as user data with the child's pid.
    const auto onPid = [](GDesktopAppInfo*, GPid child, gpointer into) { *static_cast<GPid*>(into) = child; };
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the child for the caller to wait on. The three fds are
    // stdin, stdout and stderr; -1 for stdin keeps the parent's.
    const bool launched =
        g_desktop_app_info_launch_uris_as_manager_with_fds(info, nullptr, context, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                                           nullptr, onPid, &pid, -1, output, output, &failure);
    // Restored whether the launch worked or not.
    if (bus)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // pid starts at -1, so a launch that never called onPid also counts as a failure.
    if (!launched || pid <= 0) {
        if (error) *error = failure ? failure->message : "GLib did not launch the entry";
        pid = -1;
    }
    if (failure) g_error_free(failure);
    g_object_unref(context);
    g_object_unref(info);
    return pid;
}

std::string desktopEntryValue(const std::filesystem::path& entry, const std::string& key) {
    GKeyFile* file = g_key_file_new();
    std::string value;
    // On a load failure, or when the key is missing and get_string answers null, value stays
    // empty.
    if (g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr))
        if (gchar* v = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key.c_str(), nullptr)) {
            value = v;
            g_free(v);
        }
    g_key_file_free(file);
    return value;
}

Verdict validateDesktopEntry(const std::filesystem::path& entry) {
    std::string path = entry.string();
    // These are writable arrays because g_spawn_sync takes a non-const argv.
    char program[] = "/usr/bin/desktop-file-validate";
    char* argv[] = {program, path.data(), nullptr};
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint wait = 0;
    GError* failure = nullptr;
    Verdict v;
    // Without G_SPAWN_SEARCH_PATH the program needs its absolute path. A spawn failure leaves
    // status at -1.
    if (!g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait, &failure)) {
        v.said = std::string("desktop-file-validate did not run (package desktop-file-utils): ") +
                 (failure ? failure->message : "");
        if (failure) g_error_free(failure);
        return v;
    }
    // A child ended by a signal also reports -1.
    v.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    v.said = std::string(out ? out : "") + (err ? err : "");
    g_free(out);
    g_free(err);
    return v;
}

}  // namespace testhost
