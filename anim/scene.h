// The Scene: everything that varies over time in a face animation, and the evaluation
// that turns it into the working shape (pose set slot 0). Depends on the mesh module only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "anim/state.h"
#include "mesh/vec3.h"

constexpr int kGroupCount = 8;
constexpr int kPadFrames = 10002;      // pad tracks hold frames 0-10001
constexpr int kTrackFrames = 10001;    // phoneme tracks hold frames 0-10000
constexpr int kLastKeyFrame = 9999;    // keys are taken from frames 1-9999
constexpr int kNoKey = -1;
constexpr int kPadCorners = 4;         // links and weights of a group: corners UR, UL, LR, LL
constexpr int kGroupPoses = kGroupCount * kPadCorners;  // poses 1-32 are the groups' own
constexpr int kFirstPhonemePose = kGroupPoses + 1;      // poses 33-50 are the mouth shapes
constexpr int kMaxReadRangeStart = 9997;  // a range read from a file starts at most here
constexpr int kMaxReadRangeEnd = 9998;    // and ends at most here
constexpr int kDefaultSceneLength = kTrackFrames - 1;  // frames written until a save without audio

enum RateMode : int { RateFilm = 0, RateVideo = 1, RatePal = 2 };

struct PerformanceGroup {
    std::string name;                  // label, at most 254 characters
    bool enabled = false;              // takes part in evaluation; written to the scene file
    std::array<int, kPadCorners> links{};  // pose slots of the pad corners UR, UL, LR, LL
    std::array<float, kPadFrames> padX{};
    std::array<float, kPadFrames> padY{};
};

// -1 for no key, else a pose slot; index = frame 0-10000 (0 and 10000 are never keys).
using PhonemeTrack = std::array<int, kTrackFrames>;

struct KeyEntry {
    int frame = 0;
    int pose = 0;
};

// (0, first pose), the keys in frame order, (9999, last pose); length n + 2.
struct KeyList {
    std::array<KeyEntry, kTrackFrames> entries{};
    int length = 0;                    // 0 until the first rebuild
};

struct PadWeights {
    std::array<float, kPadCorners> weights{};
    float neutralWeight = 1.0f;
};

struct GroupBlend {
    std::array<int, kPadCorners> links{};
    float neutralWeight = 1.0f;
    std::array<float, kPadCorners> weights{};
    float padX = 0.0f, padY = 0.0f;
};

struct SegmentState {
    int segment = 1;                   // list entry that starts the segment of the frame
    float t = 0.0f;                    // 0 at its start key, 1 at its end key
};

struct Scene {
    int currentFrame = 1;
    int rangeStart = 1;
    int rangeEnd = 9999;
    float frameRate = 30.0f;
    int sceneLength = kDefaultSceneLength;  // frames the scene writer writes
    RateMode rateMode = RateVideo;
    std::string modelName;             // path of the model loaded last, or the one a scene read names
    std::string targetName;            // pose file path chosen last, or the one a scene read names
    std::array<PerformanceGroup, kGroupCount> groups;
    std::array<PhonemeTrack, 2> tracks{};
    std::array<KeyList, 2> keyLists;
    std::array<GroupBlend, kGroupCount> groupBlends;
    int blendFrame = -1;               // frame groupBlends were computed for (-1: none)
    std::array<SegmentState, 2> segments;
    bool visibleOnly = false;          // evaluate only vertices the viewport drew
};

// Start-up state of the scene: defaults, groups "group0".."group7", cleared tracks.
void reset_scene();

// The editor's start-up state of the whole core: storage for 1000 vertices and 1000 face
// lines, an empty model (no faces, no groups, every group editable) and reset_scene.
// The batch tool and the tests start from the same state.
void start_up_core();

// How one frame blends the poses. The face at the frame is
//   neutral + sum over k of slot[k] x (pose slot k - neutral),
// and `slot` is the sum of the terms the evaluation works with: each enabled group's
// four links at 1.3 x its pad weights, each track's four control points at half its
// Catmull-Rom coefficients (which sum to 2). Slot 51 carries the empty tracks and the
// rest shape keys; it moves the face only where the rest shape differs from the neutral.
struct PoseWeights {
    int groups = 0;                                    // enabled groups, in group order
    std::array<std::array<int, kPadCorners>, kGroupCount> groupSlots{};
    std::array<std::array<double, kPadCorners>, kGroupCount> padWeights{};  // before the gain
    int tracks = 0;                                    // 1, or 2 once track 2 has a key list
    std::array<std::array<int, 4>, 2> trackSlots{};    // the spline's four control points
    std::array<std::array<double, 4>, 2> splineCoefficients{};     // before the halving
    std::array<double, 52> slot{};                     // total weight per pose slot (0-51)
};

// The pose weights of `frame`; computes the group blends and the segments for it (the
// records evaluate_frame leaves behind) and changes nothing else.
PoseWeights pose_weights(int frame);

PadWeights pad_to_weights(float x, float y);
void compute_group_blends(int frame);
Vec3 group_offset(int frame, int vertex);
void rebuild_key_lists();
void locate_segments(int frame);
double catmull_rom(double p0, double p1, double p2, double p3, double t);
Vec3 phoneme_offset(int vertex);
void evaluate_frame(int frame);
void evaluate_at_time(float t);

// Empties both tracks: -1 at frames 0-9999, 51 at the never-keyed indices 0 and 10000.
void clear_phoneme_tracks();

// True when track `track` (0 or 1) holds a key at a frame 1-9999.
bool track_has_keys(int track);

// Name of pose slot k: "0001".."0032", the phoneme names for 33-50, "" otherwise.
const char* pose_name(int k);

// Frames per second of a rate mode; 30 for anything else.
float rate_of_mode(RateMode mode);
// The mode of 24 (film), 25 (PAL) or any other rate (NTSC video, 30).
RateMode rate_mode_of(float fps);
// The scene's rate mode and its frames per second, always set together.
void set_rate_mode(Scene& scene, RateMode mode);
