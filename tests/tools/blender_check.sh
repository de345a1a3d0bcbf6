#!/usr/bin/env bash
# The sample take exported by the batch tool, checked by the glTF validator and by
# Blender 3.4 against the batch tool's model sequence of the same take.
# blender_check.sh PARLIMO_CLI BLENDER NODE SAMPLE_FOLDER
set -euo pipefail
cli=$1 blender=$2 node=$3 sample=$4
here=$(cd "$(dirname "$0")" && pwd)
command -v "$blender" >/dev/null || { echo "FAIL: Blender ($blender) is not installed: run scripts/install-deps"; exit 1; }
command -v "$node" >/dev/null || { echo "FAIL: node ($node) is not installed: run scripts/install-deps"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

inputs=(--model "$sample/head.obj" --poses "$sample/poses/head.0001.obj" --scene "$sample/take1.scene")
"$cli" gltf "${inputs[@]}" --out "$work/take.glb" 2>&1 | tail -n 1
"$node" "$here/gltf_validator/validate.mjs" "$work/take.glb"
mkdir "$work/seq"
"$cli" sequence "${inputs[@]}" --out "$work/seq/take.obj" >/dev/null 2>&1
# The sample take: frames 1-252 at 30 frames per second.
status=0
"$blender" -b --factory-startup --python-exit-code 1 --python "$here/blender_check.py" -- \
  "$work/take.glb" "$work/seq/take" 1 252 30 >"$work/blender.log" 2>&1 || status=$?
grep -E '^(frame |FAIL|OK$)|Error' "$work/blender.log" || true
if [ "$status" -ne 0 ] || ! grep -q '^OK$' "$work/blender.log"; then
  echo "FAIL: Blender's check ended with status $status"
  tail -n 30 "$work/blender.log"
  exit 1
fi
