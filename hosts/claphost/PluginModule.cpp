/*
 * Loads a CLAP plug-in module, either from a file through dlopen or from an entry linked into the
 * program. It checks the module's clap_entry, starts it, and turns each failure into one sentence
 * that names the path once. A PluginModule owns the started entry and any library handle, and its
 * destructor calls deinit before closing the library. pluginFactory looks up the plug-in factory
 * by its standard id.
 */
#include "hosts/claphost/PluginModule.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace claphost {
namespace {

std::string quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// dlerror's text without the path it starts with: the path is named once,
// in the message's own words.
std::string systemReason(const std::filesystem::path& path) {
    const char* said = ::dlerror();
    std::string reason = said ? said : "unknown error";
    const std::string prefix = path.string() + ": ";
    // With the path "./x.clap", the text "./x.clap: invalid ELF header" becomes "invalid ELF
    // header".
    if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
    return reason;
}

// Checks the entry record and calls its init; on failure `handle` is closed.
std::string startEntry(const clap_plugin_entry_t* entry, const std::filesystem::path& path, void* handle) {
    const auto& v = entry->clap_version;
    std::string why;
    // The checks stop at the first failure, in this order: version, then the three function
    // pointers, then init, so init is never called on an entry that lacks deinit.
    if (!clap_version_is_compatible(v))
        why = quoted(path) + " is a CLAP plug-in of a version this program cannot use (CLAP " +
              std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision) + ")";
    else if (!entry->init || !entry->deinit || !entry->get_factory)
        why = quoted(path) + " is a damaged CLAP plug-in (its clap_entry is incomplete)";
    else if (!entry->init(path.c_str()))
        why = "the plug-in in " + quoted(path) + " did not start (its init failed)";
    // Linked entries pass a null handle and have nothing to close.
    if (!why.empty() && handle) ::dlclose(handle);
    return why;
}

}  // namespace

std::unique_ptr<PluginModule> PluginModule::load(const std::filesystem::path& given, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    // dlopen searches the library path for a name without a slash.
    const std::filesystem::path path = given.has_parent_path() ? given : std::filesystem::path(".") / given;
    struct stat st {};
    // stat runs first so that a missing or unreadable file gets its own errno reason, apart from a
    // file that dlopen rejects.
    if (::stat(path.c_str(), &st) != 0) {
        const std::string reason = std::strerror(errno);
        if (errno == ENOENT) return fail("there is no plug-in " + quoted(given) + " (" + reason + ")");
        return fail(quoted(given) + " cannot be read (" + reason + ")");
    }
    if (!S_ISREG(st.st_mode))
        return fail(quoted(given) + " is not a plug-in module but a folder or device (not a regular file)");
    // RTLD_NOW resolves every symbol at load, so unresolved symbols fail here rather than on a
    // later call; RTLD_LOCAL keeps the module's symbols out of later lookups by other libraries.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return fail(quoted(given) + " is not a plug-in module this computer can load (" + systemReason(path) + ")");
    const auto* entry = static_cast<const clap_plugin_entry_t*>(::dlsym(handle, "clap_entry"));
    if (!entry) {
        ::dlclose(handle);
        return fail(quoted(given) + " is a library but not a CLAP plug-in (it has no clap_entry)");
    }
    // On failure startEntry has already closed the handle.
    if (std::string why = startEntry(entry, path, handle); !why.empty()) return fail(std::move(why));
    return std::unique_ptr<PluginModule>(new PluginModule(handle, entry, path));
}

std::unique_ptr<PluginModule> PluginModule::linked(const clap_plugin_entry_t& entry, const std::filesystem::path& path,
                                                   std::string* error) {
    if (std::string why = startEntry(&entry, path, nullptr); !why.empty()) {
        if (error) *error = std::move(why);
        return nullptr;
    }
    // The null handle tells the destructor to skip dlclose.
    return std::unique_ptr<PluginModule>(new PluginModule(nullptr, &entry, path));
}

PluginModule::~PluginModule() {
    // deinit runs before dlclose, while the module's code is still loaded.
    entryRecord->deinit();
    if (handle) ::dlclose(handle);
}

const clap_plugin_factory_t* PluginModule::pluginFactory() const {
    return static_cast<const clap_plugin_factory_t*>(factory(CLAP_PLUGIN_FACTORY_ID));
}

}  // namespace claphost
