// Frame evaluation: the neutral plus the performance groups' pad blends (gain 1.3) plus
// the two phoneme tracks' Catmull-Rom splines, written into the working shape.
// Weights and gains are applied in double precision and the sums rounded to single
// precision when stored; the per-vertex functions and the block kernel of
// evaluate_frame perform the same operations in the same order, so they agree exactly.
// The kernel takes its poses and weights from pose_weights, which is also what the
// glTF export animates, so the two cannot disagree about a frame.
#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "anim/scene.h"
#include "mesh/mesh.h"

namespace {

// Turns a frame number into vertex positions in the working shape. evaluate_frame calls
// pose_weights, which refreshes two records in g_scene, groupBlends from the pads and segments
// from the key lists, and combines them into pose slots and factors. plan_frame resolves the slots
// to pose rows, then the block loop sums offsets from the neutral and stores the result.
// group_offset and phoneme_offset compute the same sums for one vertex from the same records. The
// splines read the key lists, not the tracks, so rebuild_key_lists has to run after a key changes.
constexpr double kGroupGain = 1.3;  // exaggerates the linked poses by 30 %

// A frame outside the pad tracks takes the nearest end, so -5 reads frame 0 and 20000 reads frame
// 10001.
int clamp_pad_frame(int frame) { return std::clamp(frame, 0, kPadFrames - 1); }

// A pose number from a file may be anything; outside the pose set it shows the rest shape.
int valid_slot(int slot) { return slot >= 0 && slot < kPoseSlots ? slot : kRestSlot; }

// Pose slot of control point k of a key list (the two range tests in this order).
int control_slot(const KeyList& list, int k, bool before) {
    const int len = list.length;
    // Before the first rebuild a list is empty, and its track shows the rest shape.
    if (len == 0) return kRestSlot;
    int index = k;
    // Control points beyond the list repeat its end entry: with 4 entries, k = -1 reads entry 0
    // and k = 4 reads entry 3. Once the list has an entry, both branches give the same index.
    if (before) {
        if (k <= 0) index = 0;
        if (k >= len) index = len - 1;
    } else {
        if (k >= len) index = len - 1;
        if (k <= 0) index = 0;
    }
    return valid_slot(list.entries[index].pose);
}

constexpr int kControlPoints = 4;  // of a Catmull-Rom segment: the keys around it and its two ends

struct SplineTerms {
    int slots[kControlPoints];
    double coefficients[kControlPoints];
};

// Reads the segment that locate_segments stored for the track, so that must have run for the frame
// first. The coefficients sum to 2 and callers halve them: at t = 0.5 they are -0.125, 1.125,
// 1.125 and -0.125.
SplineTerms spline_terms(int track) {
    const Scene& s = g_scene;
    const KeyList& list = s.keyLists[track];
    const int seg = s.segments[track].segment;
    SplineTerms terms;
    terms.slots[0] = control_slot(list, seg - 1, true);
    for (int i = 1; i < kControlPoints; ++i) terms.slots[i] = control_slot(list, seg - 1 + i, false);
    const double t = s.segments[track].t;
    // The powers are rounded to single precision exactly as in catmull_rom; dropping the casts in
    // one place would make the results differ in the last bits.
    const double t2 = static_cast<float>(t * t);
    const double t3 = static_cast<float>(t * t * t);
    terms.coefficients[0] = -t + 2.0 * t2 - t3;
    terms.coefficients[1] = 2.0 - 5.0 * t2 + 3.0 * t3;
    terms.coefficients[2] = t + 4.0 * t2 - 3.0 * t3;
    terms.coefficients[3] = t3 - t2;
    return terms;
}

// The first track counts even with an empty list, as control_slot then gives the rest slot. A
// rebuild leaves at least two entries in each list, so after it the second track counts too, with
// or without keys.
int track_count() { return g_scene.keyLists[1].length > 0 ? 2 : 1; }

// Views a pose as a flat run of floats in which vertex v starts at 3 * v, which relies on Vec3
// being three packed floats.
const float* slot_floats(int slot) { return reinterpret_cast<const float*>(std::as_const(g_poses).slot(slot)); }

}  // namespace

// Bilinear corner weights scaled by the distance m from the pad's centre, so they sum to m and the
// neutral takes 1 - m. For (0.6, 0): m = 0.6, u = 0.8, v = 0.5, giving 0.24, 0.06, 0.24, 0.06 and
// neutral 0.4. At the centre all four are 0.
PadWeights pad_to_weights(float x, float y) {
    double m = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    // A pad corner lies about 1.41 from the centre; without the cap the neutral weight would fall
    // below 0 there.
    if (m > 1.0) m = 1.0;
    const double u = static_cast<float>((x + 1.0) / 2.0);
    const double v = static_cast<float>((y + 1.0) / 2.0);
    PadWeights w;
    w.weights[0] = static_cast<float>(u * v * m);
    w.weights[1] = static_cast<float>((1.0 - u) * v * m);
    w.weights[2] = static_cast<float>(u * (1.0 - v) * m);
    w.weights[3] = static_cast<float>((1.0 - u) * (1.0 - v) * m);
    w.neutralWeight = static_cast<float>(1.0 - m);
    return w;
}

void compute_group_blends(int frame) {
    Scene& s = g_scene;
    frame = clamp_pad_frame(frame);
    for (int g = 0; g < kGroupCount; ++g) {
        const PerformanceGroup& group = s.groups[g];
        // A disabled group keeps its earlier record, so readers of groupBlends test enabled first.
        if (!group.enabled) continue;
        GroupBlend& b = s.groupBlends[g];
        b.links = group.links;
        b.padX = group.padX[frame];
        b.padY = group.padY[frame];
        const PadWeights w = pad_to_weights(b.padX, b.padY);
        b.weights = w.weights;
        b.neutralWeight = w.neutralWeight;
    }
    // The clamped frame is stored, since group_offset compares against a clamped one.
    s.blendFrame = frame;
}

// Adds up each enabled group's weighted differences from the neutral, gain included. The result is
// a displacement, so the caller adds the neutral position itself.
Vec3 group_offset(int frame, int vertex) {
    Scene& s = g_scene;
    // Calls for many vertices of one frame share one blend computation. A blendFrame of -1 never
    // equals a clamped frame and so forces it.
    if (s.blendFrame != clamp_pad_frame(frame)) compute_group_blends(frame);
    const int n = g_mesh.vertexCount;
    if (n <= 0) return {};
    vertex = std::clamp(vertex, 0, n - 1);
    const float* neutral = reinterpret_cast<const float*>(g_mesh.neutral.data()) + 3 * vertex;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int g = 0; g < kGroupCount; ++g) {
        if (!s.groups[g].enabled) continue;
        const GroupBlend& b = s.groupBlends[g];
        const float* p[kPadCorners];
        for (int k = 0; k < kPadCorners; ++k) p[k] = slot_floats(valid_slot(b.links[k])) + 3 * vertex;
        for (int c = 0; c < 3; ++c) {
            const double nc = neutral[c];
            double acc = b.weights[0] * (p[0][c] - nc);
            acc += b.weights[1] * (p[1][c] - nc);
            acc += b.weights[2] * (p[2][c] - nc);
            acc += b.weights[3] * (p[3][c] - nc);
            sum[c] += kGroupGain * acc;
        }
    }
    return {static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2])};
}

void locate_segments(int frame) {
    Scene& s = g_scene;
    // Wide arithmetic: a range from a hand-edited file may sit at the ends of int.
    long long f = frame;
    // The range end is looked up one frame earlier: with range 1-100, frame 100 uses the segment
    // of frame 99. The start is applied last, so it wins if the range has no length.
    if (f >= s.rangeEnd) f = static_cast<long long>(s.rangeEnd) - 1;
    if (f <= s.rangeStart) f = s.rangeStart;
    for (int track = 0; track < 2; ++track) {
        const KeyList& list = s.keyLists[track];
        SegmentState& state = s.segments[track];
        // Segment 1 at t = 0 remains if no segment is found below; the spline then puts its whole
        // weight on list entry 1.
        state = SegmentState{};
        int found = -1;
        // Only pairs of entries inside the list are examined: the entry after the last
        // one is not part of the list.
        for (int i = 0; i + 1 < list.length; ++i) {
            const KeyEntry& a = list.entries[i];
            const KeyEntry& b = list.entries[i + 1];
            const bool startKey = track == 0 ? a.pose >= 0 : a.pose > 0;
            // The last matching pair wins. The test also ensures b.frame > a.frame, so the
            // division below never has a zero divisor; a key at 9999 and the closing entry at 9999
            // form a pair that never matches.
            if (a.frame <= f && f < b.frame && b.pose >= 0 && startKey) found = i;
        }
        if (found < 0) continue;
        const KeyEntry& a = list.entries[found];
        const KeyEntry& b = list.entries[found + 1];
        // An end pose past the named ones, such as rest slot 51 in a track without keys, leaves
        // the default state in place.
        if (b.pose < 0 || b.pose > kPoseCount) continue;
        state.segment = found;
        // With keys at frames 10 and 20, frame 15 gives t = 5 / 10 = 0.5.
        state.t = static_cast<float>(f - a.frame) / static_cast<float>(b.frame - a.frame);
    }
}

// Passes through its inner points: t = 0 gives p1 and t = 1 gives p2, while p0 and p3 only shape
// the curve between them.
double catmull_rom(double p0, double p1, double p2, double p3, double t) {
    const double t2 = static_cast<float>(t * t);
    const double t3 = static_cast<float>(t * t * t);
    return ((-t + 2.0 * t2 - t3) * p0 + (2.0 - 5.0 * t2 + 3.0 * t3) * p1 + (t + 4.0 * t2 - 3.0 * t3) * p2 +
            (t3 - t2) * p3) /
           2.0;
}

// Unlike group_offset, this does not prepare its own record: locate_segments must have run for the
// wanted frame.
Vec3 phoneme_offset(int vertex) {
    const int n = g_mesh.vertexCount;
    if (n <= 0) return {};
    vertex = std::clamp(vertex, 0, n - 1);
    const float* neutral = reinterpret_cast<const float*>(g_mesh.neutral.data()) + 3 * vertex;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int track = 0; track < track_count(); ++track) {
        const SplineTerms terms = spline_terms(track);
        const float* p[kControlPoints];
        for (int k = 0; k < kControlPoints; ++k) p[k] = slot_floats(terms.slots[k]) + 3 * vertex;
        const double* a = terms.coefficients;
        for (int c = 0; c < 3; ++c) {
            const double value = (a[0] * p[0][c] + a[1] * p[1][c] + a[2] * p[2][c] + a[3] * p[3][c]) / 2.0;
            // Each track's spline yields a full position, so the neutral is subtracted per track
            // before the tracks are added.
            sum[c] += value - neutral[c];
        }
    }
    return {static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2])};
}

namespace {

// The sums are built in blocks so that their buffers have a fixed size whatever the vertex count.
constexpr int kBlockVertices = 256;
constexpr int kBlockFloats = 3 * kBlockVertices;

// The weights' slots as rows of the pose set.
struct FramePlan {
    const float* groupPose[kGroupCount][kPadCorners];
    const float* trackPose[2][kControlPoints];
};

// Fills only the first w.groups and w.tracks rows; the others stay uninitialised and must not be
// read.
FramePlan plan_frame(const PoseWeights& w) {
    FramePlan plan;
    for (int g = 0; g < w.groups; ++g)
        for (int k = 0; k < kPadCorners; ++k) plan.groupPose[g][k] = slot_floats(w.groupSlots[g][k]);
    for (int t = 0; t < w.tracks; ++t)
        for (int k = 0; k < kControlPoints; ++k) plan.trackPose[t][k] = slot_floats(w.trackSlots[t][k]);
    return plan;
}

// Group displacement of floats [0, count) of one block, added into sum.
void add_group(double* __restrict sum, const float* __restrict neutral, const float* __restrict p0,
               const float* __restrict p1, const float* __restrict p2, const float* __restrict p3,
               const double* w, int count) {
    // The terms are added in the same order as in group_offset; regrouping them could change the
    // rounding. The __restrict pointers require that sum overlaps none of the inputs.
    const double w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
    for (int j = 0; j < count; ++j) {
        const double nc = neutral[j];
        double acc = w0 * (p0[j] - nc);
        acc += w1 * (p1[j] - nc);
        acc += w2 * (p2[j] - nc);
        acc += w3 * (p3[j] - nc);
        sum[j] += kGroupGain * acc;
    }
}

void add_track(double* __restrict sum, const float* __restrict neutral, const float* __restrict p0,
               const float* __restrict p1, const float* __restrict p2, const float* __restrict p3,
               const double* a, int count) {
    const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    for (int j = 0; j < count; ++j) {
        const double value = (a0 * p0[j] + a1 * p1[j] + a2 * p2[j] + a3 * p3[j]) / 2.0;
        sum[j] += value - neutral[j];
    }
}

}  // namespace

// Disabled groups are left out and the enabled ones packed to the front, so a row index here is
// not a group number.
PoseWeights pose_weights(int frame) {
    // The header writes these array sizes as plain numbers; the asserts stop the build if the
    // constants move away from them.
    static_assert(std::tuple_size_v<decltype(PoseWeights::slot)> == kPoseSlots);
    static_assert(std::tuple_size_v<decltype(PoseWeights::trackSlots)::value_type> == kControlPoints);
    const Scene& s = g_scene;
    compute_group_blends(frame);
    locate_segments(frame);
    PoseWeights w;
    for (int g = 0; g < kGroupCount; ++g) {
        if (!s.groups[g].enabled) continue;
        const GroupBlend& b = s.groupBlends[g];
        for (int k = 0; k < kPadCorners; ++k) {
            w.groupSlots[w.groups][k] = valid_slot(b.links[k]);
            w.padWeights[w.groups][k] = b.weights[k];
            // Added, not assigned, because several links or control points may name the same slot.
            w.slot[w.groupSlots[w.groups][k]] += kGroupGain * b.weights[k];
        }
        ++w.groups;
    }
    w.tracks = track_count();
    for (int track = 0; track < w.tracks; ++track) {
        const SplineTerms terms = spline_terms(track);
        for (int k = 0; k < kControlPoints; ++k) {
            w.trackSlots[track][k] = terms.slots[k];
            w.splineCoefficients[track][k] = terms.coefficients[k];
            w.slot[terms.slots[k]] += terms.coefficients[k] / 2.0;
        }
    }
    return w;
}

void evaluate_frame(int frame) {
    Scene& s = g_scene;
    const Mesh& m = g_mesh;
    s.currentFrame = frame;
    const PoseWeights weights = pose_weights(frame);
    const int n = m.vertexCount;
    // Returns only after pose_weights, so the frame's records are up to date even for an empty
    // model.
    if (n <= 0) return;

    const FramePlan plan = plan_frame(weights);
    const float* neutral = reinterpret_cast<const float*>(m.neutral.data());
    float* working = reinterpret_cast<float*>(g_poses.working());
    alignas(64) double groupSum[kBlockFloats];
    alignas(64) double phonemeSum[kBlockFloats];
    bool keep[kBlockVertices];

    for (int v0 = 0; v0 < n; v0 += kBlockVertices) {
        // The last block may be short: 600 vertices make blocks of 256, 256 and 88.
        const int count = std::min(kBlockVertices, n - v0);
        bool any = false;
        for (int i = 0; i < count; ++i) {
            const int v = v0 + i;
            const int group = std::clamp(m.vertexGroup[v], 0, kMaxGroups - 1);
            // A vertex that is not kept retains whatever the working shape held before.
            keep[i] = (!s.visibleOnly || m.drawn[v]) && m.groupHasFaces[group];
            any |= keep[i];
        }
        if (!any) continue;

        const int j0 = 3 * v0, floats = 3 * count;
        const float* nb = neutral + j0;
        std::fill_n(groupSum, floats, 0.0);
        std::fill_n(phonemeSum, floats, 0.0);
        for (int g = 0; g < weights.groups; ++g) {
            const float* const* p = plan.groupPose[g];
            add_group(groupSum, nb, p[0] + j0, p[1] + j0, p[2] + j0, p[3] + j0, weights.padWeights[g].data(), floats);
        }
        for (int t = 0; t < weights.tracks; ++t) {
            const float* const* p = plan.trackPose[t];
            add_track(phonemeSum, nb, p[0] + j0, p[1] + j0, p[2] + j0, p[3] + j0, weights.splineCoefficients[t].data(),
                      floats);
        }
        for (int i = 0; i < count; ++i) {
            if (!keep[i]) continue;
            for (int c = 0; c < 3; ++c) {
                const int j = 3 * i + c;
                // Each sum is rounded to float before the addition, as the returns of group_offset
                // and phoneme_offset are.
                const float offset = static_cast<float>(groupSum[j]) + static_cast<float>(phonemeSum[j]);
                working[j0 + j] = offset + nb[j];
            }
        }
    }
}

// Blends the two whole frames around t, leaving currentFrame at the later one and the mix in the
// working shape.
void evaluate_at_time(float t) {
    Scene& s = g_scene;
    // Written as a negation so that NaN becomes 0 as well as negative times.
    if (!(t >= 0.0f)) t = 0.0f;
    s.visibleOnly = false;
    // This also evaluates the current frame into the working shape, so it has to come before the
    // two evaluations below.
    rebuild_key_lists();
    const int f0 = static_cast<int>(std::floor(t));
    const int f1 = f0 + 1;
    const double a = t - static_cast<float>(f0);
    evaluate_frame(f0);
    const int n = g_mesh.vertexCount;
    // The second evaluation overwrites the working shape, so the first result is copied out.
    const std::vector<Vec3> earlier(g_poses.working(), g_poses.working() + n);
    evaluate_frame(f1);
    float* working = reinterpret_cast<float*>(g_poses.working());
    const float* copy = reinterpret_cast<const float*>(earlier.data());
    // The later frame takes the weight 1 - a, so that a whole time t shows frame t + 1
    // exactly: the host's frames count from 0 where the scene's count from 1.
    for (int j = 0; j < 3 * n; ++j)
        working[j] = static_cast<float>((1.0 - a) * working[j] + a * copy[j]);
}
