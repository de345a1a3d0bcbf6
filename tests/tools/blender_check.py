# Blender as a client of the exported file: imports it headless, evaluates the mesh at
# the first, a middle and the last frame of the take and compares the points with the
# batch tool's model sequence of the same take; the faces must point outward.
# blender -b --factory-startup --python-exit-code 1 --python blender_check.py --
#     FILE.glb SEQUENCE_BASE RANGE_START RANGE_END RATE
import json
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import bpy

from blender_compare import TOLERANCE, fail, farthest_apart, obj_points


def glb_target_names(path):
    """mesh.extras.targetNames from the GLB's JSON chunk."""
    with open(path, "rb") as f:
        data = f.read()
    length, kind = struct.unpack_from("<II", data, 12)
    if data[:4] != b"glTF" or kind != 0x4E4F534A:
        fail(f"{path} is no GLB file")
    document = json.loads(data[20:20 + length])
    return document["meshes"][0].get("extras", {}).get("targetNames", [])


def signed_volume(mesh, matrix):
    total = 0.0
    for poly in mesh.polygons:
        c = [matrix @ mesh.vertices[i].co for i in poly.vertices]
        for i in range(1, len(c) - 1):
            total += c[0].dot(c[i].cross(c[i + 1])) / 6.0
    return total


argv = sys.argv[sys.argv.index("--") + 1:]
path, base, start, end, rate = argv[0], argv[1], int(argv[2]), int(argv[3]), float(argv[4])
names = glb_target_names(path)
if not names:
    fail(f"{path} names no morph targets")

bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
scene.render.fps = int(rate)
bpy.ops.import_scene.gltf(filepath=path)
meshes = [o for o in bpy.data.objects if o.type == "MESH"]
if len(meshes) != 1:
    fail(f"{len(meshes)} mesh objects imported, one expected")
face = meshes[0]
keys = face.data.shape_keys
got_names = [k.name for k in keys.key_blocks][1:] if keys else []
if got_names != names:
    fail(f"shape keys {got_names}, expected {names}")

# The sliders stay as the importer leaves them, so the faces compared are what a
# Blender user sees: its 3.4 importer widens a slider from the first key only and
# clamps every later value to it.
fcurves = keys.animation_data.action.fcurves

# The importer keys time t at frame t x fps.
first_key = min(p.co.x for fc in fcurves for p in fc.keyframe_points)
for frame in (start, (start + end) // 2, end):
    scene.frame_set(int(round(first_key)) + frame - start)
    evaluated = face.evaluated_get(bpy.context.evaluated_depsgraph_get())
    mesh = evaluated.to_mesh()
    ours = [face.matrix_world @ v.co for v in mesh.vertices]
    volume = signed_volume(mesh, face.matrix_world)
    evaluated.to_mesh_clear()
    theirs = obj_points(f"{base}.{frame:04d}.obj")
    apart = farthest_apart(ours, theirs)
    print(f"frame {frame}: {len(ours)} Blender points, {len(theirs)} OBJ points, farthest apart "
          f"{apart:.3g}, signed volume {volume:.6g}")
    if apart > TOLERANCE:
        fail(f"frame {frame}: the points differ by up to {apart:.3g}")
    if volume <= 0.0:
        fail(f"frame {frame}: signed volume {volume}: the faces point inward")
print("OK")
