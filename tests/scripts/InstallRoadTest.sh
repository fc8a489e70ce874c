#!/usr/bin/env bash
# scripts/run's road into the learner's program folder, on a machine without a display: it installs
# the program built in BUILD into ~/.local/share/lindquest of a temporary home, imports the demo
# there and does not start the windows. A later run (as after git pull, or after the build folder
# was removed and built again) replaces the executable and keeps the answers, the learner's
# modules and a demo file the learner edited; lessons an earlier version kept in the checkout's
# build/ are copied over once.
#
#   InstallRoadTest.sh SOURCE-DIR BUILD-DIR   (BUILD-DIR holds a built lindquest)
set -uo pipefail
src="$1" build="$2"
. "$(dirname "$0")/ScriptTest.sh"
needs sqlite3 readelf
sql() { sqlite3 "$1" "$2" 2>&1; }

# A checkout of the scripts alone: no build/ of its own, so no lessons of an earlier version.
mkdir -p "$work/checkout/scripts" "$work/run"
chmod 700 "$work/run"
cp "$src/scripts/run" "$work/checkout/scripts/run"
road() {  # home, then extra environment: runs scripts/run as a learner without a display would
  local home="$1"; shift
  mkdir -p "$home"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_DATA_HOME HOME="$home" \
    XDG_RUNTIME_DIR="$work/run" LINDQUEST_INI_DIR="$home/ini" LQ_SKIP_SETUP=1 LQ_BUILD_DIR="$build" "$@" \
    bash "$work/checkout/scripts/run" > "$work/road.log" 2>&1
}
build_db_before="$(stat -c %Y:%s "$build/QV_01.db" 2>/dev/null || echo none)"

# The first run: the program, the demo module and the database in the program folder.
home="$work/home"
prog="$home/.local/share/lindquest"
road "$home" || fail "first run: exit code $? ($(cat "$work/road.log"))"
grep -q "No display here" "$work/road.log" || fail "first run: no word that the program was not started"
[ -f "$prog/lindquest" ] && [ -x "$prog/lindquest" ] && [ ! -L "$prog/lindquest" ] || fail "first run: no executable in $prog"
if readelf -d "$prog/lindquest" 2>/dev/null | grep -qF "$build"; then fail "first run: the executable still looks into $build"; fi
[ -d "$prog/Data" ] && [ ! -L "$prog/Data" ] || fail "first run: $prog/Data is not a folder of its own"
for ext in txt txr mp3 pos ims; do
  cmp -s "$src/Data/demo01.$ext" "$prog/Data/demo01.$ext" || fail "first run: demo01.$ext not installed"
done
sentences="$(sql "$prog/QV_01.db" "SELECT count(*) FROM items2;")"
[ "${sentences:-0}" -gt 0 ] 2>/dev/null || fail "first run: the demo module was not imported ($sentences)"
[ "$(stat -c %Y:%s "$build/QV_01.db" 2>/dev/null || echo none)" = "$build_db_before" ] ||
  fail "first run: the build folder's QV_01.db was touched"

# The learner's work: an answer, a module of their own, an edit of the demo's translations.
sql "$prog/QV_01.db" "UPDATE items2 SET iaansw = 7 WHERE ididnt = 1;
  INSERT INTO answcn (glrang, isentn, dtdate, glansn) VALUES ('12.5', 1, 45000.5, 'kept answer');" >/dev/null
for ext in txt txr mp3 pos ims; do cp "$prog/Data/demo01.$ext" "$prog/Data/mine01.$ext"; done
"$prog/lindquest" -additems mine01.txt > "$work/add.log" 2>&1 || fail "own module: -additems ended with $? ($(cat "$work/add.log"))"
printf 'my own line\r\n' >> "$prog/Data/demo01.txr"
cp "$prog/Data/demo01.txr" "$work/edited.txr"
# An older program, to be replaced (renamed into place: the one just run may still be mapped).
printf '#!/bin/sh\nexit 9\n' > "$work/older" && chmod +x "$work/older" && touch -d @946684800 "$work/older"
mv -f "$work/older" "$prog/lindquest"

# The second run keeps all of it and brings the program up to date.
road "$home" || fail "second run: exit code $? ($(cat "$work/road.log"))"
[ "$(sql "$prog/QV_01.db" "SELECT iaansw FROM items2 WHERE ididnt = 1;")" = 7 ] || fail "second run: the answer count was lost"
[ "$(sql "$prog/QV_01.db" "SELECT count(*) FROM answcn WHERE glansn = 'kept answer';")" = 1 ] ||
  fail "second run: the score history was lost"
[ "$(sql "$prog/QV_01.db" "SELECT count(*) FROM items2;")" = $((2 * sentences)) ] || fail "second run: the sentences changed"
cmp -s "$work/edited.txr" "$prog/Data/demo01.txr" || fail "second run: the learner's demo01.txr was overwritten"
[ -f "$prog/Data/mine01.mp3" ] || fail "second run: the learner's module is gone"
"$prog/lindquest" -additems mine01.txt > "$work/add.log" 2>&1
rc=$?
[ $rc -eq 1 ] || fail "second run: the program was not replaced (-additems of an added module ended with $rc, not 1)"
# Its messages on standard error carry a module's name with its control characters written out.
"$prog/lindquest" -additems $'\e]0;owned\a.txt' > "$work/add.log" 2>&1
grep -qF 'Data/\x1b]0;owned\x07.mp3' "$work/add.log" || fail "escapes: the message lacks the written-out name ($(cat -v "$work/add.log"))"
if grep -q $'\e' "$work/add.log"; then fail "escapes: a raw escape character reached standard error"; fi

# An earlier version's lessons in the checkout's build/ come over once, to $XDG_DATA_HOME.
mkdir -p "$work/checkout/build/Data"
cp "$prog/QV_01.db" "$work/checkout/build/QV_01.db"
cp "$prog/Data/mine01".* "$work/checkout/build/Data/"
road "$work/home2" XDG_DATA_HOME="$work/data" || fail "earlier lessons: exit code $? ($(cat "$work/road.log"))"
moved="$work/data/lindquest"
[ "$(sql "$moved/QV_01.db" "SELECT count(*) FROM answcn WHERE glansn = 'kept answer';")" = 1 ] ||
  fail "earlier lessons: the database was not copied to $moved"
[ -f "$moved/Data/mine01.mp3" ] && [ -f "$moved/Data/demo01.mp3" ] || fail "earlier lessons: the modules were not copied"
[ -f "$work/checkout/build/QV_01.db" ] || fail "earlier lessons: the original was removed"
grep -q "were copied to $moved" "$work/road.log" || fail "earlier lessons: nothing said about the copy"

finish "install road"
