// Compiled into each installable binary of the product (not into a library,
// whose unreferenced objects the linker would leave out). Nothing refers to
// the marker; "used" and "retain" keep it through the compiler and a linker
// that collects unused sections.

#include "kvclap/VersionMarker.h"

namespace {

[[gnu::used, gnu::retain]] const char kVersionMarker[] = KV_VERSION_MARKER_PREFIX KV_PRODUCT_VERSION;

}  // namespace
