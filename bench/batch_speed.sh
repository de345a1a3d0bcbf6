#!/usr/bin/env bash
# parlimo-cli batch on a manifest of 200 spoken lines (espeak-ng speaks them, each with its
# text), once with 1 worker and once with 8, on cores 0-7: the wall times, the speed-up
# (goal: at least 6) and the peak memory per worker (goal: under 300 MB for lines under a
# minute); then one line of 55 s without its text: the processor time per second of
# speech of hearing the words and aligning them (goal: at most 0.5 s) and its peak memory.
# Usage: bench/batch_speed.sh [PARLIMO_CLI] [LINES]
set -euo pipefail
cli=$(realpath "${1:-build/cli/parlimo-cli}")
lines=${2:-200}
work=$(mktemp -d /tmp/parlimo-batch-bench-XXXXXX)
[ -n "${PARLIMO_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
cd "$work"

subjects=(The\ baker The\ old\ man My\ sister A\ small\ dog The\ teacher Our\ neighbour The\ pilot Maria)
verbs=(bought found painted opened carried moved fixed watched)
objects=(the\ blue\ boat a\ box\ of\ pens the\ broken\ window my\ map the\ heavy\ bag a\ pumpkin the\ old\ piano some\ bread)
echo "audio,text,language,out" > lines.csv
for ((i = 0; i < lines; i++)); do
  s="${subjects[i % 8]} ${verbs[i / 8 % 8]} ${objects[(i / 3) % 8]} before the market opened."
  echo "$s" > "l$i.txt"
  espeak-ng -s $((140 + i % 5 * 10)) -w "l$i.wav" "$s"
  echo "l$i.wav,l$i.txt,,out1/l$i.scene" >> lines.csv
done
sed 's/out1/out8/' lines.csv > lines8.csv
mkdir -p out1 out8
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
run() {  # workers manifest
  local t0 t1
  t0=$(date +%s.%N)
  taskset -c 0-7 "$cli" batch --manifest "$2" --jobs "$1" 2> "log$1" || { tail -3 "log$1"; exit 1; }
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc
}
one=$(run 1 lines.csv)
eight=$(run 8 lines8.csv)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "1 worker:  ${one} s ($(tail -1 log1 | sed 's/.*; peak/peak/'))"
echo "8 workers: ${eight} s ($(tail -1 log8 | sed 's/.*; peak/peak/'))"
echo "speed-up: $(echo "scale=2; $one / $eight" | bc) (goal: at least 6)"
differ=0
for f in out1/*.scene; do cmp -s "$f" "out8/${f#out1/}" || differ=$((differ + 1)); done
echo "outputs of 1 and 8 workers: $differ of $lines differ"

# A line of about 55 s: the sentences one after the other with a pause between them.
text=""
for ((i = 0; i < 22; i++)); do text+="${subjects[i % 8]} ${verbs[i % 8]} ${objects[(i + 3) % 8]}. "; done
espeak-ng -s 170 -g 10 -w long.wav "$text"
seconds=$(soxi -D long.wav)
/usr/bin/time -o time.txt -f "%U %S %M" taskset -c 0 "$cli" phonemes --audio long.wav --out long.scene 2> long.log
read -r user sys rss < time.txt
echo "a ${seconds} s line without its text: $(echo "scale=3; ($user + $sys) / $seconds" | bc) processor seconds per second of speech (goal: at most 0.5), peak memory $((rss / 1024)) MB"
