/*
 * Offers the preset-discovery factory for the one provider id. Each create call allocates a
 * Provider whose embedded record points back to it through provider_data; the host then calls
 * init, which finds the preset root, declares the file type, a sound pack for each shipped folder
 * and a location for each folder that exists, and later asks for metadata per file. get_metadata
 * reads a preset and reports its name, the plug-in id, folder flags and sound pack, creator,
 * description and tags. destroy deletes the Provider, whose folderPaths keep the location strings
 * alive until then.
 */
#include "plugin/PresetDiscovery.h"

#include "kvclap/kv_Paths.h"
#include "plugin/Descriptor.h"
#include "plugin/Factory.h"
#include "params/PresetText.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tarnwick {
namespace {

// The provider's ids are the plug-in id with a suffix.
constexpr bool isPluginIdWith(std::string_view id, std::string_view suffix) {
    // The rest after the plug-in id must equal the suffix exactly: the plug-in id followed by
    // ".presets" passes, the bare plug-in id does not.
    const std::string_view plugin = kPluginId;
    return id.starts_with(plugin) && id.substr(plugin.size()) == suffix;
}
// Checked at compile time, so an id that stops matching the plug-in id fails the build.
static_assert(isPluginIdWith(kPresetProviderId, ".presets"));
static_assert(isPluginIdWith(kFactorySoundPackId, ".factory"));
static_assert(isPluginIdWith(kArtistSoundPackId, ".artist"));

struct Folder {
    const char* name;
    const char* soundPackId;  // null: not a sound pack
    uint32_t flags;
};

// Index i here matches folderPaths[i]; the names are also the first path component folderOf looks
// for.
constexpr std::array<Folder, 3> kFolders{{
    {"Factory", kFactorySoundPackId, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT},  // shipped presets
    {"Artist", kArtistSoundPackId, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT},    // shipped artist presets
    {"User", nullptr, CLAP_PRESET_DISCOVERY_IS_USER_CONTENT},                    // the user's own
}};

constexpr clap_preset_discovery_filetype_t kFileType = {"Tarnwick Preset", nullptr, "kvpreset"};

// One provider per create call; the host owns it through the record and
// frees it with destroy.
struct Provider {
    clap_preset_discovery_provider_t clap{};
    const clap_preset_discovery_indexer_t* indexer = nullptr;
    std::filesystem::path root;
    std::array<std::string, kFolders.size()> folderPaths;
};

// Relies on factoryCreate having set provider_data to the Provider.
Provider* self(const clap_preset_discovery_provider_t* provider) {
    return static_cast<Provider*>(provider->provider_data);
}

bool providerInit(const clap_preset_discovery_provider_t* provider) noexcept {
    try {
        auto* p = self(provider);
        p->root = kvclap::presetRoot(kProductName);
        // Without a preset root init fails and nothing is declared.
        if (p->root.empty()) return false;
        const auto* indexer = p->indexer;
        // Every indexer callback is optional and checked before it is called.
        if (indexer->declare_filetype) indexer->declare_filetype(indexer, &kFileType);
        for (std::size_t i = 0; i < kFolders.size(); ++i) {
            const auto& folder = kFolders[i];
            if (folder.soundPackId && indexer->declare_soundpack) {
                const clap_preset_discovery_soundpack_t pack = {folder.flags, folder.soundPackId, folder.name, nullptr,
                                                                kMakerUrl,    "Korvane",          nullptr,     0};
                indexer->declare_soundpack(indexer, &pack);
            }
            // The path is stored even for a folder that does not exist yet.
            p->folderPaths[i] = (p->root / folder.name).string();
            // A host that indexes a declared location fails on one that is
            // missing, and a fresh machine has none of the folders yet: only
            // folders that exist (or links to them) are declared.
            std::error_code ec;
            // is_directory follows links, and the error_code form treats an unreadable path as
            // missing instead of throwing.
            if (!std::filesystem::is_directory(p->folderPaths[i], ec)) continue;
            const clap_preset_discovery_location_t location = {folder.flags, folder.name,
                                                               CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                                               p->folderPaths[i].c_str()};
            if (indexer->declare_location) indexer->declare_location(indexer, &location);
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Frees the whole Provider, including the record the host was holding.
void providerDestroy(const clap_preset_discovery_provider_t* provider) noexcept { delete self(provider); }

// The folder a location lies in, judged lexically from the preset root.
const Folder* folderOf(const std::filesystem::path& location, const std::filesystem::path& root) {
    // Purely lexical: links are not resolved. With root /p, /p/User/a gives first component
    // "User"; /q/a gives "../q/a" and no folder.
    const auto relative = location.lexically_relative(root);
    if (relative.empty()) return nullptr;
    const auto first = relative.begin()->string();
    if (first == "..") return nullptr;
    for (const auto& folder : kFolders)
        if (first == folder.name) return &folder;
    return nullptr;
}

bool providerGetMetadata(const clap_preset_discovery_provider_t* provider, uint32_t kind, const char* location,
                         const clap_preset_discovery_metadata_receiver_t* receiver) noexcept {
    try {
        // Only file locations are handled.
        if (kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || !location || !receiver) return false;
        const std::filesystem::path path(location);
        std::error_code ec;
        // A path that is not a regular file, cannot be checked, or has another extension is
        // refused.
        if (!std::filesystem::is_regular_file(path, ec) || path.extension() != kPresetExtension) return false;

        const auto meta = readPresetMeta(path);
        const auto name = presetDisplayName(meta, path);
        // A missing or refusing begin_preset still answers true: the file was read, and the host
        // simply takes nothing from it.
        if (!receiver->begin_preset || !receiver->begin_preset(receiver, name.c_str(), nullptr)) return true;

        const clap_universal_plugin_id_t pluginId = {"clap", kPluginId};
        if (receiver->add_plugin_id) receiver->add_plugin_id(receiver, &pluginId);
        // Presets outside the known folders get no flags and no sound pack.
        if (const auto* folder = folderOf(path, self(provider)->root)) {
            if (receiver->set_flags) receiver->set_flags(receiver, folder->flags);
            if (folder->soundPackId && receiver->set_soundpack_id)
                receiver->set_soundpack_id(receiver, folder->soundPackId);
        }
        if (!meta.author.empty() && receiver->add_creator) receiver->add_creator(receiver, meta.author.c_str());
        if (!meta.notes.empty() && receiver->set_description) receiver->set_description(receiver, meta.notes.c_str());
        // Empty tags are skipped.
        for (const auto& tag : meta.tags)
            if (!tag.empty() && receiver->add_feature) receiver->add_feature(receiver, tag.c_str());
        return true;
    } catch (...) {
        return false;
    }
}

// The provider offers no extensions.
const void* providerGetExtension(const clap_preset_discovery_provider_t*, const char*) noexcept { return nullptr; }

uint32_t factoryCount(const clap_preset_discovery_factory_t*) noexcept { return 1; }

const clap_preset_discovery_provider_descriptor_t* factoryDescriptor(const clap_preset_discovery_factory_t*,
                                                                     uint32_t index) noexcept {
    return index == 0 ? &kPresetProviderDescriptor : nullptr;
}

const clap_preset_discovery_provider_t* factoryCreate(const clap_preset_discovery_factory_t*,
                                                      const clap_preset_discovery_indexer_t* indexer,
                                                      const char* providerId) noexcept {
    // A null indexer is refused because init reads from it; the id must match byte for byte.
    if (!indexer || !providerId || std::strcmp(providerId, kPresetProviderId) != 0) return nullptr;
    try {
        // An allocation failure is caught below and answers null.
        auto* p = new Provider;
        p->indexer = indexer;
        // provider_data is p, which self() reads back in every callback.
        p->clap = {&kPresetProviderDescriptor, p, providerInit, providerDestroy, providerGetMetadata,
                   providerGetExtension};
        return &p->clap;
    } catch (...) {
        return nullptr;
    }
}

constexpr clap_preset_discovery_factory_t kPresetDiscoveryFactory = {factoryCount, factoryDescriptor, factoryCreate};

}  // namespace

const clap_preset_discovery_provider_descriptor_t kPresetProviderDescriptor = {CLAP_VERSION_1_2_10, kPresetProviderId,
                                                                               "Tarnwick presets", "Korvane"};

// Every call answers the same static factory.
const clap_preset_discovery_factory_t* presetDiscoveryFactory() noexcept { return &kPresetDiscoveryFactory; }

}  // namespace tarnwick
