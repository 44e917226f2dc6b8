#!/usr/bin/env bash
# Formats the tracked C++ files with the project's .clang-format.
#   tools/format.sh           rewrite them in place
#   tools/format.sh --check   change nothing; exit 1 and list the files that
#                             are not formatted
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
command -v clang-format >/dev/null || { echo "format.sh: clang-format is not installed (tools/setup.sh)" >&2; exit 2; }

mode=fix
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc')
[ "${#files[@]}" -gt 0 ] || exit 0

if [ "$mode" = fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "${TARNWICK_JOBS:-$(nproc)}" clang-format -i --style=file
  exit 0
fi

# Checked in batches, side by side: one clang-format per file took minutes.
# The files it reports are listed; any other failure is shown as it is.
jobs="${TARNWICK_JOBS:-$(nproc)}"
status=0
report=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 32 -P "$jobs" clang-format --style=file --dry-run -Werror 2>&1 >/dev/null) || status=$?
if [ "$status" -ne 0 ]; then
  listed=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
  if [ -n "$listed" ]; then printf '%s\n' "$listed"; else printf '%s\n' "$report" >&2; fi
  exit 1
fi
