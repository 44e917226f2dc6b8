#!/usr/bin/env bash
# Installs the Debian packages listed in tools/deps.txt that are not yet
# installed. Needs root (or sudo) only when something is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mapfile -t wanted < <(grep -v '^\s*#' "$here/deps.txt" | sed 's/\s.*//' | grep -v '^$')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Runs apt-get. Another package manager (an unattended upgrade, a second
# set-up) may hold the dpkg or apt lock: then this says which process holds
# it and tries again every few seconds, for up to five minutes.
apt_get() {
  local deadline=$((SECONDS + ${TARNWICK_LOCK_WAIT:-300})) out holder
  while :; do
    if out=$($sudo apt-get -o DPkg::Lock::Timeout=10 "$@" 2>&1); then
      [ -z "$out" ] || printf '%s\n' "$out"
      return 0
    fi
    if ! grep -qE 'Could not get lock|Unable to (lock|acquire)' <<<"$out" || ((SECONDS >= deadline)); then
      printf '%s\n' "$out" >&2
      return 1
    fi
    holder=$(grep -oE 'held by process [0-9]+( \([^)]*\))?' <<<"$out" | head -n1 || true)
    echo "setup: waiting for the dpkg lock${holder:+ ($holder)}: another package manager is running"
    sleep 5
  done
}

if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "setup: installing ${missing[*]}"
  apt_get update -qq
  DEBIAN_FRONTEND=noninteractive apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
