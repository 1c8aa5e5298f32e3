#!/usr/bin/env bash
# cmake --install into a fresh prefix, checked as a user and a desktop would see the tree: the
# six programs, the demo issue, the desktop entry, the icon, the metadata and the manual pages.
#
#   install_tree.sh BUILD_DIR        exit 0 passed, 1 failed, 77 skipped (a validator missing)
set -uo pipefail
build=$(cd "${1:?usage: install_tree.sh BUILD_DIR}" && pwd)
. "$(dirname "$0")/common.sh"
need desktop-file-validate appstreamcli man

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for program in magazine lbmview pcxview songrender issue_builder modimport; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
    out=$("$prefix/bin/$program" --version) || fail "$program --version failed"
    [ "$out" = "$program (Korvane) $version" ] || fail "$program --version printed '$out'"
done
for n in 1 2 3 4 5; do
    cmp -s "$build/data/kor00$n.dat" "$prefix/share/korvane/kor00$n.dat" ||
        fail "share/korvane/kor00$n.dat is not the built issue's"
done

# The desktop entry starts an installed program with an installed icon, at every size.
desktop=$prefix/share/applications/org.korvane.magazine.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate found faults in the desktop entry"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exec_program" ] || fail "the desktop entry starts '$exec_program', not installed"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 32 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png
    [ -f "$png" ] || fail "no ${size}x$size icon $icon.png"
    # the PNG header's width and height, big-endian at bytes 16..23
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x$size" ] || fail "the ${size}x$size icon is $dims"
done
appstreamcli validate --no-net "$prefix/share/metainfo/org.korvane.magazine.metainfo.xml" >"$work/appstream.log" ||
    { cat "$work/appstream.log"; fail "appstreamcli found faults in the metadata"; }

# A manual page for every program, in its section, that man reads without a warning and that
# says what the program does, its settings and its files (and the keys of those with a screen).
for page in magazine.6 lbmview.6 pcxview.6 songrender.1 issue_builder.1 modimport.1; do
    file=$prefix/share/man/man${page##*.}/$page
    [ -f "$file" ] || fail "no manual page $page"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>"$work/man.log") || fail "man cannot show $page"
    [ -s "$work/man.log" ] && { cat "$work/man.log"; fail "man warns about $page"; }
    sections="NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES"
    [ "${page##*.}" = 6 ] && sections="$sections KEYS"
    for section in $sections; do
        grep -q "^$section" <<<"$text" || fail "$page has no $section section"
    done
done
echo "ok: the installed tree"
