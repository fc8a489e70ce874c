#!/usr/bin/env bash
# make-module.sh: a list that code page 1251 cannot hold stops the run before any file is made,
# naming the line and the character; a good list gives the module's files; text and names are
# never taken for options.
set -uo pipefail
tool="$1"
. "$(dirname "$0")/ScriptTest.sh"
needs espeak-ng sox lame

# name | list contents (printf format) | expected message part
cases=(
  "accent|Hello there.\tПривет.\n# a comment may say café\nI like café au lait.\tЯ люблю кофе.\n|line 3: 'é' (U+00E9)"
  "translation|Good.\tХорошо ™ café\n|line 1: 'é' (U+00E9)"
  "emoji|Smile 😀 now.\tУлыбка.\n|line 1: '😀' (U+1F600)"
  "not-utf8|Fine.\tХорошо.\nBad \377 byte.\tПлохо.\n|line 2: byte 5 is not UTF-8"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name contents expected <<< "$c"
  printf "$contents" > "$work/$name.tsv"
  out="$work/out-$name"
  mkdir -p "$out"
  msg="$("$tool" "$work/$name.tsv" "$out" m 2>&1)"
  rc=$?
  [ $rc -eq 1 ] || fail "$name: exit code $rc, expected 1"
  case "$msg" in *"$expected"*) ;; *) fail "$name: message '$msg' lacks '$expected'" ;; esac
  [ -z "$(ls -A "$out")" ] || fail "$name: files were left behind: $(ls "$out")"
done

# A list that can be written: the text files are code page 1251, and all four files are there.
printf 'I like tea.\tЯ люблю чай.\n' > "$work/good.tsv"
if "$tool" "$work/good.tsv" "$work/good" m >/dev/null 2>"$work/err"; then
  for ext in txt txr mp3 pos; do [ -s "$work/good/m.$ext" ] || fail "good: m.$ext missing"; done
  [ "$(iconv -f CP1251 -t UTF-8 "$work/good/m.txr")" = $'Я люблю чай.\r' ] || fail "good: m.txr is not the translation in 1251"
else
  fail "good: $(cat "$work/err")"
fi

# Sentences and folder names that begin with "-" are text and names, never options of the programs
# the script runs: a line "-w PATH" once made espeak-ng write over PATH.
printf 'keep\n' > "$work/victim"
printf '%s\t%s\n' "-Yes, he said." "-Да, сказал он." "-w$work/victim" "Файл." "--help" "Справка." > "$work/dashes.tsv"
if (cd "$work" && "$tool" dashes.tsv -out m >/dev/null 2>"$work/err"); then
  [ "$(iconv -f CP1251 -t UTF-8 "$work/-out/m.txt")" = $'-Yes, he said.\r\n-w'"$work"$'/victim\r\n--help\r' ] ||
    fail "dashes: m.txt is not the three sentences as written"
  for ext in txr mp3 pos; do [ -s "$work/-out/m.$ext" ] || fail "dashes: m.$ext missing"; done
else
  fail "dashes: $(cat "$work/err")"
fi
[ "$(cat "$work/victim")" = keep ] || fail "dashes: a sentence wrote over $work/victim"
# A picture name is a drawing's name, never an option of the picture tool or of Qt.
printf '@pictures sun -platform xcb\nI like tea.\tЯ люблю чай.\t0\n' > "$work/pictures.tsv"
mkdir -p "$work/pictures"
msg="$("$tool" "$work/pictures.tsv" "$work/pictures" m 2>&1)"
rc=$?
[ $rc -eq 1 ] || fail "pictures: exit code $rc, expected 1 ($msg)"
case "$msg" in *"no drawing called -platform"*) ;; *) fail "pictures: message '$msg' lacks the refused name" ;; esac
[ -z "$(ls -A "$work/pictures")" ] || fail "pictures: files were left behind: $(ls "$work/pictures")"
# The module's name is a file name: a path would write outside the folder.
msg="$("$tool" "$work/good.tsv" "$work/named" ../escaped 2>&1)"
rc=$?
[ $rc -eq 2 ] || fail "name: exit code $rc, expected 2 ($msg)"
[ ! -e "$work/escaped.txt" ] || fail "name: a file was written beside the folder"

finish make-module
