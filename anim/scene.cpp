// The scene singleton, its start-up state, the phoneme key lists and the pose names.
#include "anim/scene.h"

#include <cstdio>

#include "mesh/mesh.h"

// Holds the one scene that evaluation, reading and saving share, and brings it to a known state.
// start_up_core empties the model and then calls reset_scene, which sets the defaults and clears
// the tracks. The tracks are what gets edited; rebuild_key_lists condenses them into the lists the
// splines read, then evaluates the current frame.
Scene g_scene;

namespace {

constexpr const char* kPhonemeNames[kPoseCount - kGroupPoses] = {
    "AH", "A", "OO/W", "OH", "EE/YY", "TT", "TH", "SS", "KK/JJ", "RR", "MM", "NN", "BIG AH", "VV/FF", "PP/BB", "EH/A", "LL", "Spare"};

// "0001".."0032", the names of the groups' poses, made by the compiler.
struct NumberedNames {
    // Row 0 is unused, and the fifth byte of each row stays zero to end the string.
    char text[kGroupPoses + 1][5] = {};
};

constexpr NumberedNames make_numbered_names() {
    NumberedNames names;
    for (int i = 1; i <= kGroupPoses; ++i) {
        char* t = names.text[i];
        // Digits are filled from the right: 27 gives 7, 2, 0, 0 and so "0027".
        for (int d = 3, rest = i; d >= 0; --d, rest /= 10) t[d] = static_cast<char>('0' + rest % 10);
    }
    return names;
}

constexpr NumberedNames kNumberedNames = make_numbered_names();

constexpr int kStartUpVertices = 1000;   // storage the editor starts with
constexpr int kStartUpFaceLines = 1000;

}  // namespace

// The strings have static storage, so the pointer stays valid. Slots such as -1, 0 and 51 give an
// empty string, never null.
const char* pose_name(int k) {
    if (k >= 1 && k <= kGroupPoses) return kNumberedNames.text[k];
    if (k >= kFirstPhonemePose && k <= kPoseCount) return kPhonemeNames[k - kFirstPhonemePose];
    return "";
}

float rate_of_mode(RateMode mode) {
    switch (mode) {
    case RateFilm: return 24.0f;
    case RatePal: return 25.0f;
    case RateVideo: break;
    }
    return 30.0f;
}

// The comparison is exact, so 29.97 counts as video, whose rate is 30.
RateMode rate_mode_of(float fps) {
    if (fps == 24.0f) return RateFilm;
    if (fps == 25.0f) return RatePal;
    return RateVideo;
}

void set_rate_mode(Scene& scene, RateMode mode) {
    scene.rateMode = mode;
    scene.frameRate = rate_of_mode(mode);
}

void reset_scene() {
    Scene& s = g_scene;
    s.currentFrame = 1;
    s.rangeStart = 1;
    s.rangeEnd = kLastKeyFrame;
    set_rate_mode(s, RateVideo);
    s.sceneLength = kDefaultSceneLength;
    s.modelName.clear();
    s.targetName.clear();
    for (int g = 0; g < kGroupCount; ++g) {
        PerformanceGroup& group = s.groups[g];
        char name[16];
        std::snprintf(name, sizeof name, "group%d", g);
        group.name = name;
        group.enabled = false;
        // Group 2 gets poses 9 to 12.
        for (int k = 0; k < kPadCorners; ++k) group.links[k] = kPadCorners * g + 1 + k;  // the group's own poses
        group.padX.fill(0.0f);
        group.padY.fill(0.0f);
    }
    for (KeyList& list : s.keyLists) list.length = 0;
    // Makes group_offset compute its blends anew.
    s.blendFrame = -1;
    s.segments = {};
    s.visibleOnly = false;
    clear_phoneme_tracks();
}

void start_up_core() {
    size_mesh(kStartUpVertices, kStartUpFaceLines);
    g_mesh.vertexCount = 0;
    g_mesh.faceCount = 0;
    g_mesh.groupCount = 0;
    g_mesh.groupState.fill(GroupEditable);
    reset_scene();
}

void clear_phoneme_tracks() {
    for (PhonemeTrack& track : g_scene.tracks) {
        track.fill(kNoKey);
        track[0] = kRestSlot;
        track[kTrackFrames - 1] = kRestSlot;
    }
}

// Frame 0 is left out because clear_phoneme_tracks puts the rest slot there, which would count as
// a key.
bool track_has_keys(int track) {
    const PhonemeTrack& t = g_scene.tracks[track];
    for (int f = 1; f <= kLastKeyFrame; ++f)
        if (t[f] >= 0) return true;
    return false;
}

// Keys at 10 (pose 33) and 20 (pose 35) become (0, 33), (10, 33), (20, 35), (9999, 35), so the
// ends hold the nearest key's pose. Without keys both ends are the rest slot. Even 9999 keys plus
// two ends fit the 10001 entries.
void rebuild_key_lists() {
    Scene& s = g_scene;
    for (int i = 0; i < 2; ++i) {
        const PhonemeTrack& track = s.tracks[i];
        KeyList& list = s.keyLists[i];
        int n = 0, firstPose = kRestSlot, lastPose = kRestSlot;
        for (int f = 1; f <= kLastKeyFrame; ++f) {
            if (track[f] < 0) continue;
            if (n == 0) firstPose = track[f];
            lastPose = track[f];
            // Entry 0 is reserved for the opening entry, whose pose is known only once the first
            // key is found.
            list.entries[1 + n++] = {f, track[f]};
        }
        list.entries[0] = {0, firstPose};
        list.entries[1 + n] = {kLastKeyFrame, lastPose};
        list.length = n + 2;
    }
    evaluate_frame(s.currentFrame);
}
