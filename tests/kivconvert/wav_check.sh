#!/usr/bin/env bash
# Checks with native tools the Broadcast Wave files kivconvert_win_test converted under Wine
# and listed in kivconvert_wav_check.txt (path from the test's working folder, then frames
# and sample rate, each "-" when any will do): exiftool -validate finds nothing to report and
# libsndfile reads the file without a remark, with the frames and rate given.
#   tests/kivconvert/wav_check.sh <working folder of kivconvert_win_test>
# Exits 77 (skipped) when the Windows test wrote no list.
set -u
dir=$1
list="$dir/kivconvert_wav_check.txt"
if [ ! -s "$list" ]; then
  echo "wav_check: no files from kivconvert_win_test"
  exit 77
fi
failures=0
while read -r path frames rate; do
  rate=${rate%$'\r'}  # the list was written on Windows
  wav="$dir/$path"
  report=$(exiftool -validate -warning -error -a "$wav" 2>&1)
  if [ "$report" != "Validate                        : OK" ]; then
    echo "FAIL $path: exiftool: $report"
    failures=$((failures + 1))
  fi
  info=$(sndfile-info "$wav" 2>&1)
  if { [ "$frames" != "-" ] && ! grep -q "^Frames      : $frames\$" <<<"$info"; } ||
     { [ "$rate" != "-" ] && ! grep -q "^Sample Rate : $rate\$" <<<"$info"; } ||
     grep -q "should be" <<<"$info" || ! grep -q "^Frames      : [1-9]" <<<"$info"; then
    echo "FAIL $path: sndfile-info: $info"
    failures=$((failures + 1))
  fi
  echo "checked $path"
done <"$list"
[ "$failures" -eq 0 ]
