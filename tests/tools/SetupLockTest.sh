#!/usr/bin/env bash
# tools/setup.sh waits while another package manager holds the dpkg lock and
# says what it waits for; it gives up once the wait is over. apt-get,
# dpkg-query and sleep are stand-ins on PATH, so nothing is installed.
set -euo pipefail
setup="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools" "$work/bin"
cp "$setup" "$work/tools/setup.sh"
echo "some-package" >"$work/tools/deps.txt"
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
exit 1
SH
# Refuses its first two calls the way apt does while the lock is held.
cat >"$work/bin/apt-get" <<'SH'
#!/bin/sh
n=$(cat "$WORK/calls" 2>/dev/null || echo 0); n=$((n + 1)); echo "$n" >"$WORK/calls"
echo "apt-get $*" >>"$WORK/log"
if [ "$n" -le 2 ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
  exit 100
fi
SH
printf '#!/bin/sh\nexit 0\n' >"$work/bin/sleep"
chmod +x "$work/bin/"*
export WORK="$work" PATH="$work/bin:$PATH"
fail() { echo "FAIL: $*"; exit 1; }

out=$(bash "$work/tools/setup.sh" 2>&1) || fail "setup gave up while the lock was held: $out"
grep -q "waiting for the dpkg lock (held by process 4242 (unattended-upgr))" <<<"$out" || fail "no word of the wait: $out"
[ "$(grep -c 'update' "$work/log")" = 3 ] || fail "update not retried: $(cat "$work/log")"
grep -q "install -y -qq --no-install-recommends some-package" "$work/log" || fail "nothing installed: $(cat "$work/log")"

# Once the wait is over, it stops with apt's own message.
rm -f "$work/calls" "$work/log"
if out=$(TARNWICK_LOCK_WAIT=0 bash "$work/tools/setup.sh" 2>&1); then fail "setup went on without the lock"; fi
grep -q "Could not get lock /var/lib/dpkg/lock-frontend" <<<"$out" || fail "the reason is not shown: $out"
grep -q "install" "$work/log" && fail "installed without the lock"
echo "ok"
