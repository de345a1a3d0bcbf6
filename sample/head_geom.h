// The sample head of Parlimo as the generator builds it: a procedural character head
// (skin with mouth and eye openings, mouth cavity, teeth, tongue, eyeballs) with the
// per-vertex tags the pose deformers need. Standard library only; see make_head.cpp.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace sample {

// Double-precision point of the modelling frame: x = the character's left, y up,
// z = the direction the face looks. make_head.cpp turns it into the core's frame.
struct P3 {
    double x = 0, y = 0, z = 0;
};
inline P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 operator*(P3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline P3 operator*(double s, P3 a) { return a * s; }
inline double dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline P3 cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double len(P3 a) { return std::sqrt(dot(a, a)); }
inline P3 unit(P3 a) { double l = len(a); return l > 0 ? a * (1.0 / l) : a; }
inline P3 lerp(P3 a, P3 b, double t) { return a + (b - a) * t; }

// Which part of the head a vertex belongs to.
enum Part : int { Skin, MouthBag, LidTube, Eyeball, TeethUpper, TeethLower, Tongue };

// Per-vertex tags, fixed at construction, read by the pose deformers.
struct VTag {
    Part part = Skin;
    int side = 0;          // eye / eyeball side: +1 the character's left (x > 0), -1 right
    int mouthSide = 0;     // +1 on or above the mouth opening (upper lip), -1 below, 0 elsewhere
    int lidSide = 0;       // +1 upper lid, -1 lower lid, 0 elsewhere (skin near an eye slit)
    double mouthS = 0;     // column across the mouth: -1 right corner .. 0 middle .. +1 left corner
    double lipT = 9;       // 0 at the lip contact line, 1 at the vermilion border, larger outside
    double lidS = 0;       // across the eye slit: -1 inner corner .. +1 outer corner
    double lidW = 0;       // how much of the lid rotation the vertex takes (1 at the lid margin)
    double lidCloseU = 0;  // rotation (radians) that takes the upper margin here onto the meeting line
    double lidCloseL = 0;  // same for the lower margin
    int ring = 0;          // depth ring of mouth bag or lid tube vertices (1 = first inside the opening)
    int loopVertex = -1;   // bag / tube: the skin vertex of the opening this vertex hangs from
    P3 local;              // tongue: (across, up, along) in -1..1; teeth: (arc -1..1, 0, 0)
};

struct Landmarks {
    double mouthY = 0, mouthZ = 0, mouthHalfWidth = 0;  // lip contact line at the middle
    P3 eye[2];             // eyeball centres, [0] right (x < 0), [1] left
    double eyeRadius = 0;
    double lidRadius = 0;
    P3 hinge;              // jaw hinge (on the x = 0 axis)
    P3 tongueCentre;
    double neutralLidAngleU[2] = {0, 0};  // not used by poses; kept for reports
};

struct HeadMesh {
    std::vector<P3> p;                    // neutral positions
    std::vector<VTag> tag;
    std::vector<std::vector<int>> faces;  // corner lists, counter-clockwise seen from outside
    std::vector<int> faceGroup;           // index into groups
    std::vector<std::string> groups;
    Landmarks lm;
};

// Resolution knobs. density 1 is the committed head; larger values tessellate the
// same surfaces and the same poses more finely (the benchmark scale option).
struct BuildOptions {
    double density = 1.0;
};

void build_head(HeadMesh& head, const BuildOptions& options);

// Fixes face orientation per connected shell (consistent, outward) and checks that
// every shell is closed; returns a description of the first problem, or "".
std::string orient_and_check(HeadMesh& head);

constexpr int kPoseTotal = 50;
struct PoseInfo {
    const char* name;      // what the pose shows
    const char* group;     // performance group label (poses 1-32) or "phoneme"
};
const PoseInfo& pose_info(int k);  // k = 1..50

// Pose k (1..50) of the head: positions for every vertex of head.p.
std::vector<P3> make_pose(const HeadMesh& head, int k);

// Smooth helpers shared by the builder and the poses.
inline double clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
inline double smooth(double e0, double e1, double x) {
    double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
inline double gauss(double d2, double r) { return std::exp(-d2 / (r * r)); }

}  // namespace sample
