/*
 * Turns the stand-alone host's features extension into settings rows and turns the user's picks
 * back into configuration requests. The constructor fetches the extension and, only when it is
 * present, wires the record's rows, pick and status callbacks to this instance and publishes the
 * record. rows() rebuilds kinds and values alongside the rows it returns, so pick(row, choice)
 * maps the same indices back to ids; a pick is only meaningful against the rows of the latest
 * rows() call. After a successful request(), current() returns the stored request while the host
 * reports failure or a non-zero state.
 */
#include "plugin/DeviceSettings.h"

#include <cstring>

namespace tarnwick {
namespace {
// The last published record, not owned; each setDeviceSettings call replaces it.
const DeviceSettings* published = nullptr;  // main thread only

// A text field of a host record, read no further than the field itself.
template <size_t N>
std::string field(const char (&text)[N]) {
    // strnlen stops at N, so a field the host filled without a terminator yields all N characters
    // instead of reading past the field.
    return std::string(text, strnlen(text, N));
}

// Decimal unsigned; anything that is not a number reads as 0.
uint32_t readUnsigned(const std::string& text) {
    uint64_t v = 0;
    for (char ch : text) {
        // An empty text never enters the loop and also reads as 0.
        if (ch < '0' || ch > '9') return 0;
        v = v * 10 + static_cast<uint64_t>(ch - '0');
        // Checked after every digit: v is at most UINT32_MAX * 10 + 9 here, which fits in 64 bits,
        // so "4294967296" reads as 0 rather than wrapping.
        if (v > UINT32_MAX) return 0;
    }
    return static_cast<uint32_t>(v);
}
}  // namespace

void setDeviceSettings(const DeviceSettings* settings) { published = settings; }

const DeviceSettings* deviceSettings() { return published; }

StandaloneFeatureDevices::StandaloneFeatureDevices(const clap::HostProxy& proxy)
    : host(proxy.clapHost()),
      features(static_cast<const clap_wrapper_standalone_features_t*>(proxy.getExtension(kExtensionId))) {
    // Without the extension the record is left unwired and unpublished, and settings() answers
    // null.
    if (!features) return;
    // The lambdas hold this; copying is deleted and the destructor withdraws the record, so a
    // published record never outlives its instance.
    record.rows = [this] { return rows(); };
    record.pick = [this](int row, int choice) { pick(row, choice); };
    record.status = [this] { return status(); };
    setDeviceSettings(&record);
}

StandaloneFeatureDevices::~StandaloneFeatureDevices() {
    // Another instance may have published its own record since; only our own is withdrawn.
    if (features && deviceSettings() == &record) setDeviceSettings(nullptr);
}

bool StandaloneFeatureDevices::queryConfiguration(clap_wrapper_standalone_configuration_t& out) const {
    // Zeroed first so that anything the host leaves unwritten reads as zero or an empty string.
    std::memset(&out, 0, sizeof out);
    // False when the extension or its callback is missing, or when the host reports failure.
    return features && features->current_configuration && features->current_configuration(host, &out);
}

std::vector<clap_wrapper_standalone_endpoint_t> StandaloneFeatureDevices::endpoints(uint32_t kind) const {
    std::vector<clap_wrapper_standalone_endpoint_t> out;
    if (!features || !features->endpoint_list_ready || !features->endpoint_count || !features->endpoint_description)
        return out;
    // A kind whose list is not ready reads as having no endpoints.
    if (!features->endpoint_list_ready(host, kind)) return out;
    const uint32_t n = features->endpoint_count(host, kind);
    for (uint32_t i = 0; i < n; ++i) {
        clap_wrapper_standalone_endpoint_t e{};
        // Endpoints the host cannot describe are skipped, so an index into the result need not be
        // the host's index.
        if (features->endpoint_description(host, kind, i, &e)) out.push_back(e);
    }
    return out;
}

StandaloneFeatureDevices::Current StandaloneFeatureDevices::current() const {
    clap_wrapper_standalone_configuration_t config;
    const bool ok = queryConfiguration(config);
    // Once something has been requested, a failed query or a non-zero state returns the requested
    // values, so the rows show the choice just made rather than the old device.
    if (requested && (!ok || config.state != 0)) return stored;
    Current c;
    if (ok) {
        c.driverId = field(config.driver_id);
        c.sampleRate = config.sample_rate;
        c.bufferSize = config.buffer_size;
        c.firstOutputChannel = config.first_output_channel;
    }
    // The output is the first audio output flagged in use; this runs even when the configuration
    // query failed.
    for (const auto& e : endpoints(CLAP_STANDALONE_ENDPOINT_AUDIO_OUTPUT))
        if (e.flags & CLAP_STANDALONE_ENDPOINT_IN_USE) {
            c.outputId = field(e.id);
            break;
        }
    return c;
}

bool StandaloneFeatureDevices::request(const Current& c) {
    if (!features || !features->request_configuration) return false;
    const clap_wrapper_standalone_request_t r{c.driverId.c_str(), nullptr, c.outputId.c_str(),  c.sampleRate,
                                              c.bufferSize,       0,       c.firstOutputChannel};
    if (!features->request_configuration(host, &r)) return false;
    // Only a request the host accepts is remembered, and from then on current() may answer with
    // it.
    requested = true;
    stored = c;
    return true;
}

std::vector<DeviceRow> StandaloneFeatureDevices::rows() {
    // Cleared first so kinds and values always describe the rows of the latest call, including the
    // early empty return.
    kinds.clear();
    values.clear();
    std::vector<DeviceRow> out;
    if (!features) return out;
    const Current c = current();
    auto publish = [&](Kind kind, DeviceRow row, std::vector<std::string> rowValues) {
        // A row without choices is dropped together with its kind and ids, so the three vectors
        // keep the same length and indices.
        if (row.choices.empty()) return;
        out.push_back(std::move(row));
        kinds.push_back(kind);
        values.push_back(std::move(rowValues));
    };

    // The driver row appears only with at least two drivers; one driver offers no choice.
    if (features->driver_count && features->driver_description && features->driver_count(host) >= 2) {
        DeviceRow row{"Driver", {}, -1, {}, false};
        std::vector<std::string> ids;
        const uint32_t n = features->driver_count(host);
        for (uint32_t i = 0; i < n; ++i) {
            clap_wrapper_standalone_driver_t d{};
            if (!features->driver_description(host, i, &d)) continue;
            ids.push_back(field(d.id));
            row.choices.push_back(field(d.name));
            // selected stays -1 when no driver matches the current id.
            if (ids.back() == c.driverId) row.selected = static_cast<int32_t>(ids.size() - 1);
        }
        publish(kDriver, std::move(row), std::move(ids));
    }

    uint32_t outputChannels = 0;
    bool outputSelected = false;
    {
        DeviceRow row{"Output", {}, -1, {}, true};
        std::vector<std::string> ids;
        for (const auto& e : endpoints(CLAP_STANDALONE_ENDPOINT_AUDIO_OUTPUT)) {
            ids.push_back(field(e.id));
            row.choices.push_back(field(e.name));
            // Only the first match counts, and an empty output id never matches; the chosen
            // endpoint's channel count drives the Channels row below.
            if (row.selected < 0 && !c.outputId.empty() && ids.back() == c.outputId) {
                row.selected = static_cast<int32_t>(ids.size() - 1);
                outputSelected = true;
                outputChannels = e.channel_count;
            }
        }
        publish(kOutput, std::move(row), std::move(ids));
    }

    // The Channels row needs a selected output, since its pairs come from that output's channel
    // count.
    if (outputSelected && features->output_channels_selectable && features->output_channels_selectable(host)) {
        DeviceRow row{"Channels", {}, -1, {}, false};
        std::vector<std::string> firsts;
        // Stereo pairs: with 5 channels this offers "1/2" and "3/4" storing "0" and "2", and the
        // odd fifth channel is left out; with 0 or 1 channel no choice exists and the row is
        // dropped.
        for (uint32_t i = 0; i + 1 < outputChannels; i += 2) {
            row.choices.push_back(std::to_string(i + 1) + "/" + std::to_string(i + 2));
            firsts.push_back(std::to_string(i));
            if (i == c.firstOutputChannel) row.selected = static_cast<int32_t>(firsts.size() - 1);
        }
        publish(kChannels, std::move(row), std::move(firsts));
    }

    // count and at are the host's callbacks, whatever their type; the count is asked for the
    // current output id, and a missing callback drops the row.
    auto numbers = [&](Kind kind, const char* label, const char* unit, auto count, auto at, uint32_t chosen) {
        if (!count || !at) return;
        DeviceRow row{label, {}, -1, {}, false};
        std::vector<std::string> texts;
        const uint32_t n = count(host, c.outputId.c_str(), nullptr);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t v = at(host, i);
            // Zero values are skipped; texts keeps the bare number (48000 is shown as "48000 Hz"
            // but stored as "48000") for pick to parse back.
            if (v == 0) continue;
            texts.push_back(std::to_string(v));
            row.choices.push_back(texts.back() + unit);
            if (v == chosen) row.selected = static_cast<int32_t>(texts.size() - 1);
        }
        publish(kind, std::move(row), std::move(texts));
    };
    numbers(kSampleRate, "Sample Rate", " Hz", features->sample_rate_count, features->sample_rate, c.sampleRate);
    numbers(kBufferSize, "Buffer Size", "", features->buffer_size_count, features->buffer_size, c.bufferSize);

    if (features->endpoint_kind_available &&
        features->endpoint_kind_available(host, CLAP_STANDALONE_ENDPOINT_MIDI_INPUT)) {
        // "All" sits at index 0 with an empty id and is selected by default.
        DeviceRow row{"MIDI Input", {kAllMidiInputs}, 0, {}, false};
        std::vector<std::string> ids{std::string()};
        int inUse = 0, inUseIndex = -1;
        for (const auto& e : endpoints(CLAP_STANDALONE_ENDPOINT_MIDI_INPUT)) {
            ids.push_back(field(e.id));
            row.choices.push_back(field(e.name));
            if (e.flags & CLAP_STANDALONE_ENDPOINT_IN_USE) {
                ++inUse;
                inUseIndex = static_cast<int>(ids.size() - 1);
            }
        }
        // A single in-use input is selected only when at least two real inputs exist: with one
        // input in use ids has size 2, and "All" stays selected.
        if (inUse == 1 && ids.size() > 2) row.selected = inUseIndex;
        publish(kMidiInput, std::move(row), std::move(ids));
    }
    return out;
}

void StandaloneFeatureDevices::pick(int row, int choice) {
    // Indices are checked against the latest rows(); a stale or out-of-range pick is ignored.
    if (!features || row < 0 || static_cast<size_t>(row) >= kinds.size() || choice < 0 ||
        static_cast<size_t>(choice) >= values[static_cast<size_t>(row)].size())
        return;
    const std::string v = values[static_cast<size_t>(row)][static_cast<size_t>(choice)];
    // Starts from the current configuration so only the picked field changes.
    Current c = current();
    switch (kinds[static_cast<size_t>(row)]) {
    case kDriver:
        // A new driver drops the output, sample rate and first channel chosen under the old one;
        // the buffer size is kept.
        c.driverId = v;
        c.outputId.clear();
        c.sampleRate = 0;
        c.firstOutputChannel = 0;
        break;
    case kOutput:
        c.outputId = v;
        // The new output may have fewer channels, so the pair goes back to the first.
        c.firstOutputChannel = 0;
        break;
    // readUnsigned parses the stored text; a malformed one becomes 0.
    case kChannels: c.firstOutputChannel = readUnsigned(v); break;
    case kSampleRate: c.sampleRate = readUnsigned(v); break;
    case kBufferSize: c.bufferSize = readUnsigned(v); break;
    case kMidiInput:
        // MIDI picks go straight to the host and never become a configuration request: choice 0
        // ("All") passes no ids and true, any other passes its one id and false.
        if (features->choose_midi_inputs) {
            if (choice == 0)
                features->choose_midi_inputs(host, CLAP_STANDALONE_ENDPOINT_MIDI_INPUT, nullptr, 0, true);
            else {
                const char* ids[] = {v.c_str()};
                features->choose_midi_inputs(host, CLAP_STANDALONE_ENDPOINT_MIDI_INPUT, ids, 1, false);
            }
        }
        return;
    }
    // The result is not checked; a refused request leaves requested and stored as they were.
    request(c);
}

std::string StandaloneFeatureDevices::status() const {
    clap_wrapper_standalone_configuration_t config;
    // Empty when the extension is missing or the query fails.
    if (!queryConfiguration(config)) return {};
    std::string error = field(config.error);
    // The host's error text takes precedence over every other state.
    if (!error.empty()) return error;
    if (config.state == CLAP_STANDALONE_STATE_OPENING) return "Opening...";
    // Reads for example "48000 Hz / 256 samples".
    if (config.running && config.sample_rate != 0)
        return std::to_string(config.sample_rate) + " Hz / " + std::to_string(config.buffer_size) + " samples";
    return "No audio device";
}

}  // namespace tarnwick
