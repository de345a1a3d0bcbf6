#!/bin/sh
# End-to-end run of the editing screen under an X server, as a person uses it: xdotool
# opens the menus, answers the real GTK dialogs (focus, ctrl+L, type the path, Return),
# presses D and S; ImageMagick takes the screenshots and compares regions; the saved
# scene and glTF file are compared with the batch tool's. Finally EXIT "Really" must end it with 1.
# usage: e2e_editing_screen.sh PARLIMO PARLIMO_CLI DATA_SAMPLE OUTDIR
#        (run under scripts/with-xvfb). DATA_SAMPLE is data/sample: the head, its poses and
#        the take.
set -u
parlimo=$1 cli=$2 sample=$3 out=$4
scene=$sample/take1.scene
fail=0
say() { echo "e2e: $*"; }
bad() { echo "e2e: FAIL: $*"; fail=1; }
for tool in xdotool import convert cmp; do
    command -v $tool > /dev/null || { echo "e2e: FAIL: $tool is needed"; exit 1; }
done
for f in head.obj poses/head.0001.obj take1.scene; do
    [ -f "$sample/$f" ] || { echo "e2e: FAIL: $sample/$f is missing"; exit 1; }
done
rm -rf "$out"
mkdir -p "$out/work"

# The window is 800 x 600 at the screen's top left; a virtual point (vx, vy) of the
# mouse mapping (1304 x 1020, y up) is the pixel (vx * 800 / 1304, 600 - vy * 600 / 1020).
px() { echo $(( ($1 * 800 + 1303) / 1304 )); }
py() { echo $(( 600 - ($1 * 600) / 1020 )); }
shoot() { import -window root -depth 8 "$out/$1.png"; }
# Unique colours in a box of a screenshot: an empty view has two or three.
colours() { convert "$1" -crop "$2" +repage -format %k info:; }
same_region() { [ "$(convert "$1" -crop "$3" +repage rgb:- | md5sum)" = "$(convert "$2" -crop "$3" +repage rgb:- | md5sum)" ]; }
view_box=380x380+70+50         # inside the 3D view (pixels)
timeline_box=770x14+8+579      # the frame strip with its cursor

# Every wait below is for something to happen (a window shown or gone, the screen
# settled or changed), looked at every 0.1 to 0.3 s, with a limit of a minute or more
# that only a hung editor reaches: a loaded machine or a sanitizer build is slow.
wait_window() {   # name [seconds] -> window id
    for i in $(seq 1 $((${2:-120} * 10))); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}
wait_gone() {   # name [seconds]
    for i in $(seq 1 $((${2:-120} * 10))); do
        xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
# Waits until the editor has finished what it was doing: two screenshots alike.
settle() {
    for i in $(seq 1 200); do
        import -window root -depth 8 "$out/settle-a.png"
        sleep 0.3
        import -window root -depth 8 "$out/settle-b.png"
        cmp -s "$out/settle-a.png" "$out/settle-b.png" && { rm -f "$out"/settle-*.png; return 0; }
    done
    bad "the screen did not settle"
}
# Press on menu k's title, move to item i, release.
# The window system queues the press, the move and the release in order; the editor
# takes them one by one however busy it is.
choose() {
    t=$((250 + 28 * $1))
    xdotool mousemove --window "$win" "$(px 45)" "$(py $((t + 13)))" mousedown 1 \
        mousemove --window "$win" "$(px 250)" "$(py $((t + 14 - 20 * $2)))" mouseup 1
}
# The picture of one window (the dialog), and waits on it: until two pictures in a row
# are alike, or until it no longer looks like a picture taken before.
shoot_window() { import -window "$1" -depth 8 "$2" 2> /dev/null; }
window_settled() {   # window picture-file
    shoot_window "$1" "$2"
    for i in $(seq 1 200); do
        sleep 0.1
        shoot_window "$1" "$out/window-now.png"
        cmp -s "$2" "$out/window-now.png" && return 0
        mv "$out/window-now.png" "$2"
    done
    return 1
}
window_changed() {   # window picture-file seconds
    for i in $(seq 1 $(($3 * 10))); do
        shoot_window "$1" "$out/window-now.png"
        cmp -s "$2" "$out/window-now.png" || return 0
        sleep 0.1
    done
    return 1
}
# Answer the dialog titled $1 with the path $2, as a person types it: once the dialog has
# settled, Ctrl+L, and once its location field shows, the path; Return once the field has
# finished completing it. A dialog that
# has not taken the keys (GTK still starting) is given them again, as a person would
# retry; the dialog has minutes in all to close.
answer() {
    d=$(wait_window "$1") || { bad "no dialog \"$1\""; return 1; }
    xdotool windowfocus --sync "$d" 2> /dev/null
    window_settled "$d" "$out/dialog.png"
    shoot "$3"
    for attempt in 1 2 3 4 5 6; do
        xdotool windowfocus --sync "$d" 2> /dev/null
        window_settled "$d" "$out/dialog.png"
        xdotool key ctrl+l
        window_changed "$d" "$out/dialog.png" 10
        window_settled "$d" "$out/dialog.png"
        xdotool key ctrl+a
        xdotool type --delay 20 "$2"
        # The location field completes what was typed as it goes: Return once it is done.
        window_settled "$d" "$out/dialog.png"
        shoot "$3-typed-$attempt"
        xdotool key Return
        if wait_gone "$1" 20; then
            [ $attempt -gt 1 ] && say "the dialog \"$1\" took the path at attempt $attempt"
            rm -f "$out/dialog.png" "$out/window-now.png"
            settle
            xdotool windowfocus --sync "$win" 2> /dev/null
            return 0
        fi
    done
    bad "the dialog \"$1\" did not close"
}

cd "$out/work"
"$parlimo" > "$out/parlimo.log" 2>&1 & pid=$!
win=$(wait_window "PARLIMO 1.206") || { bad "no editor window"; kill $pid; exit 1; }
xdotool windowfocus --sync "$win"
settle
shoot 01-start
[ "$(colours $out/01-start.png $view_box)" -le 3 ] || bad "the view is not empty at start"

# GET "Model": the head appears in the view.
choose 3 0
answer "Open Model File" "$sample/head.obj" 02-model-dialog
shoot 03-head
n=$(colours $out/03-head.png $view_box)
say "colours in the view with the head: $n"
[ "$n" -gt 20 ] || bad "no head in the view after GET Model"

# GET "Poses" and GET "Scene".
choose 3 1
answer "Open Pose Files" "$sample/poses/head.0001.obj" 04-poses-dialog
shoot 05-poses
choose 3 3
answer "Open Scene File" "$scene" 06-scene-dialog
shoot 07-scene

# D plays: the cursor moves and the face changes; S stops.
# A loaded machine draws fewer frames a second: wait (up to a minute) for both to change.
shoot 08-playing
xdotool key d
moved=0
for i in $(seq 1 120); do
    sleep 0.5
    shoot 09-playing-later
    if ! same_region $out/08-playing.png $out/09-playing-later.png $timeline_box &&
       ! same_region $out/08-playing.png $out/09-playing-later.png $view_box; then
        moved=1
        break
    fi
done
[ $moved -eq 1 ] || bad "the cursor and the face did not both change while playing"
xdotool key s
settle
shoot 10-stopped
# Stopped means nothing moves for the next twenty frame periods: watched, not waited for.
sleep 0.6
shoot 11-stopped-later
same_region $out/10-stopped.png $out/11-stopped-later.png $timeline_box || bad "S did not stop the playback"

# PUT "Scene" through the real save dialog, compared with the batch tool's file.
choose 2 2
answer "Save Scene Files" "$out/saved.scene" 12-save-dialog
shoot 13-final
[ -f "$out/saved.scene" ] || bad "PUT Scene wrote no file"
"$cli" scene --scene "$scene" --out "$out/batch.scene" 2> /dev/null || bad "the batch tool failed"
# The editor names the model and pose files it loaded; the batch tool's scene command
# keeps the names the scene was read with.
grep -v '^targetname \|^modelname ' "$out/saved.scene" > "$out/saved.rest"
grep -v '^targetname \|^modelname ' "$out/batch.scene" > "$out/batch.rest"
cmp -s "$out/saved.rest" "$out/batch.rest" || bad "the saved scene differs from the batch tool's"
grep -qx "targetname $sample/poses/head.0001.obj" "$out/saved.scene" || bad "the saved scene does not name the pose files"
grep -qx "modelname $sample/head.obj" "$out/saved.scene" || bad "the saved scene does not name the model"
[ "$(grep -c '^targetname ' "$out/batch.scene")" = 1 ] || bad "the batch tool's scene has no targetname line"
named=$(grep '^modelname ' "$scene" || echo 'modelname ')
[ "$(grep '^modelname ' "$out/batch.scene")" = "$named" ] || bad "the batch tool's scene lost the model name"

# PUT "glTF scene" through its own save dialog, compared with the batch tool's file.
choose 2 4
answer "Save glTF Files" "$out/saved.glb" 14-gltf-dialog
[ -f "$out/saved.glb" ] || bad "PUT glTF scene wrote no file"
"$cli" gltf --model "$sample/head.obj" --poses "$sample/poses/head.0001.obj" --scene "$scene" \
    --out "$out/batch.glb" 2> /dev/null || bad "the batch tool's gltf failed"
cmp -s "$out/saved.glb" "$out/batch.glb" || bad "the saved glTF file differs from the batch tool's"

# EXIT "Really" ends the program at once with exit code 1.
choose 0 0
for i in $(seq 1 600); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
if kill -0 $pid 2> /dev/null; then
    bad "EXIT Really did not end the program"
    kill $pid
fi
wait $pid; rc=$?
[ $rc -eq 1 ] || bad "EXIT Really ended with $rc, not 1"

[ $fail -eq 0 ] && say "all checks passed; screenshots in $out"
exit $fail
