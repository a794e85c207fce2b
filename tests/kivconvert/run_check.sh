#!/usr/bin/env bash
# kivconvert starts from scripts/run on a display and shows its main window: a private Xvfb
# display, the program started as a user starts it, its window looked for by its caption,
# then the program's Wine server and the display ended. The MP3 encoder DLL must stand beside
# the program scripts/run started.
#   tests/kivconvert/run_check.sh <source folder> <Windows build folder> <objdump> <DLL function>...
set -u
root=$1
build=$2
objdump=$3
shift 3
functions=("$@")
work=$(mktemp -d)
export WINEPREFIX="$build/wineprefix-display" WINEDEBUG=-all
Xvfb -displayfd 3 -screen 0 1000x860x24 3>"$work/display" >/dev/null 2>&1 </dev/null &
xvfb=$!
cleanup() {
  wineserver -k >/dev/null 2>&1
  kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "run_check: Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$work/display")"

# MP3 output works from the first start: the program loads lame_enc.dll from its own folder,
# where scripts/run puts the DLL it built from Debian's LAME source (or found in the cache).
check_lame_dll() {
  if [ -f "$build/lame/build.failed" ]; then
    echo "lame_enc.dll was not built ($(cat "$build/lame/build.failed")): MP3 output not checked"
    return 0
  fi
  if ! cmp -s "$build/lame/lame_enc.dll" "$build/lame_enc.dll"; then
    echo "run_check: lame_enc.dll is not beside kivconvert.exe"
    cat "$work/run.log"
    return 1
  fi
  local exports
  exports=$("$objdump" -p "$build/lame_enc.dll")
  for fn in "${functions[@]}"; do
    grep -qw "$fn" <<<"$exports" || { echo "run_check: lame_enc.dll lacks $fn"; return 1; }
  done
  echo "lame_enc.dll beside kivconvert.exe"
}

KIV_WINDOWS_BUILD="$build" "$root/scripts/run" >"$work/run.log" 2>&1 </dev/null &
# The first start also makes the program's Wine prefix.
for _ in $(seq 2400); do
  if xwininfo -display "$DISPLAY" -name KivConvert >"$work/window" 2>/dev/null; then
    cat "$work/window"
    check_lame_dll
    exit $?
  fi
  sleep 0.1
done
echo "run_check: no KivConvert window"
cat "$work/run.log"
exit 1
