#!/bin/sh
# A three-hour dialogue file: peak memory and time of `parlimo-cli phonemes` and
# `info --audio` on it and, given the editor, of the editor opening it, beside sox
# decoding the 416.7 s a range can use (the peer: the least any reader must do). A
# 44.1 kHz stereo FLAC made by sox from the sample line, repeated.
# usage: long_sound.sh PARLIMO_CLI [PARLIMO]   (the editor's run needs Xvfb, xdotool, import)
set -eu
cli=$1 editor=${2:-}
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/parlimo-long-sound.XXXXXX")
trap 'rm -rf "$dir"' EXIT
flac=$dir/three-hours.flac
echo "making $flac (3 h 1 min, 44.1 kHz stereo) with sox"
sox "$here/data/sample/line1.wav" -r 44100 -c 2 "$flac" repeat 1285
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
measure() {   # label command...
    label=$1
    shift
    /usr/bin/time -f "%M %e" -o "$dir/time" "$@" > "$dir/out" 2>&1 || { echo "$label: failed"; cat "$dir/out"; exit 1; }
    read -r kb seconds < "$dir/time"
    printf '%-44s peak %6d MB  %6.1f s\n' "$label" $((kb / 1024)) "$seconds"
}
measure "sox decoding the first 416.7 s (peer)" sox "$flac" -t f32 /dev/null trim 0 416.708
measure "parlimo-cli info --audio" "$cli" info --audio "$flac"
measure "parlimo-cli phonemes (no text, new scene)" "$cli" phonemes --audio "$flac" --out "$dir/keys.scene"
grep '^range' "$dir/keys.scene"
[ -n "$editor" ] || exit 0
# The editor: from its start to a settled screen with the sound open, then closed.
cat > "$dir/editor.sh" <<'INNER'
#!/bin/sh
set -u
editor=$1 flac=$2 dir=$3
export GSETTINGS_BACKEND=memory SDL_AUDIODRIVER=dummy
start=$(date +%s.%N)
/usr/bin/time -f "%M" -o "$dir/editor-time" "$editor" --audio "$flac" > "$dir/editor.log" 2>&1 &
timed=$!
for i in $(seq 1 1200); do
    [ -n "$(xdotool search --onlyvisible --name PARLIMO 2>/dev/null | head -1)" ] && break
    sleep 0.1
done
prev=
for i in $(seq 1 1200); do
    import -window root -depth 8 "$dir/screen.png"
    now=$(md5sum < "$dir/screen.png")
    [ "$now" = "$prev" ] && break
    prev=$now
    sleep 0.3
done
end=$(date +%s.%N)
kill -TERM $(pgrep -P $timed)
wait $timed
printf '%-44s peak %6d MB  %6.1f s to a settled screen\n' "the editor opening it (--audio)" \
    $(($(tail -1 "$dir/editor-time") / 1024)) "$(echo "$end - $start" | bc)"
INNER
"$here/scripts/with-xvfb" sh "$dir/editor.sh" "$editor" "$flac" "$dir"
