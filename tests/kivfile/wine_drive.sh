#!/usr/bin/env bash
# Points drive X's raw device of the test Wine prefix at the image file the Windows tests
# write: wine_drive.sh <letter> <image path>.
set -eu
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set"; exit 1; }
mkdir -p "$WINEPREFIX/dosdevices"
touch "$2"
ln -sfn "$2" "$WINEPREFIX/dosdevices/$1::"
