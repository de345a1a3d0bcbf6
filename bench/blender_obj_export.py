# Blender 3.4's OBJ exporter as the peer of the model-sequence writer: imports MODEL,
# then exports it FRAMES times as one OBJ file per frame (positions and faces, as the
# sequence files hold them) and prints the fastest export.
# blender -b --factory-startup --python blender_obj_export.py -- MODEL OUT_FOLDER FRAMES
import sys
import time

import bpy

argv = sys.argv[sys.argv.index("--") + 1:]
model, folder, frames = argv[0], argv[1], int(argv[2])
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.wm.obj_import(filepath=model)
best = float("inf")
for frame in range(1, frames + 1):
    start = time.perf_counter()
    bpy.ops.wm.obj_export(filepath=f"{folder}/blender.{frame:04d}.obj", export_animation=False,
                          apply_modifiers=True, export_selected_objects=False, export_uv=False,
                          export_normals=False, export_colors=False, export_materials=False,
                          export_material_groups=True)
    best = min(best, time.perf_counter() - start)
print(f"blender_obj_export_seconds {best:.6f}")
