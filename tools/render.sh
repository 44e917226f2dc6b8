#!/usr/bin/env bash
# Builds the plug-in and the offline host, then renders the built-in phrase
# through the plug-in's own CLAP entry into tarnwick.wav.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TARNWICK_BUILD_DIR:-$root/build}"
bash "$root/tools/build.sh"
"$build/hosts/render/tarnwick-render" --plugin "$build/plugin/Tarnwick.clap" --out "${1:-$root/tarnwick.wav}"
