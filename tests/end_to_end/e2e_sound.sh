#!/bin/sh
# End-to-end run of the dialogue in the editor under X, as a person uses it: the sample
# through the real GTK dialogs, then play, step, scrub, record and a preview, heard
# through SDL's disk driver and measured with sox; screenshots kept for looking at.
# usage: e2e_sound.sh PARLIMO DATA_SAMPLE OUTDIR   (run on an X server: scripts/with-xvfb)
set -u
parlimo=$1 sample=$2 out=$3
fail=0
name=e2e-sound
. "$(dirname "$0")/e2e_lib.sh"
need_tools xdotool import convert cmp sox
need_files "$sample" head.obj poses/head.0001.obj take1.scene line1.wav
rm -rf "$out"
mkdir -p "$out/work"
heard=$out/heard.raw

colours() { convert "$1" -crop "$2" +repage -format %k info:; }
# Pixels of the waveform's colours (light and strong) in a box of a screenshot.
wave_pixels() {
    convert "$1" -crop "$2" +repage -fill "rgb(1,2,3)" -opaque "rgb(200,200,214)" -opaque "rgb(140,140,168)" \
        -fill black +opaque "rgb(1,2,3)" -fill white -opaque "rgb(1,2,3)" -format "%[fx:int(mean*w*h+0.5)]" info:
}
view_box=380x380+70+50
strip_box=780x60+4+456          # the phoneme strip (pixels)
preview_box=150x165+137+166     # inside the preview box (pixels)
timeline_box=770x14+8+579       # the timeline's track

# Bytes the disk driver has written so far.
heard_bytes() { stat -c %s "$heard" 2> /dev/null || echo 0; }
# Peak amplitude of what was heard since byte $1 (stereo 32-bit float at 48 kHz).
peak_since() {
    tail -c +$(($1 + 1)) "$heard" | sox -t raw -e floating-point -b 32 -r 48000 -c 2 - -n stat 2>&1 |
        awk '/Maximum amplitude/ { print $3 }'
}
# Heard something: a peak above 0.01 since byte $1.
heard_since() { awk -v p="$(peak_since "$1")" 'BEGIN { exit !(p + 0 > 0.01) }'; }

cd "$out/work"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$heard "$parlimo" > "$out/parlimo.log" 2>&1 & pid=$!
win=$(wait_window "$PARLIMO_WINDOW_TITLE") || { bad "no editor window"; kill $pid; exit 1; }
xdotool windowfocus --sync "$win"
settle
choose 3 0
answer "Open Model File" "$sample/head.obj" 01-model-dialog
choose 3 1
answer "Open Pose Files" "$sample/poses/head.0001.obj" 02-poses-dialog
choose 3 3
answer "Open Scene File" "$sample/take1.scene" 03-scene-dialog
shoot 04-before-audio

# GET "Audio file": the dialog offers the WAV filter first; the waveform appears.
choose 3 2
answer "Open Audio File" "$sample/line1.wav" 05-audio-dialog
shoot 06-audio
[ "$(wave_pixels $out/04-before-audio.png $timeline_box)" -eq 0 ] || bad "a waveform before any sound"
[ "$(wave_pixels $out/06-audio.png $timeline_box)" -gt 100 ] || bad "no waveform along the timeline"
grep -q "no sound device" "$out/parlimo.log" && bad "the disk driver was not taken as a sound device"

# D plays with sound; S stops.
b=$(heard_bytes)
xdotool key d
sleep 1.5
shoot 07-playing
xdotool key s
settle
shoot 08-stopped
heard_since "$b" || bad "nothing was heard while playing"
say "peak heard while playing: $(peak_since "$b")"

# Right arrow: two frames of sound each step.
b=$(heard_bytes)
for i in 1 2 3 4 5 6; do xdotool key Right; sleep 0.15; done
settle
shoot 09-stepped
heard_since "$b" || bad "stepping was silent"

# Scrubbing along the timeline: the frames reached are heard.
b=$(heard_bytes)
xdotool mousemove --window "$win" "$(px 300)" "$(py 25)" mousedown 1
for x in 320 340 360 380 400 420 440 460; do
    xdotool mousemove --window "$win" "$(px $x)" "$(py 25)"
    sleep 0.1
done
xdotool mouseup 1
settle
shoot 10-scrubbed
[ "$(wave_pixels $out/10-scrubbed.png $strip_box)" -gt 100 ] || bad "no waveform in the phoneme strip"
heard_since "$b" || bad "scrubbing was silent"

# X records a performance over the range with sound; Esc ends it early.
xdotool mousemove --window "$win" "$(px 600)" "$(py 800)"
b=$(heard_bytes)
xdotool key x
sleep 0.5
for x in 500 400 300 200 300 400 500 600; do
    xdotool mousemove --window "$win" "$(px $x)" "$(py 700)"
    sleep 0.15
done
shoot 11-recording
xdotool key Escape
settle
shoot 12-recorded
heard_since "$b" || bad "recording was silent"

# VIEW "create preview": every frame captured, then preview mode; D plays it with sound.
choose 1 4
settle
shoot 13-preview
b=$(heard_bytes)
xdotool key d
sleep 1.0
shoot 14-preview-playing
# A loaded machine shows fewer pictures a second: wait (up to 10 s) for the next one.
changed=0
for i in $(seq 1 20); do
    sleep 0.5
    shoot 15-preview-playing-later
    same_region $out/14-preview-playing.png $out/15-preview-playing-later.png $preview_box || { changed=1; break; }
done
[ $changed -eq 1 ] || bad "the preview picture did not change while playing"
xdotool key s
settle
heard_since "$b" || bad "the preview played without sound"
xdotool key Escape
settle
shoot 16-preview-left

# The recording is a change not saved: EXIT "Really" asks first.
choose 0 0
answer_quit
for i in $(seq 1 50); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
kill -0 $pid 2> /dev/null && { bad "EXIT Really did not end the program"; kill $pid; }
wait $pid

# Without a sound card the editor says so once and still plays on its own clock.
SDL_AUDIODRIVER=alsa "$parlimo" > "$out/nodevice.log" 2>&1 & pid=$!
win=$(wait_window "$PARLIMO_WINDOW_TITLE") || { bad "no editor window"; kill $pid; exit 1; }
xdotool windowfocus --sync "$win"
settle
choose 3 2
answer "Open Audio File" "$sample/line1.wav" 17-audio-dialog-again
shoot 18-no-device
grep -q "no sound device found" "$out/nodevice.log" || bad "no word of the missing sound device"
choose 0 0
for i in $(seq 1 50); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
kill -0 $pid 2> /dev/null && kill $pid

[ $fail -eq 0 ] && say "all checks passed; screenshots in $out"
exit $fail
