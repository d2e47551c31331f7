#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root), configures and builds.
#   scripts/setup.sh run    build, then start the game
#   scripts/setup.sh test   build, then run every test
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-run}
build=${BUILD_DIR:-build}
case "$mode" in
  run | test) ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

packages=(
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libminizip-dev libjpeg62-turbo-dev libpixman-1-dev
  libsdl2-dev libvorbis-dev libogg-dev libfluidsynth-dev fluid-soundfont-gm
  clang libclang-rt-14-dev xvfb xauth xdotool imagemagick x11-utils
  libmpg123-dev libmp3lame-dev libtwolame-dev libstb-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The build's output shows as it comes and is kept in a log file.
mkdir -p "$build"
build_log="$(cd "$build" && pwd)/setup-build.log"
built=1
{ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build "$build"; } 2>&1 |
  tee "$build_log" || built=0
if [ "$built" != 1 ] || { [ "$mode" = run ] && [ ! -x "$build/vantrel" ]; }; then
  echo "setup: the build failed; its output is in $build_log" >&2
  exit 1
fi

case "$mode" in
  run) exec "$build/vantrel" ;;
  test) ctest --test-dir "$build" -j"$(nproc)" --output-on-failure ;;
esac
