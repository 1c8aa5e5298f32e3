#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with. As root it installs them
# with apt-get; otherwise it prints the command to run.
set -euo pipefail
packages=(
  build-essential cmake pkg-config            # compiler and build
  libsdl2-dev                                 # window, input and sound
  libpng-dev zlib1g-dev                       # screenshots, pictures, fonts
  libsndfile1-dev                             # WAV output
  console-setup-linux                         # the PC's 8x16 and 8x8 character sets
  googletest libgtest-dev libbenchmark-dev    # tests and benchmarks
  libxmp-dev                                  # the module player the song benchmark compares with
  netpbm sox openmpt123                       # picture, sound and module checks in the tests
  clang-format                                # the format check of the C++ sources
  xvfb xdotool imagemagick                    # the window test: an X server, input, screenshots
  clang libclang-rt-14-dev                    # the fuzz targets (libFuzzer and sanitizers)
  dpkg-dev desktop-file-utils appstream man-db  # the Debian package and its checks
  emscripten chromium python3                 # the web page: its build, and its test in a browser
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
