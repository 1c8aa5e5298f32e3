#!/usr/bin/env bash
# cmake --install into a fresh prefix, checked as a user and a desktop would see the tree: the
# seven programs, the demo issue, the desktop entry, the icon, the metadata and the manual pages.
#
# The installed magazine then runs as a user starts it, from an empty folder, as the build's
# does; the vote file lands in that folder; the tree moved elsewhere still runs.
#
#   install_tree.sh BUILD_DIR        exit 0 passed, 1 failed, 77 skipped (a validator missing)
set -uo pipefail
build=$(cd "${1:?usage: install_tree.sh BUILD_DIR}" && pwd)
. "$(dirname "$0")/common.sh"
need desktop-file-validate appstreamcli man

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for program in magazine lbmview pcxview songrender issue_builder modimport issue_export; do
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
# The window's class is the entry's id (the dock matches the two), and its icon the 64x64 one
# of the tree's icon theme.
[ "$(sed -n 's/^StartupWMClass=//p' "$desktop")" = org.korvane.magazine ] ||
    fail "the desktop entry's StartupWMClass is not its id org.korvane.magazine"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 32 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png
    [ -f "$png" ] || fail "no ${size}x$size icon $icon.png"
    # the PNG header's width and height, big-endian at bytes 16..23
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x$size" ] || fail "the ${size}x$size icon is $dims"
done
metainfo=$prefix/share/metainfo/org.korvane.magazine.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" ||
    { cat "$work/appstream.log"; fail "appstreamcli found faults in the metadata"; }
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metadata names no MIT licence"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" || fail "the metadata's own licence is not CC0-1.0"

# A manual page for every program, in its section, that man reads without a warning and that
# says what the program does, its settings and its files (and the keys of those with a screen).
for page in magazine.6 lbmview.6 pcxview.6 songrender.1 issue_builder.1 modimport.1 issue_export.1; do
    file=$prefix/share/man/man${page##*.}/$page
    [ -f "$file" ] || fail "no manual page $page"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>"$work/man.log") || fail "man cannot show $page"
    [ -s "$work/man.log" ] && { cat "$work/man.log"; fail "man warns about $page"; }
    sections="NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES"
    [ "${page##*.}" = 6 ] && sections="$sections KEYS"
    for section in $sections; do
        grep -q "^$section" <<<"$text" || fail "$page has no $section section"
    done
    # Every setting the program's --help names, and no README but the installed one.
    for setting in $("$prefix/bin/${page%.*}" --help | grep -oE '\b(MAGAZINE_[A-Z_]+|ULTRASND)\b' | sort -u); do
        grep -q "\b$setting\b" <<<"$text" || fail "$page does not name the setting $setting"
    done
    grep -q "README.md of the" <<<"$text" && fail "$page points to the project's README, not the installed one"
done
# The README the manual pages point to.
[ -f "$prefix/share/doc/korvane/README.md" ] || fail "no share/doc/korvane/README.md"

# The installed magazine started from an empty folder, as the applications menu starts it: the
# same screens and sound as the build's, and the vote file in that folder, nothing else there.
reference_run "$build"
mkdir "$work/empty"
user_run "$prefix/bin/magazine" "$work/empty" installed || fail "the installed magazine failed"
same_as_built installed
[ -s "$work/installed/stderr" ] && { cat "$work/installed/stderr"; fail "the installed magazine complained"; }
[ "$(ls -A "$work/empty")" = myvote.vts ] || fail "the start folder holds: $(ls -A "$work/empty")"
cmp -s "$work/built-folder/myvote.vts" "$work/empty/myvote.vts" || fail "the vote file is not the build's"
[ "$(ls -A "$prefix/share/korvane" | tr '\n' ' ')" = "kor001.dat kor002.dat kor003.dat kor004.dat kor005.dat " ] ||
    fail "the issue folder holds: $(ls -A "$prefix/share/korvane")"

# Started as its desktop entry starts it, the magazine runs in Korvane in the user's documents
# folder (the XDG one, made when missing), and makes the pictures and music folders.
home=$work/home
mkdir -p "$home/.config" "$work/desktop"
printf '# the user'"'"'s folders\nXDG_DOCUMENTS_DIR="$HOME/Dokumente"\n' >"$home/.config/user-dirs.dirs"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_line" = "magazine --desktop" ] || fail "the desktop entry starts '$exec_line'"
(cd "$work/empty" && env -u XDG_CONFIG_HOME HOME="$home" MAGAZINE_HOST=headless MAGAZINE_SCRIPT="$work/user.txt" \
    MAGAZINE_SHOTS="$work/desktop" "$prefix/bin/magazine" --desktop >/dev/null 2>"$work/desktop/stderr") ||
    fail "the magazine started as the desktop entry starts it failed: $(cat "$work/desktop/stderr")"
cmp -s "$work/built-folder/myvote.vts" "$home/Dokumente/Korvane/myvote.vts" ||
    fail "from the desktop entry the vote file is not in Dokumente/Korvane: $(find "$home" -type f)"
[ -d "$home/Pictures" ] && [ -d "$home/Music" ] || fail "no Pictures and Music folders made"

# The installed song renderer plays the installed issue's song from there too.
(cd "$work/empty" && "$prefix/bin/songrender" -s 2 -t 1 "$work/installed/song.wav" 2>/dev/null) ||
    fail "the installed songrender failed"
(cd "$build/data" && "$build/tools/songrender" -s 2 -t 1 "$work/built/song.wav" 2>/dev/null) ||
    fail "the build's songrender failed"
cmp -s "$work/built/song.wav" "$work/installed/song.wav" || fail "the installed songrender's song is not the build's"

# The tree moved elsewhere finds its issue where it now lies.
mv "$prefix" "$work/moved"
mkdir "$work/empty-moved"
user_run "$work/moved/bin/magazine" "$work/empty-moved" moved || fail "the moved magazine failed"
same_as_built moved

# A folder named that lacks the issue: the magazine's own message, and one line on stderr that
# says where it looked and how to name a folder.
mkdir "$work/start" "$work/nowhere"
(cd "$work/start" && MAGAZINE_HOST=headless MAGAZINE_ISSUE="$work/nowhere" "$work/moved/bin/magazine" \
    >"$work/nowhere.out" 2>"$work/nowhere.err") || fail "without the issue the magazine ended with $?"
grep -q "KOR005.DAT not found!!!!" "$work/nowhere.out" || fail "no 'KOR005.DAT not found!!!!' message"
[ "$(wc -l <"$work/nowhere.err")" = 1 ] &&
    grep -q "looked for in $work/start and $work/nowhere; .*MAGAZINE_ISSUE=DIR" "$work/nowhere.err" ||
    { cat "$work/nowhere.err"; fail "stderr does not say in one line where the issue was looked for"; }
echo "ok: the installed tree"
