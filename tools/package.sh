#!/usr/bin/env bash
# Makes the installer's payload folder from a build: clap.zip (Tarnwick.clap),
# standalone.zip (the stand-alone program, which carries the plug-in linked
# into itself, as Tarnwick-standalone),
# presets.zip (resources/presets, the shipped layout, with the factory
# library that the build writes from tools/factory_library added to its
# Factory folder) and CHANGELOG.md.
#
# Usage: tools/package.sh [--build DIR] [--clap FILE] [--standalone FILE] [--factory DIR] [--out DIR]
# Defaults: build/, its plugin/Tarnwick.clap, app/tarnwick and
# tools/factory_library/Factory, and payload/ beside
# build/installer/tarnwick-installer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
clap="" standalone="" factory="" out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --clap) clap="$2"; shift 2 ;;
    --standalone) standalone="$2"; shift 2 ;;
    --factory) factory="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "package.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
clap="${clap:-$build/plugin/Tarnwick.clap}"
standalone="${standalone:-$build/app/tarnwick}"
factory="${factory:-$build/tools/factory_library/Factory}"
out="${out:-$build/installer/payload}"
for f in "$clap" "$standalone"; do
  [ -f "$f" ] || { echo "package.sh: $f is missing; build it first" >&2; exit 1; }
done
[ -n "$(find "$factory" -name '*.kvpreset' -print -quit 2>/dev/null)" ] ||
  { echo "package.sh: no factory library in $factory; build the factory_library target first" >&2; exit 1; }

# Everything is staged in a fresh folder and moved into place at the end, so
# an interrupted run never leaves a half-made payload behind.
stage="$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-payload.XXXXXX")"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/payload" "$stage/clap" "$stage/standalone" "$stage/presets/Factory"
install -m 0755 "$clap" "$stage/clap/Tarnwick.clap"
install -m 0755 "$standalone" "$stage/standalone/Tarnwick-standalone"
(cd "$stage/clap" && zip -qX "$stage/payload/clap.zip" Tarnwick.clap)
(cd "$stage/standalone" && zip -qX "$stage/payload/standalone.zip" Tarnwick-standalone)
cp -R "$root/resources/presets/." "$stage/presets/"
cp -R "$factory/." "$stage/presets/Factory/"
# Entries in name order, so the same library always makes the same archive.
(cd "$stage/presets" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | zip -qX "$stage/payload/presets.zip" -@)
cp "$root/installer/CHANGELOG.md" "$stage/payload/CHANGELOG.md"

mkdir -p "$(dirname "$out")"
rm -rf "$out.old"
[ -e "$out" ] && mv "$out" "$out.old"
mv "$stage/payload" "$out"
rm -rf "$out.old"
echo "payload: $out"
