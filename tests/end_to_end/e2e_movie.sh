#!/bin/sh
# PUT "Preview movie" as a person uses it: the sample take with its line loaded from the
# command line, the real GTK dialog, the movie checked with ffprobe; then a second movie
# stopped with Esc, which must leave the file that was there. Screenshots stay in OUTDIR.
# usage: e2e_movie.sh PARLIMO DATA_SAMPLE OUTDIR   (run on an X server: scripts/with-xvfb)
set -u
parlimo=$1 sample=$2 out=$3
fail=0
name=e2e-movie
. "$(dirname "$0")/e2e_lib.sh"
need_tools xdotool import convert cmp ffprobe
need_files "$sample" head.obj poses/head.0001.obj take1.scene line1.wav
rm -rf "$out"
mkdir -p "$out/work"

# The dialog's answer as in e2e_lib.sh's answer, without waiting for the screen to
# settle afterwards (the movie is being made then).
answer_quickly() {
    d=$(wait_window "$1") || { bad "no dialog \"$1\""; return 1; }
    for attempt in 1 2 3 4 5 6; do
        type_location "$d" "$2"
        wait_gone_replacing "$1" 20 && return 0
    done
    bad "the dialog \"$1\" did not close"
    return 1
}
# The movie is written under a temporary name beside its file until it is done.
partial() { ls "$out/work" | grep -q 'partial'; }
wait_partial_gone() {
    for i in $(seq 1 1200); do partial || return 0; sleep 0.1; done
    bad "the movie was still being written after two minutes"
}
probe() { ffprobe -v error -show_entries "stream=$2" -of csv=p=0 "$1" | tr '\n' ' '; }

"$parlimo" --model "$sample/head.obj" --poses "$sample/poses/head.0001.obj" --scene "$sample/take1.scene" \
    --audio "$sample/line1.wav" > "$out/editor.log" 2>&1 & pid=$!
win=$(wait_window "$PARLIMO_WINDOW_TITLE") || { bad "no editor window"; kill $pid 2> /dev/null; exit 1; }
xdotool windowfocus --sync "$win"
settle
shoot loaded

# PUT (menu 2) "Preview movie" (item 5).
choose 2 5
answer "Save Movie Files" "$out/work/take1.mp4" dialog
wait_partial_gone
settle
shoot written
[ -f "$out/work/take1.mp4" ] || bad "PUT \"Preview movie\" wrote no file"
got=$(probe "$out/work/take1.mp4" codec_name,width,height,r_frame_rate,nb_frames)
# The sample take: frames 1-252 at 30 fps, its line as the sound, the window's view.
[ "$got" = "h264,1280,720,30/1,252 aac,0/0,182 " ] || bad "the movie's streams are \"$got\""
dur=$(probe "$out/work/take1.mp4" duration)
[ "$dur" = "8.400000 8.400000 " ] || bad "the movie's durations are \"$dur\" (252 frames at 30 fps: 8.4 s)"

# Esc held while the second movie is made: no movie, the file that was there kept.
echo "the previous movie" > "$out/work/stopped.mp4"
choose 2 5
answer_quickly "Save Movie Files" "$out/work/stopped.mp4"
xdotool keydown Escape
# Held until the movie has started and stopped: its temporary file seen and gone (a
# movie stopped at its first frame may come and go unseen within the ten seconds).
for i in $(seq 1 100); do partial && break; sleep 0.1; done
wait_partial_gone
xdotool keyup Escape
settle
shoot stopped
[ "$(cat "$out/work/stopped.mp4")" = "the previous movie" ] || bad "Esc did not keep the previous file"
ls "$out/work" | grep -q partial && bad "a stopped movie left $(ls "$out/work" | grep partial)"

stop_editor
[ $fail -eq 0 ] && say "ok"
exit $fail
