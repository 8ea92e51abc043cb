# Shared by the shell tests: a private folder tree with fresh XDG folders, a
# fake xdg-open that logs its arguments, and helpers to wait for output.
make_root() {
  root=$(mktemp -d /tmp/lyrvan-shelltest.XXXXXX)
  export root
  mkdir -p "$root"/{home,data,cache,config,runtime,bin,files}
  chmod 700 "$root/runtime"
  cat > "$root/bin/xdg-open" <<'SH'
#!/bin/sh
printf '%s:%s\n' "$#" "$1" >> "$LYRVAN_OPEN_LOG"
SH
  chmod +x "$root/bin/xdg-open"
  export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache" \
    XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/runtime" \
    PATH="$root/bin:$PATH" LYRVAN_OPEN_LOG="$root/open.log" LYRVAN_SELFTEST_ROOT="$root"
  unset LYRVAN_SESSION_INNER
}

# under_xvfb SECONDS SCREEN ARGS...: the first run of a test script makes the
# root (then calls the script's prepare_root, when it defines one) and runs
# the script again with ARGS inside its own Xvfb of SCREEN (WIDTHxHEIGHT), for
# at most SECONDS, ending with its exit code. Inside, it returns at once.
under_xvfb() {
  [ -n "${SELFTEST_INNER:-}" ] && return 0
  local seconds=$1 screen=$2
  shift 2
  make_root
  trap 'rm -rf "$root"' EXIT
  if declare -F prepare_root > /dev/null; then prepare_root; fi
  SELFTEST_INNER=1 timeout "$seconds" "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/with-display.sh" "${screen}x24" "$0" "$@"
  exit $?
}

# wait_for FILE PATTERN SECONDS
wait_for() {
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "timed out waiting for '$2' in $1" >&2
  return 1
}

fails=0
passes=0
ok() { passes=$((passes + 1)); echo "ok: $1"; }
bad() { fails=$((fails + 1)); echo "FAILED: $1"; }
expect() { if eval "$2"; then ok "$1"; else bad "$1"; fi; }
summary() { echo "$passes passed, $fails failed"; [ "$fails" -eq 0 ]; }

# close_window PID CLOSER: closes the program's window as a window manager
# would and waits (at most 15 s) for the process; sets $rc to its exit code.
close_window() {
  local win i
  for win in $(xdotool search --name "Lyrvan Desktop"); do "$2" "$win"; done
  for ((i = 0; i < 150; i++)); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    kill "$1"
    rc=124
  else
    wait "$1"
    rc=$?
  fi
}
