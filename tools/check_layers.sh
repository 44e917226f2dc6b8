#!/usr/bin/env bash
# Fails when a source file includes a header from a layer above its own.
# Each folder may include itself and the folders listed beside it below;
# tests/, bench/, tools/ and fuzz/ stand on top and may include anything,
# and nothing else may include tests/: the product stands on its own.
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files -z '*.h' '*.cpp' '*.hpp' '*.c' |
  xargs -0 grep -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
  awk '
BEGIN {
  # folder: the folders it may include besides itself
  may["dsp"] = ""; may["clap"] = ""; may["platform"] = ""; may["ui"] = ""
  may["kvclap"] = "platform"
  may["engine"] = "dsp"
  may["params"] = "engine dsp kvclap platform"
  may["effects/kvsp"] = "dsp"
  may["effects"] = "effects/kvsp dsp params engine"
  may["genetics"] = "params engine dsp"
  may["resources"] = "ui"
  may["editor"] = "ui resources params engine dsp effects/kvsp genetics kvclap platform"
  may["plugin/bridge"] = "clap params engine dsp"
  may["plugin"] = "plugin/bridge editor clap params engine dsp effects effects/kvsp genetics kvclap platform ui resources"
  may["installer"] = "ui resources kvclap platform"
  may["hosts/claphost"] = "clap"
  may["hosts"] = "hosts/claphost clap platform"
  # The stand-alone program: its host with the plug-in linked in.
  may["app"] = "hosts hosts/claphost plugin clap"
  above["tests"] = above["bench"] = above["tools"] = above["fuzz"] = 1
  status = 0
}
# The layer of a path: a sub-folder that is a layer of its own counts as
# that layer; any other belongs to its top folder.
function layer(p) {
  if (p ~ /^(effects\/kvsp|plugin\/bridge|hosts\/claphost|tests\/support)\//) { sub(/\/[^\/]*$/, "", p); return p }
  if (p !~ /\//) return "."
  sub(/\/.*/, "", p); return p
}
{
  file = $0; sub(/:.*/, "", file)
  inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
  own = layer(file); target = layer(inc)
  top = file; sub(/\/.*/, "", top)
  if (!(top in above) && inc ~ /^tests\//) {
    printf "check_layers: %s includes %s (only tests/, bench/, tools/ and fuzz/ may include tests/)\n", file, inc > "/dev/stderr"
    status = 1
    next
  }
  if (!(own in may) || target == own || target == ".") next
  if (index(" " may[own] " ", " " target " ")) next
  printf "check_layers: %s includes %s (%s may not include %s)\n", file, inc, own, target > "/dev/stderr"
  status = 1
}
END { exit status }'
