// parlimo-sample-scene: builds data/sample/take1.scene from espeak-ng's phoneme events
// of the sample line (line1.phonemes): mouth-shape keys on track 1 where the phonemes
// are heard, a few overlapping keys on track 2, and pad performances of the brows and
// the lids that follow the phrasing. Written with the core's write_scene.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "anim/scene_file.h"

namespace {

struct Ph {
    int ms;
    std::string name;
    int durMs = 0;
};

// Pose slots of the mouth shapes, as the pose table names them.
enum Viseme : int {
    AH = 33, A = 34, OO_W = 35, OH = 36, EE_YY = 37, TT = 38, TH = 39, SS = 40, KK_JJ = 41, RR = 42,
    MM = 43, NN = 44, BIG_AH = 45, VV_FF = 46, PP_BB = 47, EH_A = 48, LL = 49, SPARE = 50,
    REST = 51, SKIP = 0, PAUSE = -1
};

// espeak-ng (en-us) phoneme mnemonic -> mouth shape; the second shape of a diphthong.
int viseme(const std::string& p, int* second) {
    *second = SKIP;
    static const std::map<std::string, std::pair<int, int>> table = {
        {"p", {PP_BB, 0}}, {"b", {PP_BB, 0}}, {"m", {MM, 0}}, {"f", {VV_FF, 0}}, {"v", {VV_FF, 0}},
        {"T", {TH, 0}}, {"D", {TH, 0}}, {"t", {TT, 0}}, {"d", {TT, 0}}, {"t#", {TT, 0}}, {"n", {NN, 0}},
        {"N", {NN, 0}}, {"l", {LL, 0}}, {"@L", {LL, 0}}, {"s", {SS, 0}}, {"z", {SS, 0}}, {"S", {KK_JJ, 0}},
        {"Z", {KK_JJ, 0}}, {"tS", {KK_JJ, 0}}, {"dZ", {KK_JJ, 0}}, {"k", {KK_JJ, 0}}, {"g", {KK_JJ, 0}},
        {"r", {RR, 0}}, {"r-", {RR, 0}}, {"w", {OO_W, 0}}, {"j", {EE_YY, 0}}, {"h", {SKIP, 0}},
        {"i:", {EE_YY, 0}}, {"i", {EE_YY, 0}}, {"I", {EE_YY, 0}}, {"I2", {EE_YY, 0}}, {"I#", {EH_A, 0}},
        {"i@", {EE_YY, EH_A}}, {"e", {EH_A, 0}}, {"E", {EH_A, 0}}, {"e@", {EH_A, RR}}, {"eI", {EH_A, EE_YY}},
        {"a", {A, 0}}, {"aa", {A, 0}}, {"a#", {A, 0}}, {"A:", {AH, 0}}, {"A@", {AH, RR}}, {"0", {AH, 0}},
        {"V", {AH, 0}}, {"@", {EH_A, 0}}, {"@2", {EH_A, 0}}, {"@5", {EH_A, 0}}, {"3", {RR, 0}},
        {"3:", {RR, 0}}, {"O:", {OH, 0}}, {"O@", {OH, RR}}, {"o@", {OH, RR}}, {"oU", {OH, OO_W}},
        {"OI", {OH, EE_YY}}, {"u:", {OO_W, 0}}, {"U", {OO_W, 0}}, {"U@", {OO_W, RR}}, {"aI", {AH, EE_YY}},
        {"aU", {BIG_AH, OO_W}}, {"_", {PAUSE, 0}}, {"_:", {PAUSE, 0}}, {"_!", {PAUSE, 0}}};
    auto it = table.find(p);
    if (it == table.end()) return SKIP;
    *second = it->second.second;
    return it->second.first;
}

// A pad track from a few (frame, x, y) keys, eased between them.
struct PadKey { int frame; double x, y; };
void fill_pad(PerformanceGroup& g, std::vector<PadKey> keys, int last) {
    std::sort(keys.begin(), keys.end(), [](const PadKey& a, const PadKey& b) { return a.frame < b.frame; });
    for (int f = 0; f <= last + 1 && f < kPadFrames; ++f) {
        double x = keys.front().x, y = keys.front().y;
        if (f >= keys.back().frame) { x = keys.back().x; y = keys.back().y; }
        for (size_t i = 0; i + 1 < keys.size(); ++i)
            if (f >= keys[i].frame && f < keys[i + 1].frame) {
                double t = double(f - keys[i].frame) / (keys[i + 1].frame - keys[i].frame);
                t = t * t * (3 - 2 * t);
                x = keys[i].x + (keys[i + 1].x - keys[i].x) * t;
                y = keys[i].y + (keys[i + 1].y - keys[i].y) * t;
            }
        g.padX[f] = static_cast<float>(x);
        g.padY[f] = static_cast<float>(y);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string phonPath = "data/sample/line1.phonemes", out = "data/sample/take1.scene";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--phonemes")) phonPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--out")) out = argv[i + 1];
    }
    std::ifstream in(phonPath);
    if (!in) { std::fprintf(stderr, "parlimo-sample-scene: cannot read %s\n", phonPath.c_str()); return 1; }
    std::vector<Ph> ph;
    int lengthMs = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string a, b;
        s >> a >> b;
        if (a == "length_ms") lengthMs = std::atoi(b.c_str());
        else ph.push_back({std::atoi(a.c_str()), b});
    }
    if (ph.empty() || lengthMs <= 0) { std::fprintf(stderr, "parlimo-sample-scene: no phonemes\n"); return 1; }
    for (size_t i = 0; i < ph.size(); ++i) ph[i].durMs = (i + 1 < ph.size() ? ph[i + 1].ms : lengthMs) - ph[i].ms;

    const double rate = 30.0;
    // The range the editor gives this audio: trunc(length / (1000 / rate)) - 1.
    const int audioFrames = static_cast<int>(lengthMs / (1000.0 / rate)) - 1;
    auto frame_of = [&](double ms) { return static_cast<int>(std::lround(ms * rate / 1000.0)); };

    reset_scene();
    clear_phoneme_tracks();
    Scene& sc = g_scene;
    set_rate_mode(sc, RateVideo);
    sc.rangeStart = 1;
    sc.rangeEnd = audioFrames;
    // Beside the take, which names them relative to its own folder.
    std::filesystem::path folder = std::filesystem::path(out).remove_filename();
    if (folder.empty()) folder = ".";
    sc.modelName = (folder / "head.obj").string();
    sc.targetName = (folder / "poses/head.0001.obj").string();
    const char* names[kGroupCount] = {"brows", "mouth", "jaw", "lids", "cheeks", "sneer", "lips", "asymmetry"};
    for (int g = 0; g < kGroupCount; ++g) {
        sc.groups[g].name = names[g];
        sc.groups[g].links = {4 * g + 1, 4 * g + 2, 4 * g + 3, 4 * g + 4};
    }

    // Track 1: a key one frame before each phoneme is heard (the eye reads the mouth a
    // little ahead of the sound); closures win over other shapes in a shared frame.
    PhonemeTrack& t1 = sc.tracks[0];
    auto is_closure = [](int v) { return v == MM || v == PP_BB || v == VV_FF; };
    auto key = [&](PhonemeTrack& t, int f, int pose, bool force) {
        if (f < 1 || f > audioFrames) return;
        if (t[f] >= 0 && !force && !is_closure(pose)) return;
        t[f] = pose;
    };
    int firstFrame = -1, lastFrame = -1;
    std::vector<int> phraseStarts, phraseEnds;
    bool inPause = true;
    for (size_t i = 0; i < ph.size(); ++i) {
        int second;
        int v = viseme(ph[i].name, &second);
        int f = frame_of(ph[i].ms) - 1;
        if (v == PAUSE) {
            if (!inPause && lastFrame > 0) {
                phraseEnds.push_back(lastFrame);
                // Close the mouth soon after the phrase and hold it until the next one.
                int close = std::max(lastFrame + 3, f + 2);
                key(t1, close, MM, true);
                int next = -1;
                for (size_t j = i + 1; j < ph.size(); ++j) {
                    int s2;
                    int v2 = viseme(ph[j].name, &s2);
                    if (v2 > 0) { next = frame_of(ph[j].ms) - 1; break; }
                }
                if (next > close + 6) key(t1, next - 3, MM, true);
            }
            inPause = true;
            continue;
        }
        if (v == SKIP) continue;
        if (inPause) phraseStarts.push_back(f);
        inPause = false;
        if (firstFrame < 0) firstFrame = f;
        key(t1, f, v, false);
        lastFrame = std::max(lastFrame, f);
        if (second > 0 && ph[i].durMs > 90) {
            int f2 = frame_of(ph[i].ms + 0.62 * ph[i].durMs) - 1;
            if (f2 > f) { key(t1, f2, second, false); lastFrame = std::max(lastFrame, f2); }
        }
    }
    if (!inPause && lastFrame > 0) { phraseEnds.push_back(lastFrame); key(t1, lastFrame + 3, MM, true); }
    // Start with the mouth closed, on MM at frame 1 and until just before the first
    // shape. Not on the rest shape: a key of it never ends a segment, so the shape keyed
    // before it would not show on its own frame.
    key(t1, 1, MM, true);
    if (firstFrame > 6) key(t1, firstFrame - 4, MM, true);

    // Track 2: the rest shape, then a soft closed smile that grows over the last phrase
    // and stays after the line (it adds to track 1's shapes: a smile while talking). The
    // rest shape only starts a segment here, which it may.
    PhonemeTrack& t2 = sc.tracks[1];
    if (phraseStarts.size() >= 2) {
        int a = phraseStarts.back() - 2;
        key(t2, a, REST, true);
        key(t2, a + 24, SPARE, true);
        key(t2, std::min(audioFrames, phraseEnds.back() + 6), SPARE, true);
    }

    // Brows: raised on the greeting and on "wow", a little frown of attention on
    // "watch my lips move", relaxed at the end.
    std::vector<PadKey> brows = {{0, 0, 0}};
    std::vector<PadKey> lids = {{0, 0, 0}};
    for (size_t k = 0; k < phraseStarts.size(); ++k) {
        int s = phraseStarts[k], e = k < phraseEnds.size() ? phraseEnds[k] : s + 20;
        double bx, by;
        switch (k) {
        case 0: bx = 0.55; by = 0.55; break;   // Hello!
        case 1: bx = 0.3; by = 0.3; break;     // I'm the Parlimo sample head.
        case 2: bx = -0.35; by = -0.3; break;  // Watch my lips move.
        case 3: bx = 0.72; by = 0.72; break;   // Wow,
        default: bx = 0.35; by = 0.4; break;   // feel free to play with my face!
        }
        brows.push_back({std::max(1, s - 4), 0.4 * brows.back().x, 0.4 * brows.back().y});
        brows.push_back({s + 3, bx, by});
        brows.push_back({std::max(s + 4, e - 2), 0.7 * bx, 0.7 * by});
        // Lids: a blink in every pause, eyes wide on "wow".
        if (k == 3) { lids.push_back({s - 1, 0, 0}); lids.push_back({s + 3, 0.55, 0.55}); lids.push_back({e + 2, 0.0, 0.0}); }
        int b = e + 5;
        if (k + 1 < phraseStarts.size()) b = std::min(b, phraseStarts[k + 1] - 6);
        if (b > lids.back().frame + 3) {
            lids.push_back({b - 2, 0, 0});
            lids.push_back({b, -0.74, 0.74});
            lids.push_back({b + 1, -0.74, 0.74});
            lids.push_back({b + 4, 0, 0});
        }
    }
    brows.push_back({std::min(audioFrames, phraseEnds.empty() ? audioFrames : phraseEnds.back() + 10), 0, 0});
    sc.groups[0].enabled = true;
    fill_pad(sc.groups[0], brows, audioFrames);
    sc.groups[3].enabled = true;
    fill_pad(sc.groups[3], lids, audioFrames);

    FileStatus st = write_scene(out.c_str());
    if (!st.ok) { std::fprintf(stderr, "parlimo-sample-scene: %s\n", st.message.c_str()); return 1; }
    int n1 = 0, n2 = 0;
    for (int f = 1; f < kTrackFrames - 1; ++f) { n1 += t1[f] >= 0; n2 += t2[f] >= 0; }
    std::printf("wrote %s: range 1-%d at 30 fps, %d keys on track 1, %d on track 2, groups brows and lids\n",
                out.c_str(), audioFrames, n1, n2);
    return 0;
}
