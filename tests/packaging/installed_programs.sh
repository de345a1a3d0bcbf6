#!/bin/sh
# The programs as installed: `cmake --install` into a temporary folder with DESTDIR (the
# prefix the files are meant for is not where they end up, so only paths relative to the
# programs themselves can work), then the installed batch tool on the installed sample,
# and the installed editor, started with the installed take, looked at on the screen.
# usage: installed_programs.sh BUILD_DIR BUILD_CLI OUTDIR   (run under scripts/with-xvfb)
set -u
build=$1 built_cli=$2 out=$3
fail=0
name=install
. "$(dirname "$0")/../end_to_end/e2e_lib.sh"
need_tools cmake xdotool import convert cmp md5sum
[ -n "${DISPLAY:-}" ] || { echo "install: FAIL: no X display (run under scripts/with-xvfb)"; exit 1; }
rm -rf "$out"
mkdir -p "$out/work"
root=$out/root
DESTDIR=$root cmake --install "$build" --prefix /usr > "$out/install.log" 2>&1 || { cat "$out/install.log"; bad "cmake --install failed"; exit 1; }
bin=$root/usr/bin
sample=$root/usr/share/parlimo/sample
for f in "$bin/parlimo" "$bin/parlimo-cli" "$sample/head.obj" "$sample/poses/head.0050.obj" "$sample/take1.scene" \
         "$root/usr/share/man/man1/parlimo.1.gz" "$root/usr/share/applications/parlimo.desktop"; do
    [ -f "$f" ] || bad "not installed: ${f#$root}"
done
[ $fail -eq 0 ] || exit 1

# The editor's command line needs no display for its help and version, and refuses
# what it cannot understand with the usage status.
[ "$(env -u DISPLAY "$bin/parlimo" --version)" = "parlimo $("$built_cli" --version | cut -d' ' -f2)" ] ||
    bad "parlimo --version: $(env -u DISPLAY "$bin/parlimo" --version 2>&1)"
env -u DISPLAY "$bin/parlimo" --help | grep -q "^Usage: parlimo \[--model M\]" || bad "parlimo --help shows no usage"
env -u DISPLAY "$bin/parlimo" --frobnicate > /dev/null 2>&1; rc=$?
[ $rc -eq 64 ] || bad "an unknown option ended with $rc, not 64"

# The batch tool, installed, on the installed sample: the same frames as the built one.
"$bin/parlimo-cli" --version | grep -qx "parlimo-cli [0-9.]*" || bad "parlimo-cli --version: $("$bin/parlimo-cli" --version)"
"$bin/parlimo-cli" info --model "$sample/head.obj" > "$out/info.txt" 2>&1 || bad "parlimo-cli info failed"
grep -qx "vertices 8741" "$out/info.txt" || bad "the installed head is not the sample head: $(head -1 "$out/info.txt")"
mkdir -p "$out/seq-installed" "$out/seq-built"
for which in installed built; do
    cli=$bin/parlimo-cli
    [ $which = built ] && cli=$built_cli
    "$cli" sequence --model "$sample/head.obj" --poses "$sample/poses/head.0001.obj" --scene "$sample/take1.scene" \
        --out "$out/seq-$which/take.obj" > /dev/null 2>&1 || bad "the $which batch tool failed on the installed sample"
done
n=$(ls "$out/seq-installed" | wc -l)
[ "$n" = 252 ] || bad "the installed batch tool wrote $n frames of the take, not 252"
cmp -s "$out/seq-installed/take.0120.obj" "$out/seq-built/take.0120.obj" || bad "frame 120 differs from the built batch tool's"
cmp -s "$out/seq-installed/take.0120.obj" "$sample/head.obj" && bad "frame 120 is the neutral head"
rm -rf "$out/seq-installed" "$out/seq-built"

# The editor, installed, on the X server: the window is 800 x 600 at the top left.
colours() { convert "$1" -crop "$2" +repage -format %k info:; }
region() { convert "$1" -crop "$2" +repage rgb:- | md5sum; }
# Pixels darker than the strip's own greys (the key labels and the frame lines).
dark() { convert "$1" -crop "$2" +repage -colorspace gray -threshold 30% -negate -format "%[fx:int(mean*w*h+0.5)]" info:; }
view_box=380x380+70+50
strip_box=760x68+26+459
status_box=490x36+292+533
poses_box=190x400+480+48
# Starts the installed editor with these arguments, from a folder that holds nothing,
# takes shot $1 once `$2 SHOT` says the screen shows what was asked for (at most about
# 90 s: loading fifty poses paints nothing for a while) and it has settled, and closes it.
run_editor() {
    shot=$1 ready=$2
    shift 2
    (cd "$out/work" && exec "$bin/parlimo" "$@") > "$out/$shot.log" 2>&1 & pid=$!
    if ! wait_window "$PARLIMO_WINDOW_TITLE" > /dev/null; then
        bad "$shot: no editor window"
        kill $pid 2> /dev/null
        return 1
    fi
    for i in $(seq 1 300); do
        shoot "$shot"
        $ready "$out/$shot.png" && break
        sleep 0.3
    done
    settle
    shoot "$shot"
    kill -TERM $pid
    wait $pid
}
at_once() { true; }
# The pose panel's pictures are drawn from the poses (a few flat greys without them).
poses_shown() { [ "$(colours "$1" $poses_box)" -gt 100 ]; }
keys_shown() { poses_shown "$1" && [ "$(dark "$1" $strip_box)" -gt $((nokeys + 40)) ]; }

run_editor plain at_once
run_editor model-poses poses_shown --model "$sample/head.obj" --poses "$sample/poses/head.0001.obj"
nokeys=$(dark "$out/model-poses.png" $strip_box)
run_editor take keys_shown --scene "$sample/take1.scene"
run_editor bad-path at_once --model "$out/work/no-such-head.obj"
[ $fail -eq 0 ] || exit 1

# The take opened alone brings the head and its poses along: a shaded head in the view...
n=$(colours "$out/take.png" $view_box)
say "colours in the view with the take: $n"
[ "$n" -gt 50 ] || bad "no head in the view with --scene alone"
n=$(colours "$out/take.png" $poses_box)
say "colours in the pose panel with the take: $n"
[ "$n" -gt 100 ] || bad "no pose pictures with --scene alone"
# ...and the keys on the phoneme strip, which the same head without the take has not.
keys=$(dark "$out/take.png" $strip_box)
say "dark pixels on the phoneme strip: $keys with the take, $nokeys without"
[ "$keys" -gt $((nokeys + 40)) ] || bad "no keys on the phoneme strip with the take"
grep -q "^end=252$" "$out/take.log" || bad "the take's range was not read"

# A path that names nothing: the editor starts anyway and the status line says why.
[ "$(colours "$out/bad-path.png" $view_box)" -le 3 ] || bad "the view is not empty after a bad model path"
[ "$(region "$out/bad-path.png" $status_box)" != "$(region "$out/plain.png" $status_box)" ] ||
    bad "the status line says nothing about the bad path"
grep -q "cannot open $out/work/no-such-head.obj" "$out/bad-path.log" || bad "the reason is not on standard error"

[ $fail -eq 0 ] && say "all checks passed; screenshots in $out"
exit $fail
