#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and testing (make
# included, so `make` works right after it), a Node.js of the version the
# front-end tools need when the system's is older, then the front-end packages
# from the lock file. Safe to run again: it only acts on what is missing or
# out of date.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential make cmake ninja-build pkg-config git curl ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev libcurl4-openssl-dev
  nlohmann-json3-dev libbrotli-dev zlib1g-dev libpng-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils x11-apps xdotool imagemagick
  dbus dbus-x11 gnome-keyring libsecret-tools xdg-utils desktop-file-utils
  chromium libreoffice-writer-nogui libreoffice-impress-nogui libreoffice-calc-nogui poppler-utils webkit2gtk-driver
  espeak-ng sox
  clang libclang-rt-14-dev llvm
  nodejs npm
)
# What the program itself needs at run time (its fonts among them).
while read -r p _; do
  [ -n "$p" ] && packages+=("$p")
done < <(sed 's/#.*//' packaging/debian-packages.txt)

missing=()
for p in "${packages[@]}"; do
  if [ "$p" = nodejs ] || [ "$p" = npm ]; then
    command -v "${p/nodejs/node}" >/dev/null 2>&1 && continue
  fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The front-end tools need Node.js 20.19 or later; Debian 12's own is 18. An
# older one gets a private Node.js 20 under .tools/node (the official build, as
# the npm registry ships it), which the Makefile puts first on PATH.
NODE_VERSION=20.20.2
node_recent() { "$1" -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)' 2>/dev/null; }
if [ -x .tools/node/bin/node ] && node_recent .tools/node/bin/node; then
  export PATH="$PWD/.tools/node/bin:$PATH"
elif ! node_recent node; then
  case "$(uname -m)" in
    x86_64) arch=x64 ;;
    aarch64) arch=arm64 ;;
    *) echo "no Node.js $NODE_VERSION build for $(uname -m); install Node.js 20.19 or later yourself" >&2; exit 1 ;;
  esac
  echo "installing Node.js $NODE_VERSION into .tools/node (the system's is $(node --version 2>/dev/null || echo missing))"
  scratch=$(mktemp -d)
  (cd "$scratch" && npm pack --silent "node-linux-$arch@$NODE_VERSION" > /dev/null)
  rm -rf .tools/node
  mkdir -p .tools/node
  tar -xzf "$scratch"/node-linux-"$arch"-*.tgz -C .tools/node --strip-components=1
  rm -rf "$scratch"
  export PATH="$PWD/.tools/node/bin:$PATH"
  node_recent node || { echo "the Node.js in .tools/node does not run" >&2; exit 1; }
fi

# npm ci only when the installed tree does not match the lock file.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
