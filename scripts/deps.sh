#!/usr/bin/env bash
# Installs the Debian packages a command needs, by group: as root with apt-get, otherwise it
# prints the command to run.
#
#   scripts/deps.sh GROUP...     groups: run tests web fuzz package, or all
#
# Each command asks only for the groups it uses: ./run.sh for run, scripts/build-web.sh for run
# and web, ./test.sh for all (its tests build the web page and the Debian package too),
# scripts/fuzz-campaign.sh for run and fuzz. A new package goes into the group of what needs it.
set -euo pipefail

# Building and running the magazine and its tools.
run=(
  build-essential cmake pkg-config            # compiler and build
  libsdl2-dev                                 # window, input and sound
  libpng-dev zlib1g-dev                       # screenshots, pictures, fonts
  libsndfile1-dev                             # WAV, FLAC and Ogg output
  console-setup-linux                         # the PC's 8x16 and 8x8 character sets
  libhyphen-dev hyphen-en-us                  # the issue builder's English hyphenation
  libssl-dev libzip-dev nlohmann-json3-dev    # issue_export: SHA-256, the EPUB's zip, the manifest
)
# The tests and benchmarks.
tests=(
  googletest libgtest-dev libbenchmark-dev    # tests and benchmarks
  libxmp-dev                                  # the module player the song benchmark compares with
  netpbm sox openmpt123                       # picture, sound and module checks in the tests
  clang-format                                # the format check of the C++ sources
  tidy epubcheck                              # issue_export's HTML edition and EPUB checks
  xvfb xdotool imagemagick                    # the window test: an X server, input, screenshots
  x11-utils                                   # the window test: the window's class and icon
)
# The web page: its build, and its test in a browser.
web=(
  emscripten chromium python3
)
# The fuzz targets (libFuzzer and sanitizers).
fuzz=(
  clang libclang-rt-14-dev
)
# The Debian package and its checks.
package=(
  dpkg-dev desktop-file-utils appstream man-db
)
groups=(run tests web fuzz package)

[ $# -gt 0 ] || { echo "usage: scripts/deps.sh GROUP... (${groups[*]}, or all)" >&2; exit 2; }
wanted=()
for g in "$@"; do
  if [ "$g" = all ]; then
    wanted+=("${groups[@]}")
  elif [[ " ${groups[*]} " == *" $g "* ]]; then
    wanted+=("$g")
  else
    echo "deps.sh: no group $g (groups: ${groups[*]}, or all)" >&2
    exit 2
  fi
done

missing=()
for g in "${wanted[@]}"; do
  declare -n group="$g"
  for p in "${group[@]}"; do
    [[ " ${missing[*]} " == *" $p "* ]] && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  unset -n group
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  # Waits for another apt-get that holds the lock, rather than failing at once.
  apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
