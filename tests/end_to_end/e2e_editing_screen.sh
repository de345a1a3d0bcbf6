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
name=e2e
. "$(dirname "$0")/e2e_lib.sh"
need_tools xdotool import convert cmp
need_files "$sample" head.obj poses/head.0001.obj take1.scene
rm -rf "$out"
mkdir -p "$out/work"

# Unique colours in a box of a screenshot: an empty view has two or three.
colours() { convert "$1" -crop "$2" +repage -format %k info:; }
view_box=380x380+70+50         # inside the 3D view (pixels)
timeline_box=770x14+8+579      # the frame strip with its cursor

cd "$out/work"
"$parlimo" > "$out/parlimo.log" 2>&1 & pid=$!
win=$(wait_window "$PARLIMO_WINDOW_TITLE") || { bad "no editor window"; kill $pid; exit 1; }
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
# The take names its head beside it; a scene saved in another folder names it in full.
grep -qx "modelname head.obj" "$scene" || bad "the sample take does not name its head beside it"
[ "$(grep '^modelname ' "$out/batch.scene")" = "modelname $sample/head.obj" ] || bad "the batch tool's scene lost the model name"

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
