#pragma once
// The record a host finds with dlsym in Tarnwick.clap, and that the
// stand-alone program, which carries the plug-in linked into itself, takes
// directly.

#include "clap/Clap.h"

extern "C" const clap_plugin_entry_t clap_entry;
