#!/usr/bin/env bash
# Renders the sample head to PNG with the offscreen renderer: the neutral from three
# sides and a labelled contact sheet of all fifty poses (ImageMagick for PNG and labels).
# usage: sample/render-sample.sh BUILD_DIR [MODEL_DIR] [OUT_DIR]
set -euo pipefail
build=${1:?usage: sample/render-sample.sh BUILD_DIR [MODEL_DIR] [OUT_DIR]}
models=${2:-data/sample}
out=${3:-data/sample}
render="$build/sample/parlimo-sample-render"
convert=$(command -v convert-im6.q16 || command -v convert)
montage=$(command -v montage-im6.q16 || command -v montage)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$render" --size 480 560 --yaw 0 --frame 0 -2.5 11.5 --out "$tmp/n0.ppm" "$models/head.obj"
"$render" --size 480 560 --yaw 35 --pitch 5 --frame 0 -2.5 11.5 --out "$tmp/n1.ppm" "$models/head.obj"
"$render" --size 480 560 --yaw 90 --frame 0 -2.5 11.5 --out "$tmp/n2.ppm" "$models/head.obj"
"$convert" "$tmp/n0.ppm" "$tmp/n1.ppm" "$tmp/n2.ppm" +append "$out/neutral.png"

names=("brows raise" "brows sad" "brows angry" "brows squeeze" "smile" "wide" "frown" "pucker"
  "jaw open" "jaw open left" "jaw open right" "jaw clench" "lids wide" "blink" "squint" "sleepy"
  "cheeks raise" "cheeks puff" "cheeks suck" "cheek puff right" "sneer right" "sneer left"
  "nose wrinkle" "nostril flare" "lips press" "lips roll in" "lips pout" "bare teeth"
  "smirk right" "smirk left" "mouth right" "mouth left" "AH" "A" "OO/W" "OH" "EE/YY" "TT" "TH"
  "SS" "KK/JJ" "RR" "MM" "NN" "BIG AH" "VV/FF" "PP/BB" "EH/A" "LL" "Spare")
"$render" --size 230 250 --yaw 0 --pitch 0 --frame 0 -2.8 7.4 --out "$tmp/p0000.ppm" "$models/head.obj"
"$convert" "$tmp/p0000.ppm" -set label "0000 neutral" "$tmp/t0000.png"
for k in $(seq 1 50); do
  f=$(printf "%04d" "$k")
  "$render" --size 230 250 --yaw 0 --pitch 0 --frame 0 -2.8 7.4 --out "$tmp/p$f.ppm" "$models/poses/head.$f.obj"
  "$convert" "$tmp/p$f.ppm" -set label "$f ${names[$((k-1))]}" "$tmp/t$f.png"
done
"$montage" "$tmp"/t*.png -tile 8x -geometry +3+3 -font DejaVu-Sans -pointsize 13 -background '#2b2b2e' -fill '#e8e8e8' \
  "$out/poses.png"
# 256-colour PNGs keep the committed pictures small.
"$convert" "$out/poses.png" -colors 256 "PNG8:$out/poses.png"
"$convert" "$out/neutral.png" -colors 256 "PNG8:$out/neutral.png"
echo "wrote $out/neutral.png and $out/poses.png"
