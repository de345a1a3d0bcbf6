# Blender as a client of an avatar written back: imports it headless, evaluates every
# mesh with shape keys (armature and shape-key animation applied) at three frames of
# the take and compares their points with the batch tool's model sequence of the same
# take on the avatar.
# blender -b --factory-startup --python-exit-code 1 --python blender_avatar_check.py --
#     FILE.glb SEQUENCE_BASE RANGE_START RANGE_END RATE
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import bpy

from blender_compare import TOLERANCE, fail, farthest_apart, obj_points


argv = sys.argv[sys.argv.index("--") + 1:]
path, base, start, end, rate = argv[0], argv[1], int(argv[2]), int(argv[3]), float(argv[4])

bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
scene.render.fps = int(rate)
bpy.ops.import_scene.gltf(filepath=path)
faces = [o for o in bpy.data.objects if o.type == "MESH" and o.data.shape_keys]
if not faces:
    fail(f"{path}: no mesh with shape keys imported")
actions = [o.data.shape_keys.animation_data.action for o in faces
           if o.data.shape_keys.animation_data and o.data.shape_keys.animation_data.action]
if len(actions) != len(faces):
    fail(f"{len(faces)} meshes with shape keys, {len(actions)} of them animated")
print("meshes " + " ".join(sorted(o.data.name for o in faces)))

first_key = min(p.co.x for a in actions for fc in a.fcurves for p in fc.keyframe_points)
for frame in (start, (start + end) // 2, end):
    scene.frame_set(int(round(first_key)) + frame - start)
    depsgraph = bpy.context.evaluated_depsgraph_get()
    ours = []
    for o in faces:
        evaluated = o.evaluated_get(depsgraph)
        mesh = evaluated.to_mesh()
        ours.extend(evaluated.matrix_world @ v.co for v in mesh.vertices)
        evaluated.to_mesh_clear()
    theirs = obj_points(f"{base}.{frame:04d}.obj")
    apart = farthest_apart(ours, theirs)
    print(f"frame {frame}: {len(ours)} Blender points, {len(theirs)} OBJ points, farthest apart {apart:.3g}")
    if apart > TOLERANCE:
        fail(f"frame {frame}: the points differ by up to {apart:.3g}")
print("OK")
