// meshout: which triangles of a host mesh are written as one quad: pairs that share
// the edge from corner 0 to corner 2, hidden in both, found through an index on that
// diagonal. Depends on the host SDK's face record only.
#pragma once

#include <vector>

#include "hostsdk/core/object.h"

// For each face, the face it is written with: mate[i] = j for the later face j that
// face i takes (the first unused later face whose corner a is i's corner c and whose
// corner c is i's corner a, edge 2 hidden in both), mate[j] = i, and -1 for a face
// written alone. (a, c) is (0, 2), or (2, 0) for a mirrored node.
std::vector<int> find_quad_pairs(const Face* faces, int count, int a, int c);
