#!/bin/sh
# End-to-end run of the editor against hostile files, under X with the real GTK dialogs:
# FIFOs named on the command line do not hold up the start, files given without an
# option open as what they are, and a save past the file-size limit (SIGXFSZ at its
# default action, as a shell leaves it) fails with the editor still running, the old
# file intact and no temporary file left. Screenshots stay in OUTDIR to be looked at.
# usage: e2e_hostile_files.sh PARLIMO DATA_SAMPLE OUTDIR  (under scripts/with-xvfb)
set -u
parlimo=$1 data=$2 out=$3
name=e2e-hostile-files
fail=0
. "$(dirname "$0")/e2e_lib.sh"
need_tools xdotool import convert cmp md5sum prlimit mkfifo
need_files "$data" head.obj poses/head.0001.obj line1.wav take1.scene
rm -rf "$out"
mkdir -p "$out/sample/poses"
cp "$data/head.obj" "$data/line1.wav" "$data/take1.scene" "$out/sample/"
cp "$data"/poses/head.*.obj "$out/sample/poses/"
sample=$out/sample
cd "$sample"

# FIFOs as the dialogue and the scene: each is named, and the window comes at once.
mkfifo "$out/line.wav" "$out/take.scene"
"$parlimo" --audio "$out/line.wav" --scene "$out/take.scene" > "$out/fifo.log" 2>&1 & pid=$!
win=$(wait_window "$PARLIMO_WINDOW_TITLE" 60) || bad "the editor did not start with FIFOs given"
settle
shoot 01-fifos
for f in line.wav take.scene; do
    grep -q "parlimo: $out/$f is not a regular file (a FIFO)" "$out/fifo.log" || bad "$f was not refused as a FIFO"
done
stop_editor

# A sound file, a model and a scene given without options: the scene opens with the
# model, and the range is the sound's (PUT "Scene" writes both).
"$parlimo" line1.wav head.obj take1.scene > "$out/kinds.log" 2>&1 & pid=$!
win=$(wait_window "$PARLIMO_WINDOW_TITLE") || { bad "no editor window"; kill $pid; exit 1; }
xdotool windowfocus --sync "$win"
settle
shoot 02-kinds
choose 2 2
answer "Save Scene Files" "$out/kinds.scene" 03-save-dialog
grep -q "^range 1 252$" "$out/kinds.scene" || bad "the scene saved has not the sound's range: $(grep '^range' "$out/kinds.scene")"
# The model lies below the scene's folder: the scene names it from there.
grep -qx "modelname sample/head.obj" "$out/kinds.scene" || bad "the scene saved names no model sample/head.obj: $(grep '^modelname' "$out/kinds.scene")"
stop_editor

# PUT "Scene" over an older file under a file-size limit of 8 kB (the take is 26 kB).
echo "the old take" > "$out/old.scene"
prlimit --fsize=8192 "$parlimo" take1.scene > "$out/fsize.log" 2>&1 & pid=$!
win=$(wait_window "$PARLIMO_WINDOW_TITLE") || { bad "no editor window"; kill $pid; exit 1; }
xdotool windowfocus --sync "$win"
settle
choose 2 2
answer "Save Scene Files" "$out/old.scene" 04-save-dialog
shoot 05-too-large
kill -0 $pid 2> /dev/null || bad "the editor died at the write past the file-size limit"
[ "$(cat "$out/old.scene")" = "the old take" ] || bad "the old file was changed"
ls "$out" | grep -q partial && bad "a temporary file was left: $(ls "$out" | grep partial)"
stop_editor

[ $fail -eq 0 ] && say "ok"
exit $fail
