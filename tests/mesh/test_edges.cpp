// Edge list, visible edges and vertex normals.
#include "tests/core/core_fixture.h"

#include <random>
#include <set>

namespace {

// Zips the three parallel edge arrays into triples, so one EXPECT_EQ checks both ends, the owning
// face and the order of the list.
std::vector<std::array<int, 3>> edges() {
    std::vector<std::array<int, 3>> out;
    for (int e = 0; e < g_mesh.edgeCount; ++e) out.push_back({g_mesh.edgeA[e], g_mesh.edgeB[e], g_mesh.edgeFace[e]});
    return out;
}

// The list as a search of the edges so far for every candidate builds it.
std::vector<std::array<int, 3>> edges_by_search() {
    std::vector<std::array<int, 3>> out;
    for (int f = 0; f < g_mesh.faceCount; ++f) {
        const int first = g_mesh.faceStart[f], n = g_mesh.faceEnd[f] - first;
        // A single corner would otherwise pair with itself, since (0 + 1) % 1 is 0. With two
        // corners the second candidate is the first one reversed, so the face gives one edge.
        if (n < 2) continue;
        for (int k = 0; k < n; ++k) {
            int a = g_mesh.corners[first + k], b = g_mesh.corners[first + (k + 1) % n];
            // Smaller vertex first, so an edge walked in opposite directions by two faces counts
            // as the same one.
            if (b < a) std::swap(a, b);
            bool found = false;
            for (const auto& e : out) found |= e[0] == a && e[1] == b;
            // The first face to reach an edge owns it; later faces add nothing. A corner repeated
            // in a row gives an edge {a, a}, which is kept like the others.
            if (!found) out.push_back({a, b, f});
        }
    }
    return out;
}

}  // namespace

using Edges = CoreTest;

TEST_F(Edges, QuadAndTwoTriangles) {
    using L = std::vector<std::array<int, 3>>;
    load_text("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl a\nf 1 2 3 4\n");
    build_edge_list();
    EXPECT_EQ(edges(), (L{{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {0, 3, 0}}));
    load_text("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl a\nf 1 2 3\nf 1 3 4\n");
    build_edge_list();
    // The second triangle has corners 0, 2, 3. Its edge 0-2 already belongs to face 0, so it adds
    // only 2-3 and 3-0, the latter stored as 0, 3.
    EXPECT_EQ(edges(), (L{{0, 1, 0}, {1, 2, 0}, {0, 2, 0}, {2, 3, 1}, {0, 3, 1}}));
}

TEST_F(Edges, SameEdgesOrderAndOwnersAsTheSearch) {
    const unsigned seed = std::random_device{}();
    // A failure prints the seed, which is enough to rebuild the same model.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::string text;
    for (int v = 0; v < 60; ++v) text += "v 0 0 0\n";
    text += "usemtl a\n";
    for (int f = 0; f < 300; ++f) {
        const int n = 1 + static_cast<int>(rng() % 6);
        text += "f";
        for (int c = 0; c < n; ++c) text += " " + std::to_string(1 + rng() % 60);
        text += "\n";
    }
    load_text(text);
    build_edge_list();
    EXPECT_EQ(edges(), edges_by_search());
}

// A model of enough corners for the list to be built on several threads: the first
// candidate of every edge in face order, found with a set of the pairs seen so far.
TEST_F(Edges, ALargeModelHasTheEdgesOfItsFacesInFaceOrder) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    constexpr int kVertices = 3000, kFaces = 30000;
    std::string text;
    for (int v = 0; v < kVertices; ++v) text += "v 0 0 0\n";
    text += "usemtl a\n";
    for (int f = 0; f < kFaces; ++f) {
        const int n = 1 + static_cast<int>(rng() % 5);
        const int near = static_cast<int>(rng() % kVertices);  // corners close together, so edges repeat
        text += "f";
        // The modulo wraps the window at the last vertex: near 2995 plus 10 gives 3005 % 3000 = 5,
        // written as number 6.
        for (int c = 0; c < n; ++c) text += " " + std::to_string(1 + (near + static_cast<int>(rng() % 12)) % kVertices);
        text += "\n";
    }
    load_text(text);
    build_edge_list();
    std::vector<std::array<int, 3>> expected;
    std::set<std::pair<int, int>> seen;
    for (int f = 0; f < g_mesh.faceCount; ++f) {
        const int first = g_mesh.faceStart[f], n = g_mesh.faceEnd[f] - first;
        for (int k = 0; n >= 2 && k < n; ++k) {
            const int a = g_mesh.corners[first + k], b = g_mesh.corners[first + (k + 1) % n];
            if (seen.insert({std::min(a, b), std::max(a, b)}).second) expected.push_back({std::min(a, b), std::max(a, b), f});
        }
    }
    // Faces average three corners, about 90000 in all. The check stops the test if the model is
    // too small to exceed 65536.
    ASSERT_GT(g_mesh.cornerCount, 1 << 16);
    EXPECT_EQ(edges(), expected);
}

TEST_F(Edges, VisibleEdgesLeaveOutHiddenGroups) {
    // Static because the hook's lambda captures nothing; cleared because it outlives one run of
    // the test.
    static std::vector<std::string> texts;
    texts.clear();
    g_core_hooks.show_status = [](const char* t) { texts.emplace_back(t); };
    load_text("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 2\nusemtl a\nf 1 2 3\nusemtl b\nf 1 3 4\nf 4 5 1\n");
    build_edge_list();
    EXPECT_EQ(texts.back(), "made 7 line segments");
    EXPECT_EQ(g_mesh.visibleEdgeCount, 7);
    g_mesh.groupState[1] = GroupHidden;
    count_visible_edges();
    // Group b's faces own 2-3, 0-3, 3-4 and 0-4. The shared edge 0-2 belongs to group a's face, so
    // it stays visible and 7 - 4 = 3.
    EXPECT_EQ(g_mesh.visibleEdgeCount, 3);
    g_mesh.groupState[1] = GroupLocked;
    count_visible_edges();
    EXPECT_EQ(g_mesh.visibleEdgeCount, 7);
}

TEST_F(Edges, NormalsWeighLargerFacesMoreAndZeroAreaStaysZero) {
    load_text("v 0 0 0\nv 1 0 0\nv 0 0 1\nv 0 0 0\nv 0 0 0\nv 0 0 0\nusemtl a\nf 1 2 3\nf 4 5 6\n");
    EXPECT_TRUE(same(g_mesh.normals[0], {0, 0, 1}));
    // The second face has all its corners at one point, so its normal must stay zero and not
    // become NaN through a division by zero length.
    EXPECT_TRUE(same(g_mesh.normals[4], {0, 0, 0}));
}

TEST_F(Edges, AssignVertexGroupsTakesOnlyEditableGroups) {
    load_text("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl a\nf 1 2 3\nusemtl b\nf 1 3 4\n");
    EXPECT_EQ(g_mesh.vertexGroup[0], 1);
    g_mesh.groupState[1] = GroupLocked;
    assign_vertex_groups();
    // Vertex 0 is in both faces. With group 1 locked, only the face of group 0 can claim it.
    EXPECT_EQ(g_mesh.vertexGroup[0], 0);
    EXPECT_EQ(g_mesh.vertexGroup[3], 1);  // only the locked group uses it: unchanged
}
