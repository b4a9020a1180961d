#!/usr/bin/env bash
# Set-up, build, run and test on a Debian machine.
#   bash scripts/dev.sh run    install what is missing, build, run on ~/.vantorel, port 8770
#   bash scripts/dev.sh test   install what is missing, build, run every test
#   bash scripts/dev.sh build  install what is missing and build only
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${VANTOREL_BUILD_DIR:-$ROOT/build}

DEBIAN_PACKAGES=(
  g++ cmake make pkg-config
  libboost1.81-dev libboost-json1.81-dev
  libssl-dev libcurl4-openssl-dev zlib1g-dev libpng-dev
  libgtest-dev
  chromium fonts-noto-core poppler-utils
)

install_missing() {
  local missing=()
  for p in "${DEBIAN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
  if [ -f package.json ] && { [ ! -d node_modules ] || [ package.json -nt node_modules ] || [ package-lock.json -nt node_modules ]; }; then
    npm install --no-audit --no-fund --loglevel=error
    touch node_modules
  fi
}

# build [TARGET]: everything (the program and its tests), or one target.
build() {
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" -j "$(nproc)" ${1:+--target "$1"}
}

case "${1:-}" in
  run)
    install_missing
    build vantorel
    shift
    exec "$BUILD/vantorel" "$@"
    ;;
  test)
    install_missing
    build
    (cd "$BUILD" && ctest --output-on-failure -j "$(nproc)")
    mapfile -t js_tests < <(find web -name '*.test.js' -not -path '*/node_modules/*' | sort)
    if ((${#js_tests[@]})); then
      node --test "${js_tests[@]}"
    fi
    # API tests start the executable just built.
    VANTOREL_EXE="$BUILD/vantorel" node --test tests/api/
    # Browser tests: the real program and Debian's chromium, one file at a time.
    for f in tests/browser/*.test.js; do
      VANTOREL_EXE="$BUILD/vantorel" node --test --test-concurrency=1 "$f"
    done
    ;;
  build)
    install_missing
    build
    ;;
  *)
    echo "usage: bash scripts/dev.sh run|test|build" >&2
    exit 2
    ;;
esac
