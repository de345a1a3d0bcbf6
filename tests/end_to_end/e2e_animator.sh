#!/bin/sh
# End-to-end run under X of what an animator trips over: the sample in a folder whose
# path holds blanks and accents, opened and saved through the real GTK dialogs, the
# path on the status line in the font's Windows-1252 glyphs; the group buttons' rows
# named on the status line as the mouse passes over them; the pad guide over the view
# while X records a short range, and gone once the recording ends. Screenshots stay in
# OUTDIR to be looked at.
# usage: e2e_animator.sh PARLIMO DATA_SAMPLE OUTDIR  (under scripts/with-xvfb)
set -u
parlimo=$1 data=$2 out=$3
name=e2e-animator
fail=0
. "$(dirname "$0")/e2e_lib.sh"
need_tools xdotool import convert cmp md5sum locale
# The editor and its dialogs take the folder's name in a UTF-8 locale.
locale -a | grep -qix 'c\.utf-\?8' || { echo "$name: FAIL: the locale C.UTF-8 is needed"; exit 1; }
LC_ALL=C.UTF-8
export LC_ALL
need_files "$data" head.obj
rm -rf "$out"
# The folder of the take, and its twin with the accents left out.
take="$out/Tomás Dürr/Take één"
plain="$out/Tomas Durr/Take een"
mkdir -p "$take" "$plain"
cp "$data/head.obj" "$take/"

view_box=380x380+70+50          # inside the 3D view
status_box=490x40+290+531       # the status line's box
timeline_box=790x45+0+555       # the timeline, its buttons and range fields
record_box=40x40+126+531        # the X button
window_box=800x600+0+0
status_ink="255,255,0"
guide="240,200,80"              # the pad guide
greyed="190,190,190"            # a group row without faces, and its chosen button
greyed_chosen="160,160,160"

# Ink of the status text in a crop, as "x y" lines.
status_ink_of() {
    convert "$1" -crop $status_box +repage -depth 8 txt:- |
        awk -v ink="($status_ink)" 'NR > 1 && index($0, ink) { split($0, a, /[:,() ]+/); print a[1], a[2] }'
}
# The accented status line is the plain one with marks added above its letters: every
# pixel where the two differ is ink of the first one only, above the plain letter's top
# in its column. A glyph replaced ("?"), missing, or split into two (UTF-8 bytes drawn
# as codes) changes the letters themselves or moves the rest of the line. Prints the
# number of such pixels, or "bad N" for N pixels that break this.
marks_above() {
    status_ink_of "$1" > "$out/ink-a.txt"
    status_ink_of "$2" > "$out/ink-b.txt"
    awk 'FNR == NR { a[$1, $2] = 1; next }
         { b[$1, $2] = 1; if (!($1 in top) || $2 < top[$1]) top[$1] = $2 }
         END {
             n = 0; wrong = 0
             for (k in a) if (!(k in b)) { split(k, p, SUBSEP); if ((p[1] in top) && p[2] < top[p[1]]) n++; else wrong++ }
             for (k in b) if (!(k in a)) wrong++
             if (wrong) print "bad", wrong; else print n
         }' "$out/ink-a.txt" "$out/ink-b.txt"
}

# The editor starts in the accented folder, where its dialogs open, so the names typed
# into them are plain: xdotool types a character without a key of its own by remapping a
# key for the moment, which a loaded machine can race, dropping the character.
cd "$take"
start_editor parlimo
choose 3 0
answer "Open Model File" "head.obj" 01-model-dialog
shoot 02-model
n=$(convert $out/02-model.png -crop $view_box +repage -format %k info:)
[ "$n" -gt 20 ] || bad "no head in the view after GET Model from \"$take\" ($n colours)"

# PUT "Scene" into the folder, and into its twin without accents: the status line names
# the path; the file lands where it was asked for and names the model.
choose 2 2
answer "Save Scene Files" "take.scene" 03-save-dialog
shoot 04-saved
choose 2 2
answer "Save Scene Files" "$plain/take.scene" 05-save-plain-dialog
shoot 06-saved-plain
[ -f "$take/take.scene" ] || bad "no take.scene in \"$take\""
# Beside the model the scene names it relative to itself; from the twin folder, by its
# full path, accents and all.
grep -qxF "modelname head.obj" "$take/take.scene" 2> /dev/null || bad "the scene does not name the model beside it"
grep -qxF "modelname $take/head.obj" "$plain/take.scene" 2> /dev/null || bad "the scene does not name the model by its path"
same_region $out/04-saved.png $out/06-saved-plain.png $status_box && bad "the accented path looks like the plain one"
marks=$(marks_above $out/04-saved.png $out/06-saved-plain.png)
say "accent pixels on the status line: $marks"
case "$marks" in
    bad*|0) bad "the status line does not show the path's accents as marks over its letters ($marks)" ;;
esac

# The mouse over each group row in turn: the status line names each row's group and
# state, so no two rows in a row look alike there. The sample's first group, "default",
# has no faces: its row alone is flat grey.
rows=$(grep -c '^usemtl' "$take/head.obj")
[ "$rows" -ge 3 ] || bad "the sample head has $rows groups"
prev=06-saved-plain
for r in $(seq 0 $((rows - 1))); do
    y0=$(py $((946 - 20 * r))) y1=$(py $((932 - 20 * r)))
    row_box=36x$((y1 - y0))+6+$y0
    xdotool mousemove --window "$win" "$(px 39)" "$(py $((939 - 20 * r)))"
    settle
    shoot 1$r-row
    same_region $out/$prev.png $out/1$r-row.png $status_box && bad "the status line did not change over row $r"
    g=$(($(pixels_of $out/1$r-row.png $row_box $greyed) + $(pixels_of $out/1$r-row.png $row_box $greyed_chosen)))
    if [ $r -eq 0 ]; then
        [ $g -gt 100 ] || bad "the row of the group without faces is not flat grey ($g pixels)"
    else
        [ $g -eq 0 ] || bad "row $r looks greyed ($g pixels)"
    fi
    prev=1$r-row
done

# The range end: click its field (it shows pressed), type 0090, Return; each key held
# until the timeline shows it, as a finger stays on a key for a moment.
timeline_changed() {   # screenshot-before [seconds]: until the timeline differs from it
    for i in $(seq 1 $((${2:-60} * 10))); do
        shoot now
        same_region "$1" $out/now.png $timeline_box || return 0
        sleep 0.1
    done
    return 1
}
hold() {
    shoot key-before
    xdotool keydown "$1"
    timeline_changed $out/key-before.png || bad "the key $1 changed nothing on the timeline"
    xdotool keyup "$1"
}
shoot 20-before-range
xdotool mousemove --window "$win" "$(px 395)" "$(py 72)" click 1
timeline_changed $out/20-before-range.png || bad "the range end field did not show pressed"
settle
for k in 0 0 9 0 Return; do hold $k; done
settle
shoot 21-range
rm -f $out/key-before.png $out/now.png
same_region $out/20-before-range.png $out/21-range.png $timeline_box && bad "the range did not change"

# X records over the range while the mouse moves over the middle of the view: the pad's
# square and the cross at the pad position are drawn over the view. Looked at until the
# guide shows (the take lasts three seconds, longer on a loaded machine).
[ "$(pixels_of $out/21-range.png $window_box $guide)" -eq 0 ] || bad "the pad guide shows before X"
xdotool mousemove --window "$win" "$(px 450)" "$(py 600)"
xdotool key x
seen=0
for i in $(seq 1 100); do
    xdotool mousemove --window "$win" "$(px $((430 + (i * 7) % 40)))" "$(py $((580 + (i * 13) % 40)))"
    shoot 22-recording
    [ "$(pixels_of $out/22-recording.png $view_box $guide)" -gt 0 ] && { seen=1; break; }
done
[ $seen -eq 1 ] || bad "no pad guide seen while recording"
# The square's four sides, each a line of guide pixels; the cross inside it, away from them.
for side in 5x380+59+60 5x380+455+60 380x5+70+40 380x5+70+448; do
    n=$(pixels_of $out/22-recording.png $side $guide)
    [ "$n" -gt 150 ] || bad "the pad square has no side in $side ($n guide pixels)"
done
n=$(pixels_of $out/22-recording.png 370x370+75+55 $guide)
say "guide pixels of the cross: $n"
[ "$n" -ge 10 ] || bad "no cross at the pad position ($n guide pixels)"

# The take ends by itself at the range end: the screen stands still again, the X button
# is up, and nothing of the guide is left anywhere.
settle
shoot 23-recorded
same_region $out/21-range.png $out/23-recorded.png $record_box || bad "the X button is still down after the take"
n=$(pixels_of $out/23-recorded.png $window_box $guide)
[ "$n" -eq 0 ] || bad "the pad guide is left after the recording ($n pixels)"

# The recording is a change not saved.
stop_editor unsaved
[ $fail -eq 0 ] && say "all checks passed; screenshots in $out"
exit $fail
