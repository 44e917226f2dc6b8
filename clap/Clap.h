/* Everything of the CLAP ABI that this product declares. */
#ifndef TARNWICK_CLAP_CLAP_H
#define TARNWICK_CLAP_CLAP_H

#include "clap/ClapAaxInfo.h"
#include "clap/ClapCore.h"
#include "clap/ClapEvents.h"
#include "clap/ClapExtensions.h"
#include "clap/ClapPresetDiscovery.h"

#endif
