#!/usr/bin/env bash
# Debian's Chromium, with every --disable-features list on the command line
# merged into one: Chromium reads only the last, and the driver passes a list
# of its own before the tests' flags.
set -euo pipefail
args=()
off=()
for a in "$@"; do
  case "$a" in
    --disable-features=*) off+=("${a#--disable-features=}") ;;
    *) args+=("$a") ;;
  esac
done
if [ ${#off[@]} -gt 0 ]; then
  joined=$(IFS=,; echo "${off[*]}")
  args+=("--disable-features=$joined")
fi
exec /usr/bin/chromium "${args[@]}"
