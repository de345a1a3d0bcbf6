#!/bin/sh
# End-to-end run of the editor under an X server, driven from outside as a person would:
# xdotool moves, presses, drags and types; ImageMagick takes and reads screenshots.
# usage: e2e_parlimo.sh PARLIMO PARLIMO_SHOT MODEL.obj OUTDIR   (run under scripts/with-xvfb)
set -u
: "${PARLIMO_WINDOW_TITLE:?the test's environment names the window title}"
parlimo=$1 shot=$2 model=$3 out=$4
mkdir -p "$out"
fail=0
say() { echo "e2e: $*"; }
bad() { echo "e2e: FAIL: $*"; fail=1; }

# Colour of one screen pixel as "r,g,b".
pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*,[0-9]*,[0-9]*\).*/\1/p'
}
# Pixels of one colour inside a box.
count() {
    convert "$1" -crop "$3x$4+$5+$6" +repage -depth 8 txt:- | grep -c ": *($2)"
}
shoot() { import -window root -depth 8 "$out/$1.png"; }
# Every wait below is for something to happen on the screen, looked at every 0.2 s, with
# a generous limit (about 60 s) that only a hung editor reaches: a loaded machine may take
# seconds for a full redraw, which renders all fifty pose pictures.
# Shoots until two shots in a row are the same.
shoot_settled() {
    shoot "$1"
    for i in $(seq 1 300); do
        sleep 0.2
        mv "$out/$1.png" "$out/$1.prev.png"
        shoot "$1"
        cmp -s "$out/$1.png" "$out/$1.prev.png" && break
    done
    rm -f "$out/$1.prev.png"
}
# Shoots until the pixel (x, y) is no longer the colour $3, then until the screen settles.
shoot_when_changed() {
    for i in $(seq 1 300); do
        shoot "$1"
        [ "$(pixel "$out/$1.png" "$2" "$3")" != "$4" ] && break
        sleep 0.2
    done
    shoot_settled "$1"
}
window_of() {
    for i in $(seq 1 300); do
        w=$(xdotool search --onlyvisible --name "$PARLIMO_WINDOW_TITLE" 2>/dev/null | head -1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}

# 1. The program itself: its window, a key, a drag, and closing it.
"$parlimo" & pid=$!
win=$(window_of) || { bad "no window titled $PARLIMO_WINDOW_TITLE"; kill $pid; exit 1; }
geom=$(xdotool getwindowgeometry "$win")
echo "$geom" | grep -q "Geometry: 800x600" || bad "window is not 800x600: $geom"
echo "$geom" | grep -q "Position: 0,0" || bad "window is not at 0,0: $geom"
xdotool windowfocus --sync "$win"
shoot_settled start
# The whole screen is composed at the first paint: the empty view box sits at pixels
# x 58..461, y 41..452 from the top, in its own grey.
[ "$(pixel $out/start.png 260 250)" = "100,100,102" ] || bad "no view box after the first paint: $(pixel $out/start.png 260 250)"
[ "$(pixel $out/start.png 30 250)" != "0,0,0" ] || bad "nothing painted left of the view"
xdotool key m
shoot_settled after-m
[ "$(pixel $out/after-m.png 260 250)" = "100,100,102" ] || bad "M did not draw the (empty) view: $(pixel $out/after-m.png 260 250)"
xdotool mousemove 260 250 mousedown 1 mousemove 300 260 mousemove 340 270 mouseup 1
shoot_settled after-drag
kill -0 $pid 2>/dev/null || bad "the editor died while dragging"
kill -TERM $pid
wait $pid; rc=$?
[ $rc -eq 0 ] || bad "closing the window ended with $rc, not 0"

# 2. The same editor with a model: wireframe, shaded with M, rotated by dragging.
"$shot" "$model" & pid=$!
win=$(window_of) || { bad "no window for the model run"; kill $pid; exit 1; }
xdotool windowfocus --sync "$win"
# The model loaded, shaded, once the first paint is done.
shoot_when_changed model-plain 260 246 100,100,102
plain=$(pixel $out/model-plain.png 260 246)
say "plain centre $plain"
[ "$plain" != "100,100,102" ] || bad "no model in the view after loading"
# A full redraw leaves the view shaded (the pose panel's pictures are), so M first
# switches to the wireframe, then back to shaded, then to the wireframe for the drag.
xdotool key m
shoot_when_changed model-wire 260 246 "$plain"
wire=$(count $out/model-wire.png 220,220,220 404 412 58 41)
wirecentre=$(pixel $out/model-wire.png 260 246)
say "wireframe pixels: $wire"
[ "$wire" -gt 2000 ] || bad "no wireframe of the model: $wire line pixels"
xdotool key m
shoot_when_changed model-shaded 260 246 "$wirecentre"
centre=$(pixel $out/model-shaded.png 260 246)
say "shaded centre $centre"
[ "$centre" != "100,100,102" ] || bad "nothing shaded at the view's centre"
[ "$centre" != "$wirecentre" ] || bad "M did not switch to the shaded main view"
xdotool key m
shoot_when_changed model-wire 260 246 "$centre"
[ "$(pixel $out/model-wire.png 260 246)" != "$centre" ] || bad "M did not switch back to wireframe"
xdotool mousemove 200 250 mousedown 1 mousemove 240 250 mousemove 280 250 mousemove 320 250
shoot_settled model-rotating
xdotool mouseup 1
shoot_settled model-rotated-wire
turned=$(count $out/model-rotated-wire.png 220,220,220 404 412 58 41)
say "wireframe pixels after turning: $turned"
if cmp -s "$out/model-wire.png" "$out/model-rotated-wire.png"; then bad "dragging did not turn the model"; fi
xdotool key m
shoot_settled model-rotated-shaded
kill -TERM $pid
wait $pid; rc=$?
[ $rc -eq 0 ] || bad "the model run ended with $rc"
[ $fail -eq 0 ] && say "all checks passed; screenshots in $out"
exit $fail
