// The preset-discovery factory, reached the way a host reaches it: the
// built Tarnwick.clap loaded through dlopen and clap_entry.

#include "hosts/claphost/PluginModule.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Path to the built module, supplied at build time by the TARNWICK_CLAP_PATH macro.
constexpr const char* kModulePath = TARNWICK_CLAP_PATH;
// The factory accepts only this exact id; see the wrong ids tried in OneProviderUnderBothIds.
constexpr const char* kProviderId = "com.korvane.tarnwick.presets";

// Turns null into "(null)", so a recorded string shows where the provider passed no value.
std::string str(const char* s) { return s ? s : "(null)"; }

// A host's indexer that writes down every declaration.
struct Indexer {
    struct Location {
        uint32_t flags;
        std::string name;
        uint32_t kind;
        std::string path;
    };
    struct Pack {
        uint32_t flags;
        std::string id, name, description, homepage, vendor, image;
        uint64_t released;
    };
    std::vector<std::string> fileTypes;
    std::vector<Location> locations;
    std::vector<Pack> packs;
    // indexer_data holds this, so an Indexer must stay where it was built while the provider uses
    // it.
    clap_preset_discovery_indexer_t clap{};

    Indexer() {
        // The fields in declaration order: CLAP version, name, vendor, no URL, version "1", this
        // as indexer_data, the three declare callbacks, and a get_extension that offers nothing.
        clap = {CLAP_VERSION_1_2_10,
                "test",
                "test",
                nullptr,
                "1",
                this,
                declareFileType,
                declareLocation,
                declarePack,
                [](const clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; }};
    }
    // Recovers the Indexer from the indexer_data set in the constructor.
    static Indexer& of(const clap_preset_discovery_indexer_t* i) { return *static_cast<Indexer*>(i->indexer_data); }
    static bool declareFileType(const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_filetype_t* f) {
        // Name, description and extension are joined with "|", so a single vector comparison
        // checks all three.
        of(i).fileTypes.push_back(str(f->name) + "|" + str(f->description) + "|" + str(f->file_extension));
        return true;
    }
    static bool declareLocation(const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l) {
        of(i).locations.push_back({l->flags, str(l->name), l->kind, str(l->location)});
        return true;
    }
    // Every declare callback returns true, so the provider never sees a refusal.
    static bool declarePack(const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_soundpack_t* p) {
        of(i).packs.push_back({p->flags, str(p->id), str(p->name), str(p->description), str(p->homepage_url),
                               str(p->vendor), str(p->image_path), p->release_timestamp});
        return true;
    }
};

// A host's metadata receiver that writes down one preset's description.
struct Receiver {
    // Returned from begin_preset; false refuses the preset.
    bool accept = true;
    std::vector<std::string> calls;
    clap_preset_discovery_metadata_receiver_t clap{};

    // Each callback appends one line to calls, so the test checks both which calls arrive and in
    // what order.
    Receiver() {
        using R = const clap_preset_discovery_metadata_receiver_t*;
        clap.receiver_data = this;
        clap.on_error = [](R r, int32_t, const char* m) { of(r).calls.push_back("error " + str(m)); };
        clap.begin_preset = [](R r, const char* name, const char* key) {
            of(r).calls.push_back("preset " + str(name) + " key " + str(key));
            return of(r).accept;
        };
        clap.add_plugin_id = [](R r, const clap_universal_plugin_id_t* id) {
            of(r).calls.push_back("plugin " + str(id->abi) + " " + str(id->id));
        };
        clap.set_soundpack_id = [](R r, const char* id) { of(r).calls.push_back("pack " + str(id)); };
        clap.set_flags = [](R r, uint32_t f) { of(r).calls.push_back("flags " + std::to_string(f)); };
        clap.add_creator = [](R r, const char* c) { of(r).calls.push_back("creator " + str(c)); };
        clap.set_description = [](R r, const char* d) { of(r).calls.push_back("description " + str(d)); };
        // Timestamps and extra info are recorded without their values.
        clap.set_timestamps = [](R r, clap_timestamp, clap_timestamp) { of(r).calls.push_back("timestamps"); };
        clap.add_feature = [](R r, const char* f) { of(r).calls.push_back("feature " + str(f)); };
        clap.add_extra_info = [](R r, const char*, const char*) { of(r).calls.push_back("extra"); };
    }
    static Receiver& of(const clap_preset_discovery_metadata_receiver_t* r) {
        return *static_cast<Receiver*>(r->receiver_data);
    }
};

class PresetDiscoveryTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Preset folders live under the temporary home, which each test's SetUp provides anew.
        root = home / "Music/Korvane/Tarnwick/Presets";
        std::string error;
        // Loads the built module the way a host would; a failure message comes back through error.
        module = claphost::PluginModule::load(kModulePath, &error);
        ASSERT_TRUE(module) << error;
        factory =
            static_cast<const clap_preset_discovery_factory_t*>(module->factory("clap.preset-discovery-factory/2"));
        ASSERT_NE(factory, nullptr);
    }
    void TearDown() override {
        module.reset();
        TempHome::TearDown();
    }

    // The name attribute and the author are entity-encoded, the notes span two lines, and one of
    // the three tags is empty. The expected metadata shows them decoded, as "K & K" and "Soft" in
    // quotes, with the empty tag left out.
    static std::string preset(const std::string& nameAttribute) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<UnitSettings PresetName=\"" + nameAttribute +
               "\" Version=\"65536\" Author=\"K &amp; K\">\n  <Notes>Warm\npad</Notes>\n  <Tags>\n"
               "    <Tag name=\"Pad\"/>\n    <Tag name=\"\"/>\n    <Tag name=\"&quot;Soft&quot;\"/>\n  </Tags>\n"
               "  <Parameters>\n  </Parameters>\n</UnitSettings>\n";
    }

    const clap_preset_discovery_provider_t* create(Indexer& indexer) {
        return factory->create(factory, &indexer.clap, kProviderId);
    }

    fs::path root;
    std::unique_ptr<claphost::PluginModule> module;
    const clap_preset_discovery_factory_t* factory = nullptr;
};

TEST_F(PresetDiscoveryTest, OneProviderUnderBothIds) {
    EXPECT_EQ(module->factory("clap.preset-discovery-factory/draft-2"), factory);
    // The factory holds exactly one provider; index 1 returns null.
    EXPECT_EQ(factory->count(factory), 1u);
    const auto* d = factory->get_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_EQ(d->clap_version.minor, 2u);
    EXPECT_EQ(d->clap_version.revision, 10u);
    EXPECT_STREQ(d->id, kProviderId);
    EXPECT_STREQ(d->name, "Tarnwick presets");
    EXPECT_STREQ(d->vendor, "Korvane");
    EXPECT_EQ(factory->get_descriptor(factory, 1), nullptr);

    Indexer indexer;
    for (const char* wrong :
         {"com.korvane.tarnwick", "com.korvane.tarnwick.presets ", "COM.KORVANE.TARNWICK.PRESETS", ""})
        EXPECT_EQ(factory->create(factory, &indexer.clap, wrong), nullptr) << '"' << wrong << '"';
    EXPECT_EQ(factory->create(factory, &indexer.clap, nullptr), nullptr);
    EXPECT_EQ(factory->create(factory, nullptr, kProviderId), nullptr);

    const auto* a = create(indexer);
    const auto* b = create(indexer);
    ASSERT_TRUE(a && b);
    // Each create gives a separate provider, but both share the factory's descriptor.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->desc, d);
    EXPECT_EQ(a->get_extension(a, "anything"), nullptr);
    a->destroy(a);
    b->destroy(b);
}

TEST_F(PresetDiscoveryTest, InitDeclaresFileTypeSoundPacksAndFolders) {
    // Declarations happen in init; each provider is destroyed straight after.
    auto declare = [&](Indexer& indexer) {
        const auto* provider = create(indexer);
        ASSERT_NE(provider, nullptr);
        ASSERT_TRUE(provider->init(provider));
        provider->destroy(provider);
    };
    // A fresh machine: no folder exists, so no location is declared (a host
    // indexing a missing location fails), but the sound packs are.
    Indexer fresh;
    declare(fresh);
    EXPECT_TRUE(fresh.locations.empty());
    // init does not create the presets folder.
    EXPECT_FALSE(fs::exists(root));

    // Factory as a folder, User as a link to one, Artist as a plain file.
    fs::create_directories(root / "Factory");
    fs::create_directories(root.parent_path() / "elsewhere");
    // User is a symlink to a folder elsewhere and is declared like a folder; Artist is a plain
    // file and gets no location.
    fs::create_directory_symlink(root.parent_path() / "elsewhere", root / "User");
    std::ofstream(root / "Artist") << "not a folder";
    Indexer indexer;
    declare(indexer);

    // One file type, with a null description and the extension given without a dot.
    EXPECT_EQ(indexer.fileTypes, std::vector<std::string>{"Tarnwick Preset|(null)|kvpreset"});
    // Both sound packs are declared whether or not any folder exists, so the fresh indexer gets
    // the same two.
    for (const auto* i : {&fresh, &indexer}) {
        ASSERT_EQ(i->packs.size(), 2u);
        const char* packs[][2] = {{"com.korvane.tarnwick.factory", "Factory"},
                                  {"com.korvane.tarnwick.artist", "Artist"}};
        for (std::size_t k = 0; k < 2; ++k) {
            const auto& p = i->packs[k];
            EXPECT_EQ(p.flags, 1u);
            EXPECT_EQ(p.id, packs[k][0]);
            EXPECT_EQ(p.name, packs[k][1]);
            EXPECT_EQ(p.description, "(null)");
            EXPECT_EQ(p.homepage.rfind("https://", 0), 0u);
            EXPECT_EQ(p.vendor, "Korvane");
            EXPECT_EQ(p.image, "(null)");
            EXPECT_EQ(p.released, 0u);
        }
    }
    ASSERT_EQ(indexer.locations.size(), 2u);
    // Factory carries flag 1 and User flag 2. Kind 0 is a file location, and the path is the link
    // under root, not the folder it points to.
    const std::pair<const char*, uint32_t> folders[] = {{"Factory", 1}, {"User", 2}};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& l = indexer.locations[i];
        EXPECT_EQ(l.name, folders[i].first);
        EXPECT_EQ(l.flags, folders[i].second);
        EXPECT_EQ(l.kind, 0u);
        EXPECT_EQ(l.path, (root / folders[i].first).string());
    }
}

TEST_F(PresetDiscoveryTest, InitFailsWithoutAHomeFolder) {
    ::unsetenv("HOME");
    Indexer indexer;
    const auto* provider = create(indexer);
    ASSERT_NE(provider, nullptr);
    EXPECT_FALSE(provider->init(provider));
    provider->destroy(provider);
    EXPECT_TRUE(indexer.fileTypes.empty());
    EXPECT_TRUE(indexer.packs.empty());
    EXPECT_TRUE(indexer.locations.empty());
}

TEST_F(PresetDiscoveryTest, MetadataPerFile) {
    // The calls that close every accepted preset, after its flags and pack calls.
    const std::vector<std::string> described = {"creator K & K", "description Warm\npad", "feature Pad",
                                                "feature \"Soft\""};
    // Expected order: begin_preset, the plugin id under ABI "clap", the location's flag and pack
    // calls, then the shared description calls.
    auto expectCalls = [&](const std::string& head, std::vector<std::string> flags) {
        std::vector<std::string> want = {head, "plugin clap com.korvane.tarnwick"};
        want.insert(want.end(), flags.begin(), flags.end());
        want.insert(want.end(), described.begin(), described.end());
        return want;
    };
    put(root / "User/Sub/Mine.kvpreset", preset("My &amp; Own"));
    put(root / "Factory/Bass/F.kvpreset", preset("Factory One"));
    put(root / "Artist/A.kvpreset", preset("Artist One"));
    put(root / "Users/U.kvpreset", preset("Near Miss"));
    put(home / "Elsewhere/E.kvpreset", preset("Outside"));
    put(root / "User/Unnamed One.kvpreset", preset(""));
    put(root / "User/Caps.KVPRESET", preset("Caps"));
    put(root / "User/Plain.txt", preset("Text"));
    put(root / "User/.kvpreset", preset("Hidden"));
    // A folder and a FIFO, each named with the preset extension; neither counts as a preset file.
    fs::create_directories(root / "User/Folder.kvpreset");
    ASSERT_EQ(::mkfifo((root / "User/Pipe.kvpreset").c_str(), 0600), 0);

    struct Case {
        fs::path file;
        bool ok;
        std::vector<std::string> calls;
    };
    // User files get flag 2 and no pack; Factory and Artist files get flag 1 and their pack. Files
    // outside those three folders, such as Users and Elsewhere, still succeed but get neither. The
    // ".." path resolves to the same file as Mine. An empty PresetName falls back to the file's
    // stem. Every preset key is null.
    const Case cases[] = {
        {root / "User/Sub/Mine.kvpreset", true, expectCalls("preset My & Own key (null)", {"flags 2"})},
        {root / "Factory/Bass/F.kvpreset", true,
         expectCalls("preset Factory One key (null)", {"flags 1", "pack com.korvane.tarnwick.factory"})},
        {root / "Artist/A.kvpreset", true,
         expectCalls("preset Artist One key (null)", {"flags 1", "pack com.korvane.tarnwick.artist"})},
        {root / "Users/U.kvpreset", true, expectCalls("preset Near Miss key (null)", {})},
        {home / "Elsewhere/E.kvpreset", true, expectCalls("preset Outside key (null)", {})},
        {root / "User/../User/Sub/Mine.kvpreset", true, expectCalls("preset My & Own key (null)", {"flags 2"})},
        {root / "User/Unnamed One.kvpreset", true, expectCalls("preset Unnamed One key (null)", {"flags 2"})},
        {root / "User/Caps.KVPRESET", false, {}},  // the extension is compared exactly
        {root / "User/Plain.txt", false, {}},
        {root / "User/.kvpreset", false, {}},  // a hidden file has no extension
        {root / "User/Folder.kvpreset", false, {}},
        {root / "User/Pipe.kvpreset", false, {}},
        {root / "User/Missing.kvpreset", false, {}},
    };

    Indexer indexer;
    const auto* provider = create(indexer);
    ASSERT_TRUE(provider && provider->init(provider));
    for (const auto& c : cases) {
        Receiver receiver;
        // get_metadata's result must equal ok, and a refused file leaves the receiver untouched.
        EXPECT_EQ(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, c.file.c_str(), &receiver.clap),
                  c.ok)
            << c.file;
        EXPECT_EQ(receiver.calls, c.calls) << c.file;
    }

    Receiver receiver;
    const auto mine = (root / "User/Sub/Mine.kvpreset").string();
    // A plugin location and a null path are both refused before any receiver call.
    EXPECT_FALSE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, mine.c_str(), &receiver.clap));
    EXPECT_FALSE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr, &receiver.clap));
    EXPECT_TRUE(receiver.calls.empty());

    // A receiver that refuses the preset hears nothing more, and that is no failure.
    receiver.accept = false;
    EXPECT_TRUE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, mine.c_str(), &receiver.clap));
    // Only the begin_preset line is recorded.
    EXPECT_EQ(receiver.calls, std::vector<std::string>{"preset My & Own key (null)"});
    provider->destroy(provider);
}

}  // namespace
