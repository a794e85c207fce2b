#!/usr/bin/env bash
# Checks with native tools the MP3 files that lame_win_test wrote under Wine and listed in
# lame_win_check.txt: each decodes (mpg123) to its tone at its rate and channel count with
# every input sample, mp3val finds nothing to report, and id3v2 reads its title back.
#   tests/lame_win_check.sh <working folder of lame_win_test>
# Exits 77 (skipped) when the Windows test wrote nothing (lame_enc.dll was not built).
set -u
dir=$1
list="$dir/lame_win_check.txt"
if [ ! -f "$list" ]; then
  echo "lame_win_check: no files from lame_win_test (lame_enc.dll not built?)"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

while read -r name rate channels f1 f2 frames title; do
  mp3="$dir/$name"
  wav="$tmp/$name.wav"
  if ! mpg123 -q -w "$wav" "$mp3" >"$tmp/mpg123.log" 2>&1; then
    fail "$name: mpg123: $(cat "$tmp/mpg123.log")"
    continue
  fi
  [ "$(soxi -r "$wav")" = "$rate" ] || fail "$name: $(soxi -r "$wav") Hz, expected $rate"
  [ "$(soxi -c "$wav")" = "$channels" ] || fail "$name: $(soxi -c "$wav") channels, expected $channels"
  [ "$(soxi -s "$wav")" -ge "$frames" ] || fail "$name: $(soxi -s "$wav") samples, fewer than $frames"
  for ch in $(seq 1 "$channels"); do
    want=$f1
    [ "$ch" -eq 2 ] && want=$f2
    # Leave out the encoder's delay at the start and the padding at the end.
    got=$(sox "$wav" -n trim 0.2 -0.2 remix "$ch" stat 2>&1 | awk '/Rough/ {print $3}')
    awk -v g="$got" -v w="$want" 'BEGIN { d = g - w; if (d < 0) d = -d; exit !(g != "" && d <= w * 0.01) }' ||
      fail "$name channel $ch: ${got:-no} Hz, expected $want"
  done
  report=$(mp3val "$mp3" 2>&1)
  if echo "$report" | grep -qE "WARNING|PROBLEM"; then
    fail "$name: mp3val: $report"
  fi
  id3v2 -l "$mp3" | grep -qF "$title" || fail "$name: id3v2 does not read the title \"$title\""
  echo "checked $name"
done <"$list"
[ "$failures" -eq 0 ]
