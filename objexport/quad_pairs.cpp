// meshout: the quad search. Faces are taken in order, and each unused face with a
// hidden diagonal takes the first unused later face with the reversed diagonal; an
// index from each diagonal to its faces (in face order) with a cursor past the used
// ones finds that face in constant expected time, so a head of any size pairs in one
// pass. Standard library only.
#include "objexport/quad_pairs.h"

#include <cstdint>
#include <unordered_map>

namespace {

bool diagonal_hidden(const Face& f) { return f.getEdgeVis(2) == 0; }

uint64_t diagonal_key(uint32_t from, uint32_t to) { return (static_cast<uint64_t>(from) << 32) | to; }

}  // namespace

std::vector<int> find_quad_pairs(const Face* faces, int count, int a, int c) {
    std::vector<int> mate(count > 0 ? static_cast<size_t>(count) : 0, -1);
    if (count <= 0) return mate;

    // Faces by their diagonal (corner a to corner c), each list in face order.
    std::unordered_map<uint64_t, int> groupOf;
    groupOf.reserve(static_cast<size_t>(count));
    std::vector<int> faceGroup(static_cast<size_t>(count), -1);
    std::vector<int> groupSize;
    for (int j = 0; j < count; ++j) {
        if (!diagonal_hidden(faces[j])) continue;
        auto [it, fresh] =
            groupOf.try_emplace(diagonal_key(faces[j].v[a], faces[j].v[c]), static_cast<int>(groupSize.size()));
        if (fresh) groupSize.push_back(0);
        faceGroup[j] = it->second;
        ++groupSize[it->second];
    }
    std::vector<int> start(groupSize.size() + 1, 0);
    for (size_t g = 0; g < groupSize.size(); ++g) start[g + 1] = start[g] + groupSize[g];
    std::vector<int> cursor(start.begin(), start.end() - 1);
    std::vector<int> members(static_cast<size_t>(start.back()));
    {
        std::vector<int> fill(cursor);
        for (int j = 0; j < count; ++j)
            if (faceGroup[j] >= 0) members[fill[faceGroup[j]]++] = j;
    }

    for (int i = 0; i < count; ++i) {
        if (mate[i] != -1 || faceGroup[i] < 0) continue;
        auto it = groupOf.find(diagonal_key(faces[i].v[c], faces[i].v[a]));
        if (it == groupOf.end()) continue;
        const int g = it->second;
        int& k = cursor[g];
        // Every face before i is used, and i is used once this step is done, so the
        // cursor may pass both for good.
        while (k < start[g + 1] && (members[k] <= i || mate[members[k]] != -1)) ++k;
        if (k == start[g + 1]) continue;
        const int j = members[k++];
        mate[i] = j;
        mate[j] = i;
    }
    return mate;
}
