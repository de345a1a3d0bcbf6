#!/usr/bin/env bash
# Makes the sample's line of dialogue with the espeak-ng program: line1.wav, byte for byte
# data/sample/line1.wav, and line1.phonemes, its phonemes with estimated times (the
# committed data/sample/line1.phonemes holds espeak-ng's own events, recorded when the
# line was made, which the program cannot give: data/sample/README says more).
# usage: sample/make-dialogue.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=${1:?usage: sample/make-dialogue.sh BUILD_DIR [OUT_DIR]}
out=${2:-data/sample}
"$build/sample/parlimo-sample-speak" --voice en-us --rate 145 --pitch 42 --pad-ms 400 \
  --text "Hello! I'm the Parlimo sample head. Watch my lips move. Wow, feel free to play with my face!" \
  --wav "$out/line1.wav" --phonemes "$out/line1.phonemes"
