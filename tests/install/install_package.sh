#!/usr/bin/env bash
# cpack -G DEB from the build folder: the package depends on the runtime libraries only, and its
# tree holds the programs and the issue where the installed tree has them, and the magazine
# unpacked from it runs from an empty folder as the build's does.
#
#   install_package.sh BUILD_DIR        exit 0 passed, 1 failed, 77 skipped (no dpkg-shlibdeps)
set -uo pipefail
build=$(cd "${1:?usage: install_package.sh BUILD_DIR}" && pwd)
. "$(dirname "$0")/common.sh"
need cpack dpkg-deb dpkg-shlibdeps

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
debs=("$work"/package/korvane_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no korvane_*.deb"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libpng16-16 libsndfile1 libstdc++6; do
    grep -q "\b$library\b" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
for package in $(tr ',' '\n' <<<"$depends" | sed 's/(.*)//'); do
    case $package in *-dev | cmake | gcc* | g++* | googletest | libgtest* | libbenchmark*)
        fail "the package depends on the build tool $package" ;;
    esac
done

root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
for program in magazine lbmview pcxview songrender issue_builder modimport issue_export; do
    [ -x "$root/usr/bin/$program" ] || fail "the package has no /usr/bin/$program"
done
for file in share/korvane/kor005.dat share/applications/org.korvane.magazine.desktop \
            share/metainfo/org.korvane.magazine.metainfo.xml share/man/man6/magazine.6; do
    [ -f "$root/usr/$file" ] || fail "the package has no /usr/$file"
done
# The licence, as Debian's machine-readable copyright file, and the README beside it.
copyright=$root/usr/share/doc/korvane/copyright
[ -f "$copyright" ] || fail "the package has no /usr/share/doc/korvane/copyright"
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "the copyright file is not in the machine-readable format"
[ "$(grep -c '^License: MIT$' "$copyright")" = 2 ] || fail "the copyright file does not give the MIT licence"
grep -q '^ THE SOFTWARE IS PROVIDED "AS IS"' "$copyright" || fail "the copyright file lacks the licence's text"
[ -f "$root/usr/share/doc/korvane/README.md" ] || fail "the package has no README beside the copyright file"
reference_run "$build"
mkdir "$work/empty"
user_run "$root/usr/bin/magazine" "$work/empty" package || fail "the packaged magazine failed"
same_as_built package
echo "ok: the Debian package"
