#!/bin/sh
# End-to-end run of EDIT "auto phonemes" under X, as a person uses it: the editor started
# beside a copy of the sample, the head, its poses and the line of dialogue through the
# real GTK dialogs, then the command; its keys show on the phoneme strip, ctrl+Z takes
# them all back, ctrl+shift+Z brings them again, and PUT "Scene" saves the keys the batch
# tool proposes for the same line. Screenshots stay in OUTDIR to be looked at.
# usage: e2e_auto_phonemes.sh PARLIMO PARLIMO_CLI DATA_SAMPLE OUTDIR  (under scripts/with-xvfb)
set -u
parlimo=$1 cli=$2 data=$3 out=$4
name=e2e-auto-phonemes
fail=0
. "$(dirname "$0")/e2e_lib.sh"
need_tools xdotool import convert cmp md5sum
need_files "$data" head.obj poses/head.0001.obj line1.wav line1.txt
rm -rf "$out"
mkdir -p "$out/sample/poses"
cp "$data/head.obj" "$data/line1.wav" "$data/line1.txt" "$out/sample/"
cp "$data"/poses/head.*.obj "$out/sample/poses/"
sample=$out/sample

strip_box=780x72+2+457          # the phoneme strip with its keys and pose names
track1_box=780x24+2+495         # track 1's line with its keys' squares and names
track2_box=780x24+2+465         # track 2's
key_box="55,55,50"              # a key's square on a track line
name_ink="0,0,0"                # the pose name beside it

cd "$sample"
start_editor parlimo
choose 3 0
answer "Open Model File" "$sample/head.obj" 01-model-dialog
choose 3 1
answer "Open Pose Files" "$sample/poses/head.0001.obj" 02-poses-dialog
choose 3 2
answer "Open Audio File" "$sample/line1.wav" 03-audio-dialog
shoot 04-before
[ "$(pixels_of $out/04-before.png $strip_box $key_box)" -eq 0 ] || bad "the strip shows keys before any were made"

# EDIT "auto phonemes": the speech model loads and the line is recognised while the
# screen stands still, so the wait is for the keys on the strip (up to two minutes), then
# for the screen to settle on the command's last message.
choose 5 7
keyed=0
for i in $(seq 1 600); do
    shoot 05-auto
    [ "$(pixels_of $out/05-auto.png $strip_box $key_box)" -gt 0 ] && { keyed=1; break; }
    sleep 0.2
done
settle
shoot 05-auto
[ $keyed -eq 1 ] || bad "no key appeared on the strip after EDIT auto phonemes"
same_region $out/04-before.png $out/05-auto.png $strip_box && bad "the strip did not change"
n=$(pixels_of $out/05-auto.png $strip_box $key_box)
say "key pixels on the strip: $n, pose-name pixels: $(pixels_of $out/05-auto.png $strip_box $name_ink)"
[ "$n" -ge 8 ] || bad "no whole key square on the strip ($n pixels)"
[ "$(pixels_of $out/05-auto.png $strip_box $name_ink)" -gt 10 ] || bad "no pose name beside the keys"
# The active track, 1, is the one keyed.
[ "$(pixels_of $out/05-auto.png $track1_box $key_box)" -eq "$n" ] || bad "the keys are not all on track 1"
[ "$(pixels_of $out/05-auto.png $track2_box $key_box)" -eq 0 ] || bad "track 2 was keyed"

# ctrl+Z takes the whole proposal back: the strip is exactly as before; ctrl+shift+Z
# brings it again.
xdotool key ctrl+z
settle
shoot 06-undone
same_region $out/04-before.png $out/06-undone.png $strip_box || bad "ctrl+Z did not bring back the strip of before"
xdotool key ctrl+shift+z
settle
shoot 07-redone
same_region $out/05-auto.png $out/07-redone.png $strip_box || bad "ctrl+shift+Z did not bring the keys back"

# PUT "Scene": over the range, the track holds the keys the batch tool proposes for the
# same line (while audio is loaded the editor writes frames past the range as well).
choose 2 2
answer "Save Scene Files" "$out/saved.scene" 08-save-dialog
shoot 09-saved
[ -f "$out/saved.scene" ] || bad "PUT Scene wrote no file"
"$cli" phonemes --audio "$sample/line1.wav" --text "$sample/line1.txt" --out "$out/batch.scene" 2> "$out/batch.log" ||
    bad "the batch tool's phonemes failed"
end=$(awk '$1 == "range" { print $3 }' "$out/batch.scene")
awk -v end="${end:-0}" '$1 == "p" && $2 <= end' "$out/saved.scene" > "$out/saved.p"
awk -v end="${end:-0}" '$1 == "p" && $2 <= end' "$out/batch.scene" > "$out/batch.p"
keys=$(awk '$3 >= 0' "$out/saved.p" | wc -l)
say "keys on track 1 of the saved scene over frames 1-$end: $keys"
[ "$keys" -ge 30 ] || bad "the saved scene's track 1 holds $keys keys"
cmp -s "$out/saved.p" "$out/batch.p" || bad "the saved track differs from the batch tool's proposal"

stop_editor
[ $fail -eq 0 ] && say "all checks passed; screenshots in $out"
exit $fail
