// Mouth cues as web players read them: the target that dominates the mouth over time,
// as non-overlapping cues covering the whole dialogue, and the mouth targets' weights
// at every frame for players that blend.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>

#include "anim/scene.h"
#include "avatar/avatar.h"
#include "mesh/file_io.h"

namespace {

// Fixed notation with at most the given places, then trailing zeros go: with 3 places 0.25 prints
// "0.250" and comes out as "0.25". to_chars ignores the locale, so the point stays "." as JSON
// needs.
std::string number(double v, int places) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
    std::string s(buf, r.ptr);
    // Whatever rounds to zero becomes a plain "0", so -0.00001 at 4 places is not written as
    // "-0.0000".
    if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) s = places > 0 ? "0" : "0";
    else if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        // A whole number has lost all its decimals by now: "2.000" is down to "2." and a bare
        // point is not valid JSON.
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

// Makes a JSON string, quotes included. Bytes from 0x20 up pass unchanged, which keeps UTF-8 names
// whole; the unsigned char keeps bytes above 0x7F from counting as control characters.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Below this weight no mouth target shapes the mouth: the cue is the silence's.
constexpr double kRestingWeight = 0.1;

}  // namespace

CueWriteInfo save_mouth_cues(const char* path, const std::string& soundFile, double durationSeconds) {
    CueWriteInfo info;
    const Avatar& av = g_avatar;
    const Scene& s = g_scene;
    const double rate = s.frameRate > 0.0f ? s.frameRate : 30.0;
    // One entry per mouth target name (the head, teeth and tongue share theirs).
    std::vector<std::string> names;
    // Runs parallel to names: ofName[i] holds the indices into av.targets that share names[i].
    std::vector<std::vector<int>> ofName;
    for (int t : av.mouthTargets) {
        const std::string& n = av.targets[static_cast<size_t>(t)].name;
        const auto it = std::find(names.begin(), names.end(), n);
        if (it == names.end()) names.push_back(n), ofName.push_back({t});
        else ofName[static_cast<size_t>(it - names.begin())].push_back(t);
    }
    const std::string rest = av.silenceName.empty() ? "rest" : av.silenceName;
    struct Cue { double start, end; std::string value; };
    std::vector<Cue> cues;
    std::string frames;
    // Rounded up, then held to the scene's range, and at least the first frame: 1.01 s at 30 fps
    // gives 31 frames past the start.
    const int last = std::max(s.rangeStart, std::min(s.rangeEnd, s.rangeStart + static_cast<int>(std::ceil(durationSeconds * rate))));
    for (int f = s.rangeStart; f <= last; ++f) {
        const double t = (f - s.rangeStart) / rate;
        // Drops the frame that rounding up put past the end (31 / 30 = 1.033 s against 1.01 s).
        // The first frame is written whatever the duration.
        if (t > durationSeconds && f > s.rangeStart) break;
        const std::vector<double> w = avatar_target_weights(f);
        std::string value = rest;
        double best = kRestingWeight;
        frames += (f == s.rangeStart ? "\n    {\"time\": " : ",\n    {\"time\": ") + number(t, 4) + ", \"weights\": {";
        for (size_t i = 0; i < names.size(); ++i) {
            double v = 0.0;
            // The largest weight, not the sum: targets sharing a name at 0.6 each mean 0.6, not
            // 1.8.
            for (int target : ofName[i]) v = std::max(v, std::clamp(w[static_cast<size_t>(target)], 0.0, 1.0));
            frames += (i ? ", " : "") + quoted(names[i]) + ": " + number(v, 4);
            // Strictly greater, so on a tie the earlier name keeps the cue, and a weight of
            // exactly 0.1 still counts as rest.
            if (v > best) best = v, value = names[i];
        }
        frames += "}}";
        // A cue opens only when the value changes, and the one before it ends at the same t, so
        // there is neither gap nor overlap. With a range starting at frame 10 and 30 fps, a change
        // at frame 13 falls at 0.1 s.
        if (cues.empty() || cues.back().value != value) {
            if (!cues.empty()) cues.back().end = t;
            cues.push_back({t, durationSeconds, value});
        }
    }
    if (cues.empty()) cues.push_back({0.0, durationSeconds, rest});
    cues.back().end = durationSeconds;
    // A cue that starts at the end of the dialogue covers nothing.
    while (cues.size() > 1 && cues.back().start >= durationSeconds) {
        // For 1 s at 30 fps, frame 30 lies exactly at 1.0 and may have opened a cue of no length.
        // Its predecessor is stretched back to the end; the first cue is never removed.
        cues.pop_back();
        cues.back().end = durationSeconds;
    }
    std::string json = "{\n  \"metadata\": {\"soundFile\": " + quoted(soundFile) + ", \"duration\": " +
                       number(durationSeconds, 3) + "},\n  \"mouthCues\": [";
    for (size_t i = 0; i < cues.size(); ++i)
        json += (i ? ",\n    {\"start\": " : "\n    {\"start\": ") + number(cues[i].start, 3) + ", \"end\": " +
                number(cues[i].end, 3) + ", \"value\": " + quoted(cues[i].value) + "}";
    json += "\n  ],\n  \"frames\": [" + frames + "\n  ]\n}\n";
    info.cues = static_cast<int>(cues.size());
    info.status = write_file_atomically(path, {json});
    return info;
}
