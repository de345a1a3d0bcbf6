#!/bin/sh
# End-to-end run of sculpting under an X server, as a person does it: xdotool loads the
# sample head and its poses through the real GTK dialogs, fetches pose 5, presses both
# buttons on the mouth and drags out the circle, drags with the right button in each of
# the four tools, takes the last drag back with EDIT "undo", steps with ctrl+Z and
# ctrl+shift+Z, stores the shape into pose 5 and saves the poses. The saved files are
# then read by Blender: only pose 5 differs from the sample, and only around the mouth.
# usage: e2e_sculpting.sh PARLIMO DATA_SAMPLE OUTDIR  (under scripts/with-xvfb)
set -u
parlimo=$1 sample=$2 out=$3
fail=0
name=e2e
. "$(dirname "$0")/e2e_lib.sh"
need_tools xdotool import convert cmp blender
need_files "$sample" head.obj poses/head.0001.obj
rm -rf "$out"
mkdir -p "$out/work" "$out/saved"

# Pixels of a box whose red exceeds their blue by more than 20: the selection's tint.
tinted() { convert "$1" -crop "$2" +repage -depth 8 txt:- | awk -F'[(),]' 'NR > 1 && $3 - $5 > 20 { n++ } END { print n + 0 }'; }
view_box=400x405+61+42         # the 3D view (pixels)
pose5_box=44x42+529+257        # pose 5's picture
click() {
    xdotool mousemove --window "$win" "$(px $1)" "$(py $2)" mousedown 1
    sleep 0.1
    xdotool mouseup 1
    settle
}
# A right-button drag from the virtual point (400, 600) by (dx, dy) units, in steps.
right_drag() {
    xdotool mousemove --window "$win" "$(px 400)" "$(py 600)" mousedown 3
    sleep 0.1
    for f in 1 2 3 4; do
        xdotool mousemove --window "$win" "$(px $((400 + $1 * f / 4)))" "$(py $((600 + $2 * f / 4)))"
        sleep 0.1
    done
    xdotool mouseup 3
    settle
}
key() { xdotool key --window "$win" "$1"; settle; }

cd "$out/work"
"$parlimo" > "$out/parlimo.log" 2>&1 & pid=$!
win=$(wait_window "$PARLIMO_WINDOW_TITLE") || { bad "no editor window"; kill $pid; exit 1; }
xdotool windowfocus --sync "$win"
settle

choose 3 0

settle
answer "Open Model File" "$sample/head.obj" 00-model-dialog
choose 3 1
settle
answer "Open Pose Files" "$sample/poses/head.0001.obj" 00-poses-dialog
# The left arrow of pose 5 (the smile): that pose is the shape to sculpt.
click 870 578
shoot 01-pose5
[ "$(tinted $out/01-pose5.png $view_box)" -lt 50 ] || bad "the view is tinted before any selection"

# Both buttons on the mouth (virtual 424, 542), dragged out to a radius of 45 units; the
# left button let go first.
xdotool mousemove --window "$win" "$(px 424)" "$(py 542)" mousedown 1
sleep 0.1
xdotool mousedown 3
sleep 0.1
xdotool mousemove --window "$win" "$(px 446)" "$(py 542)"
sleep 0.1
xdotool mousemove --window "$win" "$(px 469)" "$(py 542)"
sleep 0.2
shoot 02-circle
xdotool mouseup 1
sleep 0.1
xdotool mouseup 3
settle
shoot 03-selected
n=$(tinted $out/03-selected.png $view_box)
say "tinted pixels after the selection: $n"
[ "$n" -gt 200 ] || bad "the selection is not shown tinted"

# Each tool from the TOOL menu, one right-button drag each; every drag changes the view.
prev=03-selected
for tool in 0 1 2 3; do
    choose 4 $tool
    settle
    case $tool in
        0) right_drag 40 25 ;;
        1) right_drag 90 0 ;;
        2) right_drag 60 0 ;;
        3) right_drag 200 0 ;;
    esac
    shoot 1$tool-tool
    same_region $out/$prev.png $out/1$tool-tool.png $view_box && bad "the drag with tool $tool changed nothing in the view"
    prev=1$tool-tool
done

# EDIT "undo" takes the sharpen/smooth drag back: the view is as after To Neutral.
choose 5 6
settle
shoot 20-undo
same_region $out/12-tool.png $out/20-undo.png $view_box || bad "EDIT undo did not restore the shape before the last drag"
# ctrl+Z takes that undo back, ctrl+shift+Z makes it again.
key ctrl+z
shoot 21-ctrl-z
same_region $out/13-tool.png $out/21-ctrl-z.png $view_box || bad "ctrl+Z did not bring back the sharpen/smooth drag"
key ctrl+shift+z
shoot 22-ctrl-shift-z
same_region $out/20-undo.png $out/22-ctrl-shift-z.png $view_box || bad "ctrl+shift+Z did not undo again"

# The right arrow of pose 5 stores the shape; its picture changes.
click 910 578
shoot 30-stored
same_region $out/01-pose5.png $out/30-stored.png $pose5_box && bad "pose 5's picture did not change"

# PUT "Poses".
choose 2 1
settle
# (xdotool takes the title as a pattern: the brackets of "(0001-0050)" are left out.)
answer "Save Pose Model Files" "$out/saved/pose.obj" 30-save-dialog
shoot 31-saved
[ -f "$out/saved/pose.0050.obj" ] || bad "PUT Poses wrote no pose files"

# Only pose 5 differs from the sample's files, in its vertex lines.
for k in $(seq 1 50); do
    f=$(printf '%04d' $k)
    grep '^v ' "$sample/poses/head.$f.obj" > "$out/a.v"
    grep '^v ' "$out/saved/pose.$f.obj" > "$out/b.v" 2> /dev/null
    if [ $k -eq 5 ]; then
        cmp -s "$out/a.v" "$out/b.v" && bad "pose 5 was saved unchanged"
    else
        cmp -s "$out/a.v" "$out/b.v" || bad "pose $k changed"
    fi
done

# Blender reads the sample's pose 5 and the saved one: the points that differ lie
# around the mouth, a small part of the head.
cat > "$out/compare.py" << 'EOF'
import sys, bpy
args = sys.argv[sys.argv.index("--") + 1:]
def points(path):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.ops.wm.obj_import(filepath=path)
    obj = [o for o in bpy.context.scene.objects if o.type == "MESH"][0]
    return [tuple(round(c, 4) for c in v.co) for v in obj.data.vertices]
a, b = points(args[0]), points(args[1])
changed = sorted(set(b) - set(a))
xs = [p[0] for p in a]; ys = [p[1] for p in a]; zs = [p[2] for p in a]
extent = max(max(xs) - min(xs), max(ys) - min(ys), max(zs) - min(zs))
cx = [sum(p[i] for p in changed) / max(len(changed), 1) for i in range(3)]
spread = max([sum((p[i] - cx[i]) ** 2 for i in range(3)) ** 0.5 for p in changed] or [0])
print("blender: %d points, %d changed, spread %.3f of extent %.3f, centre %.2f %.2f %.2f"
      % (len(b), len(changed), spread, extent, cx[0], cx[1], cx[2]))
ok = len(a) == len(b) and 30 < len(changed) < len(a) // 10 and spread < 0.2 * extent
sys.exit(0 if ok else 1)
EOF
blender -b --factory-startup --python "$out/compare.py" -- "$sample/poses/head.0005.obj" "$out/saved/pose.0005.obj" \
    > "$out/blender.log" 2>&1 || bad "Blender does not find only the mouth changed (see blender.log)"
grep '^blender:' "$out/blender.log"

kill $pid 2> /dev/null
wait $pid 2> /dev/null
[ $fail -eq 0 ] && say "all checks passed; screenshots in $out"
exit $fail
