#!/bin/sh
# End-to-end run under an X server of what an animator must not lose, through the real
# GTK dialogs and questions: the nose sculpted into the neutral and carried into the
# poses, ctrl+Z, Right, Left, ctrl+shift+Z shows the long nose again and stabilize poses
# then leaves the poses that do not move the nose as they were; PUT "Scene" and PUT
# "Poses" onto existing files ask before replacing them; GET "Model" of a head with
# another vertex count and EXIT "Really" ask before unsaved changes go, the window
# title shows them.
# usage: e2e_work_kept.sh PARLIMO DATA_SAMPLE OUTDIR  (under scripts/with-xvfb)
set -u
parlimo=$1 sample=$2 out=$3
fail=0
name=e2e-work-kept
. "$(dirname "$0")/e2e_lib.sh"
need_tools xdotool import convert cmp md5sum
need_files "$sample" head.obj poses/head.0001.obj
rm -rf "$out"
mkdir -p "$out/work" "$out/saved1" "$out/saved2"

view_box=400x405+61+42         # the 3D view (pixels)
click() {
    xdotool mousemove --window "$win" "$(px $1)" "$(py $2)" mousedown 1
    sleep 0.1
    xdotool mouseup 1
    settle
}
key() { xdotool key --window "$win" "$1"; settle; }
title() { xdotool getwindowname "$win"; }

# Types the path into the save dialog titled $1 and presses Return; the question titled
# "Replace Files" (or the dialog gone, when nothing is replaced) follows.
type_path() {
    d=$(wait_window "$1") || { bad "no dialog \"$1\""; return 1; }
    type_location "$d" "$2"
}
# The question window titled $1 answered with the key $2 (Escape: Cancel, alt+r:
# Replace, alt+o: Open, alt+q: Quit); $3 names its screenshot.
answer_question() {
    q=$(wait_window "$1" 60) || { bad "no question \"$1\""; return 1; }
    xdotool windowfocus --sync "$q" 2> /dev/null
    window_settled "$q" "$out/question.png"
    shoot "$3"
    xdotool key "$2"
    wait_gone "$1" 60 || bad "the question \"$1\" did not close"
}
# The dialog titled $1 cancelled with Escape.
cancel_dialog() {
    d=$(wait_window "$1") || { bad "no dialog \"$1\""; return 1; }
    xdotool windowfocus --sync "$d" 2> /dev/null
    xdotool key Escape
    wait_gone "$1" 60 || bad "the dialog \"$1\" did not close"
    settle
    xdotool windowfocus --sync "$win" 2> /dev/null
}

cd "$out/work"
start_editor parlimo
choose 3 0
answer "Open Model File" "$sample/head.obj" 00-model-dialog
choose 3 1
answer "Open Pose Files" "$sample/poses/head.0001.obj" 00-poses-dialog
[ "$(title)" = "$PARLIMO_WINDOW_TITLE" ] || bad "the title after loading is \"$(title)\""

# Edit Neutral; both buttons on the nose's tip (virtual 424, 607), the circle dragged
# out to 40 units; Translate to the side with the right button.
choose 5 0
settle
xdotool mousemove --window "$win" "$(px 424)" "$(py 607)" mousedown 1
sleep 0.1
xdotool mousedown 3
sleep 0.1
xdotool mousemove --window "$win" "$(px 444)" "$(py 607)"
sleep 0.1
xdotool mousemove --window "$win" "$(px 464)" "$(py 607)"
sleep 0.2
xdotool mouseup 1
sleep 0.1
xdotool mouseup 3
settle
xdotool mousemove --window "$win" "$(px 400)" "$(py 600)" mousedown 3
sleep 0.1
for f in 1 2 3 4; do
    xdotool mousemove --window "$win" "$(px $((400 + 15 * f)))" "$(py 600)"
    sleep 0.1
done
xdotool mouseup 3
settle
shoot 01-long-nose
choose 5 2   # Deform Poses
settle
shoot 02-deformed
same_region $out/01-long-nose.png $out/02-deformed.png $view_box || bad "Deform Poses changed the view"
case "$(title)" in *"*model"*"*poses"*) ;; *) bad "the title after Deform Poses is \"$(title)\"" ;; esac
key ctrl+z
shoot 03-undone
same_region $out/02-deformed.png $out/03-undone.png $view_box && bad "the view after ctrl+Z still shows the long nose"
key Right
key Left
key ctrl+shift+z
shoot 04-redone
same_region $out/02-deformed.png $out/04-redone.png $view_box || bad "the view after ctrl+shift+Z does not show the long nose"

# The redone poses, and the poses after stabilize poses: those that do not move the
# nose are as they were.
choose 2 1
type_path "Save Pose Model Files" "$out/saved1/pose.obj"
wait_gone "Save Pose Model Files" 60 || bad "PUT Poses onto a new name did not close its dialog"
settle
title_saved() { case "$(title)" in *"*poses"*) return 1 ;; esac; }
wait_until 60 test -f "$out/saved1/pose.0050.obj" || bad "PUT Poses wrote no files"
wait_until 60 title_saved || bad "the title after PUT Poses still shows the poses unsaved: \"$(title)\""
choose 5 5   # stabilize poses
settle
shoot 05-stabilised
choose 2 1
type_path "Save Pose Model Files" "$out/saved2/pose.obj"
wait_gone "Save Pose Model Files" 60
settle
wait_until 60 test -f "$out/saved2/pose.0050.obj" || bad "PUT Poses after stabilize poses wrote no files"
wait_until 60 title_saved || bad "the title after the second PUT Poses is \"$(title)\""
same=0
for k in $(seq 1 50); do
    f=$(printf '%04d' $k)
    cmp -s "$out/saved1/pose.$f.obj" "$out/saved2/pose.$f.obj" && same=$((same + 1))
done
say "poses stabilize poses left as they were: $same of 50"
[ $same -ge 10 ] || bad "stabilize poses moved $((50 - same)) of 50 poses"

# PUT "Poses" onto the fifty files written first: Cancel at the question, then Escape,
# leaves them; Replace writes them.
before=$(cat "$out"/saved1/pose.*.obj | md5sum)
choose 2 1
type_path "Save Pose Model Files" "$out/saved1/pose.obj"
answer_question "Replace Files" Escape 06-replace-poses
cancel_dialog "Save Pose Model Files"
[ "$(cat "$out"/saved1/pose.*.obj | md5sum)" = "$before" ] || bad "PUT Poses replaced the files after Cancel"
choose 2 1
type_path "Save Pose Model Files" "$out/saved1/pose.obj"
answer_question "Replace Files" alt+r 07-replace-poses-yes
wait_gone "Save Pose Model Files" 60 || bad "the dialog did not close after Replace"
settle
replaced() { [ "$(cat "$out"/saved1/pose.*.obj | md5sum)" != "$before" ]; }
wait_until 60 replaced || bad "PUT Poses did not replace the files after Replace"

# PUT "Scene" onto an existing file.
echo "a file of someone's" > "$out/saved1/take.scene"
choose 2 2
type_path "Save Scene Files" "$out/saved1/take.scene"
answer_question "Replace Files" Escape 08-replace-scene
cancel_dialog "Save Scene Files"
[ "$(cat "$out/saved1/take.scene")" = "a file of someone's" ] || bad "PUT Scene replaced the file after Cancel"

# GET "Model" of a head with another vertex count, the poses changed since they were
# saved (stabilize poses was undone): Cancel keeps the head.
key ctrl+z
case "$(title)" in *"*poses"*) ;; *) bad "the title after ctrl+Z is \"$(title)\"" ;; esac
cat > "$out/work/box.obj" << 'EOF'
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
f 1 2 3 4
EOF
shoot 09-before-get-model
choose 3 0
answer "Open Model File" "$out/work/box.obj" 10-box-dialog
answer_question "Unsaved Changes" Escape 11-unsaved-question
settle
shoot 12-kept
same_region $out/09-before-get-model.png $out/12-kept.png $view_box || bad "Cancel did not keep the head"
case "$(title)" in *"*poses"*) ;; *) bad "the title after Cancel is \"$(title)\"" ;; esac

# EXIT "Really": Cancel keeps the editor; Quit ends it.
choose 0 0
answer_question "Unsaved Changes" Escape 13-quit-question
sleep 1
kill -0 $pid 2> /dev/null || bad "EXIT Really quit after Cancel"
choose 0 0
answer_question "Unsaved Changes" alt+q 14-quit-yes
for i in $(seq 1 600); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
if kill -0 $pid 2> /dev/null; then
    bad "EXIT Really did not end the program after Quit"
    kill $pid
fi
wait $pid 2> /dev/null
rm -f "$out/dialog.png" "$out/question.png" "$out/window-now.png"
[ $fail -eq 0 ] && say "all checks passed; screenshots in $out"
exit $fail
