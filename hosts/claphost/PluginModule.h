#pragma once
// Loading a CLAP module the way a host does: dlopen, look up clap_entry,
// check its version, call init with the module's path; deinit and dlclose
// when the module object goes. Main thread only.

#include "clap/Clap.h"

#include <filesystem>
#include <memory>
#include <string>

namespace claphost {

class PluginModule {
public:
    // Null with a reason in `error` when the module cannot be used.
    static std::unique_ptr<PluginModule> load(const std::filesystem::path& path, std::string* error = nullptr);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const clap_plugin_entry_t& entry() const { return *entryRecord; }
    const void* factory(const char* id) const { return entryRecord->get_factory(id); }
    const clap_plugin_factory_t* pluginFactory() const;

private:
    PluginModule(void* handle, const clap_plugin_entry_t* entry) : handle(handle), entryRecord(entry) {}
    void* handle;
    const clap_plugin_entry_t* entryRecord;
};

}  // namespace claphost
