// Scene file writer and reader. The reader looks at the first character (or two) of
// each line and ignores what it does not know, so comments pass through harmlessly.
#include "anim/scene_file.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "anim/scene.h"
#include "mesh/core_hooks.h"
#include "mesh/file_io.h"
#include "mesh/fixed_format.h"
#include "mesh/mesh.h"
#include "mesh/text_read.h"

namespace {

void append_int(std::string& out, int v) {
    char buf[16];
    out.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%d", v)));
}

void append_track_lines(std::string& out, const char* keyword, const PhonemeTrack& track, int frames) {
    for (int f = 1; f <= frames; ++f) {
        out.append(keyword);
        out.push_back(' ');
        append_int(out, f);
        out.push_back(' ');
        append_int(out, track[f]);
        out.append("\t\t ");
        out.append(pose_name(track[f]));
        out.push_back('\n');
    }
}

void append_chan_lines(std::string& out, int g, const PerformanceGroup& group, int frames) {
    char value[kFixedMaxChars];
    for (int f = 1; f <= frames; ++f) {
        out.append("chan ");
        append_int(out, g);
        out.push_back(' ');
        append_int(out, f);
        out.push_back(' ');
        out.append(value, static_cast<size_t>(format_fixed6(group.padX[f], value)));
        out.push_back(' ');
        out.append(value, static_cast<size_t>(format_fixed6(group.padY[f], value)));
        for (int k = 0; k < kPadCorners; ++k) {
            out.push_back(' ');
            append_int(out, group.links[k]);
        }
        out.push_back('\n');
    }
}

}  // namespace

namespace {

// The folder holding `file`, absolute and without "." or ".." parts.
std::filesystem::path folder_of(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return (ec ? std::filesystem::path(file) : absolute).lexically_normal().parent_path();
}

}  // namespace

std::string name_for_scene_file(const std::string& name, const std::string& scenePath) {
    if (name.empty()) return name;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(name, ec).lexically_normal();
    if (ec) return name;
    const std::filesystem::path below = absolute.lexically_relative(folder_of(scenePath));
    if (!below.empty() && *below.begin() != "..") return below.generic_string();
    return absolute.string();
}

std::string name_from_scene_file(const std::string& name, const std::string& scenePath) {
    if (name.empty() || name[0] == '/') return name;
    const std::filesystem::path inFolder = (std::filesystem::path(scenePath).parent_path() / name).lexically_normal();
    std::error_code ec;
    return std::filesystem::is_regular_file(inFolder, ec) ? inFolder.string() : name;
}

FileStatus write_scene(const char* path) {
    Scene& s = g_scene;
    if (!core_audio_loaded()) s.sceneLength = s.rangeEnd;
    // With audio the scene length may still be the range of an earlier save without
    // it: the frames up to the range end are written whatever it says, or their keys
    // and performances would be lost. The tracks hold frames up to 10000.
    const int frames = std::clamp(std::max(s.sceneLength, s.rangeEnd), 0, kTrackFrames - 1);

    std::string out;
    out.reserve(static_cast<size_t>(frames) * 40);
    append_track_lines(out, "p", s.tracks[0], frames);
    // Track 2 is written whenever it holds a key, so a scene read and saved again at
    // once keeps it (the key lists may not have been rebuilt since the read).
    if (track_has_keys(1)) append_track_lines(out, "p2", s.tracks[1], frames);
    out.append("#chan <chan> <frame> <datax> <datay> <link0> <link1> <link2> <link3> <link4>\n");
    out.append("\n");
    for (int g = 0; g < kGroupCount; ++g)
        if (s.groups[g].enabled) append_chan_lines(out, g, s.groups[g], frames);
    out.append("#g <perf_group#> <perf_group names>\n");
    for (int g = 0; g < kGroupCount; ++g) {
        out.append("g ");
        append_int(out, g);
        out.push_back(' ');
        out.append(s.groups[g].name);
        out.push_back('\n');
    }
    out.append("range ");
    append_int(out, s.rangeStart);
    out.push_back(' ');
    append_int(out, s.rangeEnd);
    out.push_back('\n');
    out.append("modelname ").append(name_for_scene_file(s.modelName, path)).append("\n");
    out.append("targetname ").append(name_for_scene_file(s.targetName, path)).append("\n");
    if (s.frameRate == 30.0f) out.append("speed video\n");
    else if (s.frameRate == 24.0f) out.append("speed film\n");
    else if (s.frameRate == 25.0f) out.append("speed pal\n");
    out.append("\n\n");
    return write_file_atomically(path, {out});
}

namespace {

struct SceneReader {
    explicit SceneReader(Scene& into) : s(into) {}

    Scene& s;
    int recognised = 0;
    std::string note;  // the first line read but not taken, and why
    std::string badNumber;         // the first number that refuses the whole scene, and why
    const char* badAt = nullptr;   // where in the text it stands

    void speed(std::string_view piece) {
        TokenCursor tokens{piece, kObjDelims};
        tokens.next();
        std::string_view mode = tokens.next();
        if (mode.empty()) return;
        switch (mode[0]) {
        case 'v': set_rate_mode(s, RateVideo); break;
        case 'f': set_rate_mode(s, RateFilm); break;
        case 'p': set_rate_mode(s, RatePal); break;
        default: return;
        }
        ++recognised;
    }

    void group_name(std::string_view piece) {
        TokenCursor tokens{piece, kBlankDelims};
        tokens.next();
        const int g = c_atoi(tokens.next());
        std::string_view name = tokens.next();
        // Carriage returns end a line, never a name: a file written with CR CR LF
        // endings would otherwise lose one more of them at every save.
        while (!name.empty() && name.back() == '\r') name.remove_suffix(1);
        if (g < 0 || g >= kGroupCount || name.empty()) return;
        s.groups[g].name.assign(name.substr(0, kGroupNameMax));
        ++recognised;
    }

    void key(std::string_view piece, int track) {
        TokenCursor tokens{piece, kObjDelims};
        tokens.next();
        const int frame = c_atoi(tokens.next());
        const int value = c_atoi(tokens.next());
        if (frame < 0 || frame >= kTrackFrames - 1) return;
        s.tracks[track][frame] = value;
        ++recognised;
    }

    void chan(std::string_view piece) {
        TokenCursor tokens{piece, kObjDelims};
        tokens.next();
        const int g = c_atoi(tokens.next());
        const int frame = c_atoi(tokens.next());
        if (g < 0 || g >= kGroupCount) return;
        PerformanceGroup& group = s.groups[g];
        group.enabled = true;
        ++recognised;
        if (frame < 0 || frame >= kTrackFrames - 1) return;
        float xy[2];
        for (float& v : xy) {
            const std::string_view token = tokens.next();
            const double d = c_atof(token);
            // A pad position that is no finite float would turn every vertex it moves into
            // NaN: the scene is refused, not played.
            if (!(std::fabs(d) <= static_cast<double>(FLT_MAX))) {
                if (badNumber.empty()) {
                    badNumber = "the pad position \"" + shown_text(token) + "\" is no finite number";
                    badAt = token.data();
                }
                return;
            }
            v = static_cast<float>(d);
        }
        group.padX[frame] = xy[0];
        group.padY[frame] = xy[1];
        for (int k = 0; k < kPadCorners; ++k) group.links[k] = c_atoi(tokens.next());
    }

    void range(std::string_view piece) {
        TokenCursor tokens{piece, kObjDelims};
        tokens.next();
        // Frames count from 0: a negative range from a hand-edited file would make a
        // sequence export run through billions of frames.
        const int start = std::clamp(c_atoi(tokens.next()), 0, kMaxReadRangeStart);
        const int fileEnd = std::clamp(c_atoi(tokens.next()), 0, kMaxReadRangeEnd);
        int end = fileEnd;
        if (g_core_hooks.audio_frames) {
            const int audioFrames = g_core_hooks.audio_frames();
            if (audioFrames >= 0 && end > audioFrames) end = audioFrames;
        }
        // A range that does not end above its start has no frame to play or step to.
        if (end <= start) {
            char why[160];
            if (fileEnd <= start)
                std::snprintf(why, sizeof why, "range %d %d ignored: its end is not above its start", start, fileEnd);
            else
                std::snprintf(why, sizeof why, "range %d %d ignored: the audio ends at frame %d, not above its start", start,
                              fileEnd, end);
            if (note.empty()) note = why;
            return;
        }
        s.rangeStart = start;
        s.rangeEnd = end;
        core_print("start=%d", s.rangeStart);
        core_print("end=%d", s.rangeEnd);
        ++recognised;
    }

    // "modelname PATH", "targetname PATH": the path is the rest of the line after one
    // blank, as written, blanks and all.
    bool file_name(std::string_view piece, std::string_view keyword, std::string& into) {
        if (piece.substr(0, keyword.size()) != keyword) return false;
        std::string_view rest = piece.substr(keyword.size());
        if (!rest.empty() && rest[0] != ' ') return false;
        if (!rest.empty()) rest.remove_prefix(1);
        into.assign(rest);
        nameLine = &into;
        // Names alone make no scene: a file of them is not taken for one.
        return true;
    }

    bool lineIgnored = false;          // the first piece of the current line was not read
    std::string* nameLine = nullptr;   // the name the current line sets, for its later pieces

    void line(std::string_view piece, bool continuation) {
        // A path longer than one piece goes on in the pieces after it.
        if (continuation && nameLine) {
            nameLine->append(piece);
            return;
        }
        // The rest of a long line that is not read is not read either: it must not come
        // back as a range or chan line.
        if (continuation && lineIgnored) return;
        lineIgnored = false;
        nameLine = nullptr;
        switch (piece[0]) {
        case 's': speed(piece); break;
        case 'g': group_name(piece); break;
        case 'p': key(piece, piece.size() > 1 && piece[1] == '2' ? 1 : 0); break;
        case 'c': chan(piece); break;
        case 'r': range(piece); break;
        case 'm': lineIgnored = !file_name(piece, "modelname", s.modelName); break;
        case 't': lineIgnored = !file_name(piece, "targetname", s.targetName); break;
        default: lineIgnored = true; break;
        }
    }
};

}  // namespace

namespace {

SceneReadInfo read_named(const char* data, size_t size, const std::string& name, Scene& into) {
    SceneReadInfo info;
    // No text file holds a NUL byte: one that does is a picture, a sound or some other
    // binary file.
    if (size > 0 && std::memchr(data, 0, size)) {
        info.status = FileStatus::failure(name + " is no scene file: it holds NUL bytes");
        return info;
    }
    for (PhonemeTrack& track : into.tracks) std::fill(track.begin(), track.end() - 1, kNoKey);
    SceneReader reader{into};
    for_each_piece(data, size, [&](std::string_view piece, bool continuation) { reader.line(piece, continuation); });
    if (!reader.badNumber.empty()) {
        const auto before = static_cast<size_t>(reader.badAt - data);
        const auto line = 1 + std::count(data, data + before, '\n');
        info.status = FileStatus::failure(name + " line " + std::to_string(line) + ": " + reader.badNumber);
        return info;
    }
    info.recognisedLines = reader.recognised;
    if (!reader.note.empty()) info.note = name + ": " + reader.note;
    if (reader.recognised == 0) {
        std::string why = name + " is no scene file: it has no scene lines";
        if (!reader.note.empty()) why += " (" + reader.note + ")";
        info.status = FileStatus::failure(why);
    }
    return info;
}

// Reads into a copy of the scene and keeps it only when the file was a scene file.
template <class Read>
SceneReadInfo read_into_current(Read&& read) {
    auto next = std::make_unique<Scene>(g_scene);
    SceneReadInfo info = read(*next);
    if (info.status) g_scene = std::move(*next);
    return info;
}

}  // namespace

SceneReadInfo read_scene_text(const char* data, size_t size, Scene& into) {
    return read_named(data, size, "the scene text", into);
}

SceneReadInfo read_scene(const char* path, Scene& into) {
    FileData file = read_whole_file(path, kMaxSceneBytes, "scene file");
    if (!file.status) {
        SceneReadInfo info;
        info.status = file.status;
        return info;
    }
    const std::string modelName = into.modelName, targetName = into.targetName;
    SceneReadInfo info = read_named(file.bytes.data(), file.bytes.size(), path, into);
    // The names the file gave, as this process opens them.
    if (into.modelName != modelName) into.modelName = name_from_scene_file(into.modelName, path);
    if (into.targetName != targetName) into.targetName = name_from_scene_file(into.targetName, path);
    return info;
}

SceneReadInfo read_scene_text(const char* data, size_t size) {
    return read_into_current([&](Scene& into) { return read_scene_text(data, size, into); });
}

SceneReadInfo read_scene(const char* path) {
    return read_into_current([&](Scene& into) { return read_scene(path, into); });
}
