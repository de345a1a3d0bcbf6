#!/bin/sh
# The editor must refuse to start without a display, say so, and fail; never fall back
# to an invisible window.
# usage: no_display.sh PARLIMO
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$1" 2>&1); rc=$?
echo "$out"
[ $rc -ne 0 ] || { echo "FAIL: exit code 0 without a display"; exit 1; }
echo "$out" | grep -q "no display found" || { echo "FAIL: no plain message"; exit 1; }
echo "refused with exit code $rc"
