#pragma once
// The version marker the installer reads from installed binaries: the
// maker's reverse-domain name, ".version=", the version text and a zero byte,
// kept as constant data in Tarnwick.clap and the stand-alone program. The
// installer scans a binary for the first occurrence of the prefix.

// Literals, so that the marker is one literal of prefix and version.
#define KV_VERSION_MARKER_PREFIX "com.korvane.version="
#define KV_PRODUCT_VERSION "1.0.0"

namespace kvclap {

inline constexpr char kVersionMarkerPrefix[] = KV_VERSION_MARKER_PREFIX;
// The version this build of the product carries.
inline constexpr char kProductVersion[] = KV_PRODUCT_VERSION;

}  // namespace kvclap
