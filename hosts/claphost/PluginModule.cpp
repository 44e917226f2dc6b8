#include "hosts/claphost/PluginModule.h"

#include <dlfcn.h>

namespace claphost {

std::unique_ptr<PluginModule> PluginModule::load(const std::filesystem::path& path, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return fail(std::string("dlopen failed: ") + ::dlerror());
    const auto* entry = static_cast<const clap_plugin_entry_t*>(::dlsym(handle, "clap_entry"));
    if (!entry) {
        ::dlclose(handle);
        return fail("the module has no clap_entry");
    }
    if (!clap_version_is_compatible(entry->clap_version) || !entry->init || !entry->deinit || !entry->get_factory) {
        ::dlclose(handle);
        return fail("the module's clap_entry is incompatible or incomplete");
    }
    if (!entry->init(path.c_str())) {
        ::dlclose(handle);
        return fail("the module's init failed");
    }
    return std::unique_ptr<PluginModule>(new PluginModule(handle, entry));
}

PluginModule::~PluginModule() {
    entryRecord->deinit();
    ::dlclose(handle);
}

const clap_plugin_factory_t* PluginModule::pluginFactory() const {
    return static_cast<const clap_plugin_factory_t*>(factory(CLAP_PLUGIN_FACTORY_ID));
}

}  // namespace claphost
