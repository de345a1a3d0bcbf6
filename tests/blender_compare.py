# What the Blender client checks share: the batch tool's OBJ frames as points, and the
# farthest any point of one set lies from the other. Imported by the check scripts that
# Blender runs headless (tests/avatar/blender_avatar_check.py, tests/tools/blender_check.py).
import sys

import numpy
numpy.bool = bool  # the glTF importer of Blender 3.4 still uses what numpy 1.24 removed

from mathutils import kdtree, Vector

TOLERANCE = 1e-4


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def obj_points(path):
    """The vertices of an OBJ file that a face uses, in the file's own frame."""
    vertices, used = [], set()
    with open(path) as f:
        for line in f:
            t = line.split()
            if not t:
                continue
            if t[0] == "v":
                vertices.append(Vector((float(t[1]), float(t[2]), float(t[3]))))
            elif t[0] == "f" and len(t) >= 4:
                used.update(int(c.split("/")[0]) - 1 for c in t[1:])
    return [vertices[i] for i in sorted(used)]


def tree_of(points):
    tree = kdtree.KDTree(len(points))
    for i, p in enumerate(points):
        tree.insert(p, i)
    tree.balance()
    return tree


def farthest_apart(ours, theirs):
    """The farthest a point of either set lies from the nearest point of the other."""
    a = max(tree_of(theirs).find(p)[2] for p in ours)
    b = max(tree_of(ours).find(p)[2] for p in theirs)
    return max(a, b)
