// The model and pose readers give the same result for every chunk count: each input is
// read once by a one-line-after-another reader kept here as the oracle (the reader as
// it was before it was cut into chunks) and then with 1, 2, 3, 7 and 16 chunks and the
// automatic choice, from the start-up state and after a model of the same vertex count;
// every table, the pose set bit for bit, the status texts and notes in their order and
// the load figures must agree.
//
// [SECTION] the oracle
// [SECTION] the whole observable state
// [SECTION] tricky inputs
// [SECTION] seeded random files
// [SECTION] files and pose shapes
// [SECTION] the thread team
#include "tests/core/core_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <stdexcept>

#include "mesh/base_name.h"
#include "mesh/parallel.h"
#include "mesh/text_read.h"

namespace {

// [SECTION] the oracle

namespace oracle {

enum LineKind { OtherLine, VertexLine, FaceLine, MaterialLine };

// Looks at the first character, and at the second after a v, so "vp 7 8 9" is a vertex line, "uvw"
// a material line and "fo" a face line. A leading blank makes a piece OtherLine. The piece must
// not be empty, because piece[0] is read unchecked.
LineKind classify(std::string_view piece) {
    switch (piece[0]) {
    case 'v': {
        // A piece that is just "v" has no second character; the '\0' put in its place keeps it a
        // vertex line.
        const char second = piece.size() > 1 ? piece[1] : '\0';
        return second == 'n' || second == 't' ? OtherLine : VertexLine;
    }
    case 'f': return FaceLine;
    case 'u': return MaterialLine;
    default: return OtherLine;
    }
}

// The file's second number goes to z and its third to y: "v 1 2 3" gives x 1, z 2, y 3. A
// coordinate whose number is missing keeps what the slot held before, so "v 4" changes x alone and
// the result depends on the earlier contents.
void parse_vertex(std::string_view piece, Vec3& out) {
    TokenCursor tokens{piece, kObjDelims};
    tokens.next();
    std::string_view t = tokens.next();
    if (t.empty()) return;
    out.x = static_cast<float>(c_atof(t));
    if ((t = tokens.next()).empty()) return;
    out.z = static_cast<float>(c_atof(t));
    if ((t = tokens.next()).empty()) return;
    out.y = static_cast<float>(c_atof(t));
}

// Holds what carries over from one line to the next: the current group here, the running counts in
// the mesh. That is why lines must be fed in file order. The working pointer and the capacity must
// be set before the first line.
struct Reader {
    Mesh& m = g_mesh;
    Vec3* working = nullptr;
    // The number of vertex lines, counted in an earlier pass. It limits the vertex writes and also
    // the corner indices, so a face may name a vertex that comes later in the file.
    int capacity = 0;
    // Faces before the first material go to group 0, the same number the first new name then gets.
    int currentGroup = 0;
    ModelLoadInfo info;

    void material(std::string_view piece) {
        TokenCursor tokens{piece, kObjDelims};
        tokens.next();
        std::string_view name = tokens.next();
        // A material line without a name leaves the current group as it is.
        if (name.empty()) return;
        // sizeof counts the closing NUL of "usemtl ", and the + 1 gives it back, so the name may
        // have kLinePiece - 7 characters. Longer names that agree up to there fall into one group.
        std::string text(name.substr(0, kLinePiece - sizeof("usemtl ") + 1));
        int g = find_group(text.c_str());
        if (g < 0) {
            // With the table full, a new name is passed over and the following faces stay in the
            // group that was current.
            if (m.groupCount >= kMaxGroups) return;
            g = m.groupCount++;
            m.groupNames[g] = text;
            // Given once per new group; a name met again is silent. The order of these texts is
            // part of what the tests compare.
            core_status("Loading %s. --> new group :", text.c_str());
        }
        currentGroup = g;
    }

    // The corner numbers by the general conversion alone: the reader's quick path for
    // plain digits must agree with it.
    void face(std::string_view piece) {
        // Remembered both as the start of the face and as the point to cut back to if the face is
        // given up.
        const int first = m.cornerCount;
        TokenCursor words{piece, kBlankDelims};
        // Skips the keyword. Words are split at blanks here, so a corner such as "-2/1/1" stays in
        // one word until its slash is looked for.
        words.next();
        for (std::string_view w = words.next(); !w.empty(); w = words.next()) {
            const int number = c_atoi(w.substr(0, w.find('/')));
            // Positive numbers count from 1, negative ones back from the vertices read so far.
            // With 5 read, "5" and "-1" both give index 4, "-7" gives -2 and is dropped. Zero is
            // turned into -1 so that the range check drops it too.
            const long long index = number >= 1 ? number - 1LL : number < 0 ? m.vertexCount + static_cast<long long>(number) : -1;
            // The limit is the capacity, not the vertices read so far: in a file with 100 vertex
            // lines "f 100" is accepted on the first line, while 101 is dropped.
            if (index < 0 || index >= capacity) {
                ++info.droppedCorners;
                continue;
            }
            // The table's size and cornerCount grow together; the cut below relies on both being
            // in step.
            m.corners.push_back(static_cast<int32_t>(index));
            ++m.cornerCount;
        }
        // A face with no corner left, or no room in the face tables, is taken back: corners added
        // since the start of the line are removed again. "f 0 0" thus counts two dropped corners
        // and one empty face, and faceCount stays.
        if (m.cornerCount == first || m.faceCount >= static_cast<int>(m.faceStart.size())) {
            m.corners.resize(static_cast<size_t>(first));
            m.cornerCount = first;
            ++info.emptyFaces;
            core_print("0 vert face!");
            return;
        }
        const int f = m.faceCount++;
        m.faceStart[f] = first;
        m.faceEnd[f] = m.cornerCount;
        m.faceGroup[f] = currentGroup;
        // A vertex shared by several faces ends up in the group of the last one in the file, so
        // the result depends on the order in which faces are handled.
        for (int c = first; c < m.cornerCount; ++c) m.vertexGroup[m.corners[c]] = currentGroup;
        m.groupHasFaces[currentGroup] = 1;
    }

    void line(std::string_view piece) {
        switch (classify(piece)) {
        case VertexLine:
            // A vertex line uses up a slot even when it holds no number at all; otherwise the
            // indices of the vertices after it would shift.
            if (m.vertexCount < capacity) parse_vertex(piece, working[m.vertexCount++]);
            break;
        case FaceLine: face(piece); break;
        case MaterialLine: material(piece); break;
        default: break;
        }
    }
};

// Refuses a text with NUL bytes or without vertex lines before it changes anything; a
// load of the same vertex count gets face tables of the file's size.
ModelLoadInfo load_model_text(const char* data, size_t size, const char* name) {
    Mesh& m = g_mesh;
    // Must be read before the counts are cleared below. It decides twice: whether the tables are
    // sized anew, and whether the loaded shape is copied to the neutral shape and the other poses.
    const int oldCount = m.vertexCount == 0 ? -1 : m.vertexCount;
    core_status("Loading %s.", name);
    int vertexLines = 0, faceLines = 0;
    // A first pass that counts and changes nothing in the mesh, so a refusal below leaves the old
    // model whole.
    for_each_piece(data, size, [&](std::string_view piece, bool) {
        vertexLines += classify(piece) == VertexLine;
        faceLines += classify(piece) == FaceLine;
    });
    ModelLoadInfo refused;
    // A refused load still reports the line counts it found.
    refused.vertexLines = vertexLines;
    refused.faceLines = faceLines;
    // The size test comes first so that memchr is not handed the data pointer of an empty text,
    // which may be null.
    if (size > 0 && std::memchr(data, 0, size)) {
        refused.status = FileStatus::failure(std::string(name) + " is no OBJ model: it holds NUL bytes");
        return refused;
    }
    if (vertexLines == 0) {
        refused.status = FileStatus::failure(std::string(name) + " is no OBJ model: it has no vertex lines");
        return refused;
    }
    m.vertexCount = m.cornerCount = m.faceCount = 0;
    if (vertexLines != oldCount) {
        size_mesh(vertexLines, faceLines);
    } else {
        // With the vertex count unchanged, the face tables alone are replaced, by new ones of the
        // file's size. The selection weights and the backup keep their contents. The capacity is
        // noted as half as much again: 20 face lines give 30.
        const size_t faces = static_cast<size_t>(faceLines);
        Table<int32_t>(faces).swap(m.faceStart);
        Table<int32_t>(faces).swap(m.faceEnd);
        Table<int32_t>(faces).swap(m.faceGroup);
        m.faceCapacity = faceLines + faceLines / 2;
    }
    // The reader uses this count as its next free slot and as the base of negative corners, so it
    // has to start from zero after the sizing.
    m.vertexCount = 0;
    m.corners.clear();
    // The same text as at the top, given again now that the load is accepted. A refused load shows
    // it once, an accepted one twice.
    core_status("Loading %s.", name);
    Reader reader;
    reader.info.vertexLines = vertexLines;
    reader.info.faceLines = faceLines;
    reader.capacity = vertexLines;
    std::fill_n(m.drawn.begin(), vertexLines, 0);
    m.groupNames.fill({});  // the file's table only, no name of an earlier model
    m.groupCount = 0;
    m.groupHasFaces.fill(0);
    reader.working = g_poses.working();
    // The second pass does the storing. Groups and negative corners depend on the lines before
    // them, so it runs strictly from front to back.
    for_each_piece(data, size, [&](std::string_view piece, bool) { reader.line(piece); });
    m.corners.shrink_to_fit();
    core_status("totalverts = %d totalfaces = %d totalfverts = %d", m.vertexCount, m.faceCount, m.cornerCount);
    // A model of a new vertex count becomes the neutral shape and fills the pose slots from 1 on.
    // With the old count these keep their shapes, and poses_changed is not called.
    if (m.vertexCount != oldCount) {
        std::copy_n(g_poses.working(), m.vertexCount, m.neutral.begin());
        for (int k = 1; k < kPoseSlots; ++k) std::copy_n(g_poses.working(), m.vertexCount, g_poses.slot(k));
        if (g_core_hooks.poses_changed) g_core_hooks.poses_changed();
    }
    if (g_core_hooks.fit_view) g_core_hooks.fit_view();
    // Comes last, when positions and faces are both complete.
    compute_vertex_normals();
    return reader.info;
}

// Refuses a text with NUL bytes or without vertex lines before it stores anything.
PoseLoadInfo load_pose_shape_text(const char* data, size_t size) {
    PoseLoadInfo info;
    int vertexLines = 0;
    for_each_piece(data, size, [&](std::string_view piece, bool) { vertexLines += classify(piece) == VertexLine; });
    if ((size > 0 && std::memchr(data, 0, size)) || vertexLines == 0) {
        info.refused = true;
        // A stand-alone text: the pose test compares the refused flag, the line count and the
        // poses, not this message.
        info.status = FileStatus::failure("refused");
        info.vertexLines = vertexLines;
        return info;
    }
    const int n = g_mesh.vertexCount;
    for_each_piece(data, size, [&](std::string_view piece, bool) {
        if (classify(piece) != VertexLine) return;
        // Lines beyond the model's vertex count are counted but not stored. With fewer lines than
        // vertices the rest of the working pose stays as it was.
        if (info.vertexLines < n) parse_vertex(piece, g_poses.working()[info.vertexLines]);
        ++info.vertexLines;
    });
    return info;
}

}  // namespace oracle

// [SECTION] the whole observable state

template <class V>
std::string bytes_of(const V& v) {
    // Compares as bits, not as numbers: equal NaN patterns match and -0 differs from 0, the
    // reverse of what == on floats says. The v[0] inside sizeof is not evaluated, so an empty
    // table is fine.
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
}

// Every slot's positions as a reader sees them (a slot that shares the loaded shape
// reads it), slot after slot.
std::string pose_bytes() {
    const PoseSet& p = g_poses;
    std::string out;
    for (int k = 0; k < kPoseSlots; ++k)
        out.append(reinterpret_cast<const char*>(p.slot(k)), sizeof(Vec3) * static_cast<size_t>(p.vertexCount));
    return out;
}

// Counted by hooks that capture nothing. They must be zero before the load that is measured, since
// capture_state records them.
int g_posesChanged = 0;
int g_fits = 0;

// Status texts and notes both go to standard output, so that one capture holds them in
// the order they were given.
void install_logging_hooks() {
    g_posesChanged = g_fits = 0;
    g_core_hooks.show_status = [](const char* text) { std::printf("[status] %s\n", text); };
    g_core_hooks.print_line = [](const char* text) { std::printf("[note] %s\n", text); };
    g_core_hooks.poses_changed = [] { ++g_posesChanged; };
    g_core_hooks.fit_view = [] { ++g_fits; };
}

// Two states are compared part by part at the same position, so both have to be filled in the same
// order; capture_state does that for all of them.
struct State {
    std::vector<std::pair<std::string, std::string>> parts;  // name, value as bytes or text

    void add(const std::string& name, std::string value) { parts.emplace_back(name, std::move(value)); }
};

State capture_state(const ModelLoadInfo& info, const std::string& log) {
    const Mesh& m = g_mesh;
    State s;
    s.add("log", log);
    s.add("info", info.status.message + (info.status.ok ? " ok " : " failed ") + std::to_string(info.vertexLines) + " " +
                      std::to_string(info.faceLines) + " " + std::to_string(info.droppedCorners) + " " +
                      std::to_string(info.emptyFaces));
    s.add("counts", std::to_string(m.vertexCount) + " " + std::to_string(m.faceCount) + " " + std::to_string(m.cornerCount) +
                        " " + std::to_string(m.faceCapacity) + " " + std::to_string(m.groupCount) + " " +
                        std::to_string(m.edgeCount) + " " + std::to_string(g_poses.vertexCount));
    s.add("hooks", std::to_string(g_posesChanged) + " " + std::to_string(g_fits));
    s.add("neutral", bytes_of(m.neutral));
    s.add("backup", bytes_of(m.backup));
    s.add("scratch", bytes_of(m.scratch));
    s.add("toolA", bytes_of(m.toolA));
    s.add("toolB", bytes_of(m.toolB));
    s.add("normals", bytes_of(m.normals));
    s.add("selectWeight", bytes_of(m.selectWeight));
    s.add("drawn", bytes_of(m.drawn));
    s.add("vertexGroup", bytes_of(m.vertexGroup));
    // The tables go in whole, not just up to faceCount, so entries left behind by taken-back faces
    // have to agree as well.
    s.add("faceStart", bytes_of(m.faceStart));
    s.add("faceEnd", bytes_of(m.faceEnd));
    s.add("faceGroup", bytes_of(m.faceGroup));
    s.add("corners", bytes_of(m.corners));
    s.add("groupHasFaces", bytes_of(m.groupHasFaces));
    s.add("groupState", bytes_of(m.groupState));
    std::string names;
    // The newline marks where each name ends; without it the names "ab", "" and "a", "b" would
    // look alike.
    for (const std::string& n : m.groupNames) names += n + '\n';
    s.add("groupNames", names);
    s.add("poses", pose_bytes());
    return s;
}

// Names the first part that differs and where, or returns "" when all agree.
std::string first_difference(const State& a, const State& b) {
    for (size_t i = 0; i < a.parts.size(); ++i) {
        const std::string& x = a.parts[i].second;
        const std::string& y = b.parts[i].second;
        if (x == y) continue;
        // The search stops at the end of the shorter value. When one is the beginning of the
        // other, as "abc" and "abcd", the position is the shorter length, 3, and the sizes in the
        // message explain it.
        const size_t at = static_cast<size_t>(std::mismatch(x.begin(), x.end(), y.begin(), y.end()).first - x.begin());
        std::string out = a.parts[i].first + " differs at byte " + std::to_string(at) + " (sizes " + std::to_string(x.size()) +
                          ", " + std::to_string(y.size()) + ")";
        // These four parts are readable text and are shown, up to 2000 characters a side. The
        // others may be raw bytes, so position and sizes have to do.
        if (a.parts[i].first == "log" || a.parts[i].first == "info" || a.parts[i].first == "counts" || a.parts[i].first == "hooks")
            out += ":\n" + x.substr(0, 2000) + "\n--- against ---\n" + y.substr(0, 2000);
        return out;
    }
    return "";
}

// Vertex lines "v 1 2 3" and faces with groups, for a first load of the same size: a
// second load must keep or replace what it left exactly as one reader would.
std::string same_size_model(int vertexLines, int faceLines) {
    std::string t;
    for (int v = 0; v < vertexLines; ++v) t += "v " + std::to_string(v + 1) + " " + std::to_string(-v) + " 0.5\n";
    // The test for vertexLines keeps the remainders below from dividing by zero; with no vertices
    // the text stays empty.
    for (int f = 0; f < faceLines && vertexLines > 0; ++f) {
        if (f % 3 == 0) t += "usemtl before" + std::to_string(f % 7) + "\n";
        // Both corners wrap round within the vertices: with 50 vertex lines, face 8 is "f 9 7", as
        // 56 % 50 + 1 is 7.
        t += "f " + std::to_string(f % vertexLines + 1) + " " + std::to_string((f * 7) % vertexLines + 1) + "\n";
    }
    return t;
}

// Counts pieces, as the readers do, so a long line whose later piece begins with v adds to the
// number.
int vertex_lines_of(const std::string& text) {
    int n = 0;
    for_each_piece(text.data(), text.size(), [&](std::string_view p, bool) { n += oracle::classify(p) == oracle::VertexLine; });
    return n;
}

// The last two put a model with the same number of vertex lines in place first, so that the
// measured load takes the path that keeps the vertex tables. The face tables then have to shrink
// or grow.
enum class Before { StartUp, SameSizeFewerFaces, SameSizeMoreFaces };

using Loader = ModelLoadInfo (*)(const char*, size_t, const char*);

State load_and_capture(Loader loader, const std::string& text, Before before) {
    start_up_quiet();
    install_logging_hooks();
    if (before != Before::StartUp) {
        // For a text without vertex lines the first model is empty and refused, so the load under
        // test meets the start-up tables, apart from the fills below.
        const int n = vertex_lines_of(text);
        const std::string first = same_size_model(n, before == Before::SameSizeFewerFaces ? 2 : n * 3 + 40);
        // The first load's output is captured and thrown away and the hook counters cleared after
        // it, so the captured state describes the second load alone.
        testing::internal::CaptureStdout();
        oracle::load_model_text(first.data(), first.size(), "first.obj");
        testing::internal::GetCapturedStdout();
        g_posesChanged = g_fits = 0;
        // What the editor does with a model between loads: the load clears the drawn
        // flags and leaves the other tables alone.
        std::fill(g_mesh.drawn.begin(), g_mesh.drawn.end(), 1);
        // Values unlike a plain zero fill, so that a reader which clears or rewrites these tables
        // shows up in the comparison.
        std::fill(g_mesh.selectWeight.begin(), g_mesh.selectWeight.end(), 0.5f);
        std::fill(g_mesh.backup.begin(), g_mesh.backup.end(), Vec3{1, 2, 3});
    }
    testing::internal::CaptureStdout();
    const ModelLoadInfo info = loader(text.data(), text.size(), "model.obj");
    // Text still waiting in the stdio buffer has to be written out before the capture is read, or
    // the end of the log could be lost.
    std::fflush(stdout);
    const std::string log = testing::internal::GetCapturedStdout();
    return capture_state(info, log);
}

const int kChunkCounts[] = {1, 2, 3, 7, 16, 0};  // 0: chosen from the size

// Every chunk count against the oracle, from each starting state.
void expect_same_as_oracle(const std::string& text, const std::string& what) {
    // The oracle runs once per starting state and its result serves all chunk counts. Both loaders
    // go through load_and_capture and so get the same file name, which appears in the status
    // texts.
    for (Before before : {Before::StartUp, Before::SameSizeFewerFaces, Before::SameSizeMoreFaces}) {
        const State expected = load_and_capture(oracle::load_model_text, text, before);
        for (int k : kChunkCounts) {
            set_obj_reader_threads(k);
            const State got = load_and_capture(load_model_text, text, before);
            set_obj_reader_threads(0);
            const std::string diff = first_difference(expected, got);
            EXPECT_EQ(diff, "") << what << ", " << k << " chunks, start " << static_cast<int>(before);
            // One difference ends the whole comparison, so that a single cause does not fill the
            // output for the remaining counts.
            if (!diff.empty()) return;
        }
    }
}

// A literal with its NUL bytes.
template <size_t N>
std::string with_nuls(const char (&text)[N]) {
    // The length is passed on because a plain char pointer would end the string at its first NUL.
    // N - 1 leaves out the one that closes the literal.
    return std::string(text, N - 1);
}

std::string repeat(const std::string& motif, int times) {
    std::string t;
    for (int i = 0; i < times; ++i) t += motif;
    return t;
}

// [SECTION] tricky inputs

class ObjParallel : public CoreTest {
protected:
    void TearDown() override {
        // The chunk count outlives a test, so it goes back to automatic even when a test returned
        // early.
        set_obj_reader_threads(0);
        CoreTest::TearDown();
    }
};

TEST_F(ObjParallel, TrickyInputsReadAsOneReaderReadsThem) {
    std::string manyMaterials = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int g = 0; g < 300; ++g) manyMaterials += "usemtl m" + std::to_string(g) + "\nf 1 2 3\n";
    // Returns to names from the whole range, m0 to m296, when the table has long been filled:
    // those that got a group must be found again, those that did not leave the current group
    // alone.
    for (int g = 0; g < 300; g += 37) manyMaterials += "usemtl m" + std::to_string(g) + "\nf 3 2 1\nf 2\n";

    const std::string longName(250, 'n');
    std::string longLines;
    for (int i = 0; i < 30; ++i) {
        longLines += "v " + std::to_string(i) + " 1 2\n";
        // The second piece of these lines begins a line kind of its own.
        longLines += "# " + std::string(252, 'c') + "f 1 -1 2\n";
        // "g " and 252 letters fill a piece of 254 characters, so the next piece starts at the v
        // and counts as a vertex line.
        longLines += "g " + std::string(252, 'x') + "v 9 8 7\n";
        // The length varies by 0, 1 or 2. At 0 the second piece starts with "usemtl" and changes
        // the group; otherwise it starts with y and is ignored.
        longLines += "o " + std::string(252 + i % 3, 'y') + "usemtl tail" + std::to_string(i % 4) + "\n";
        // The first 254 characters hold the f and 126 whole corners. The next piece starts with
        // the digit 1, which is no line kind, so the last four corners are not read.
        longLines += "f" + repeat(" 1", 130) + "\n";   // a face of more corners than one piece holds
        longLines += std::string(254, 'z') + "\n";     // exactly one piece
        longLines += "usemtl " + longName + std::to_string(i) + "\n";  // cut to the same group
        longLines += "f -1 -2\n";
    }

    // Most motifs are repeated to give the text many places to be cut. The cases aim at what a
    // later chunk must learn from earlier ones: the vertices so far, the current group, the groups
    // already named. In the forward-corner case the file has 100 vertex lines, so corner 101 is
    // dropped in each of the 40 leading faces.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"newlines only", repeat("\n", 100)},
        {"one line without a newline", "v 1 2 3"},
        {"negative corners right after every line break", repeat("v 1 2 3\nf -1\nv 4 5 6\nf -1 -2 -3 -4\nf -2/1/1 -1//3\n", 80)},
        {"negative corner on the first line", "f -1 -2\n" + repeat("v 1 1 1\nf -1 -3\n", 60)},
        {"forward corners into later chunks", repeat("f 1 50 99 100 101\nusemtl a\n", 40) + repeat("v 1 2 3\nf 1 -1 100\n", 100)},
        {"materials between every line, repeated",
         repeat("v 0 0 0\nusemtl a\nf -1\nusemtl b/c\nusemtl\nf 1 -1\nu x\nusemtl a\nuvw y z\nf -1\n", 50)},
        {"faces before the first material",
         repeat("v 1 1 1\nf -1\n", 60) + "usemtl late\n" + repeat("v 2 2 2\nf 1\n", 3) + "usemtl other\nf 2\n"},
        {"faces and no material at all", repeat("v 1 1 1\nf -1 1\n", 70)},
        {"only faces before a material of no face", repeat("v 1 1 1\nf -1\n", 50) + "usemtl nothing\n"},
        {"more than 255 materials", manyMaterials},
        {"long lines near every boundary", longLines},
        {"CR LF line ends", repeat("v 1 2 3\r\nf -1 1\r\nusemtl a\r\n\r\nf 1 2\r\r\nv 4\r5 6\r\n", 60) + "f 1\r"},
        {"NUL bytes", repeat(with_nuls("v 1 2\0 3\n\0f 1 2 3\nf 1\0 -1\nusemtl a\0b\nusemtl \0c\nv 7 8 9\n"), 30) + with_nuls("f -1\0")},
        {"faces left without corners between new materials",
         repeat("v 1 1 1\nf\nusemtl n1\nf 0 0\nusemtl n2\nf 999999\nf -1\nusemtl n1\nf  \nf -7\n", 40)},
        {"odd numbers", repeat("v 1e400 -0 0x1p3\nv nan inf .5\nv 5. 1.2.3 +-1\nvp 7 8 9\nv\nvn 1 2 3\nvt 1 2\n"
                               "f 0002 +3 1x 2147483648 -2147483649 99999999999 -0 1/x/y 2//5\nf\t1 2\n",
                               40)},
    };
    for (const Case& c : cases) expect_same_as_oracle(c.text, c.what);
}

TEST_F(ObjParallel, ALargeFileIsReadInChunksOfItsOwnChoosing) {
    // Over a megabyte: the automatic choice cuts it into several chunks.
    std::string text = "usemtl first\n";
    for (int i = 0; i < 40000; ++i) {
        text += "v " + std::to_string(i % 97) + ".25 " + std::to_string(i) + " -3\n";
        // The third corner names a vertex at or before the current line, often far back. In the
        // first face -2 points before the first vertex and is dropped.
        text += "f -1 -2 " + std::to_string(i / 2 + 1) + "\n";
        // Eight times in the file, with three names in turn, so that groups named early come back
        // much later. The bare f adds an empty face.
        if (i % 5000 == 0) text += "usemtl g" + std::to_string(i % 3) + "\nf\n";
    }
    // Fails the test if the text ever becomes too small to make the automatic choice cut it.
    ASSERT_GT(text.size(), size_t{1} << 20);
    expect_same_as_oracle(text, "large file");
}

// [SECTION] seeded random files

// Files of every line kind in random order and form, with the rare things often.
class RandomObj {
public:
    explicit RandomObj(uint64_t seed) : rng_(seed) {}

    std::string file() {
        const bool crlf = pick(5) == 0;
        const bool manyMaterials = pick(8) == 0;
        // One file in ten has 2000 to 5999 lines, the others 0 to 399; with 0 the text is empty.
        const int lines = pick(10) == 0 ? 2000 + pick(4000) : pick(400);
        vertices_ = 0;
        // A guess made before the lines are: about a third of them will be vertex lines. For 300
        // lines it lies between 1 and 102. Corners drawn up to it can name vertices that come
        // later, or that do not come at all.
        plannedVertices_ = 1 + pick(lines / 3 + 2);
        std::string t;
        for (int i = 0; i < lines; ++i) {
            t += line(manyMaterials);
            // In a CR LF file about one line in ten still ends with a bare newline, so both
            // endings meet in one text.
            t += crlf && pick(10) ? "\r\n" : "\n";
        }
        // Takes off the newline alone; in a CR LF file the text may then end with the carriage
        // return.
        if (pick(3) == 0 && !t.empty()) t.pop_back();  // no newline at the end
        return t;
    }

private:
    // Gives 0 to n - 1, and 0 without drawing when n is zero or less.
    int pick(int n) { return n <= 0 ? 0 : static_cast<int>(rng_() % static_cast<uint64_t>(n)); }

    std::string number() {
        static const char* const odd[] = {"-0", "1e3", "1e400", "0x1p3", "nan", "inf", ".5", "5.", "1.2.3", "+-1", "abc", ""};
        // The 12 is the length of the table above and has to change with it. The empty entry
        // leaves a line one number short.
        if (pick(8) == 0) return odd[pick(12)];
        return std::to_string(pick(2000) - 1000) + "." + std::to_string(pick(1000000));
    }

    std::string corner() {
        std::string n;
        switch (pick(10)) {
        case 0: n = "-" + std::to_string(1 + pick(12)); break;
        // Either zero or a number from the planned count up to 19 past it, around the end of the
        // accepted range.
        case 1: n = std::to_string(pick(3) == 0 ? 0 : plannedVertices_ + pick(20)); break;
        // A word that is no number, or a 32-bit limit with a 0 appended: -21474836480 and
        // 21474836470, both too large for an int.
        case 2: n = pick(2) ? "x" : std::to_string(pick(2) ? -2147483647 - 1 : 2147483647) + "0"; break;
        // Reaches up to two places before the first vertex: with 5 vertices, -6 and -7 have to be
        // dropped.
        case 3: n = "-" + std::to_string(1 + pick(vertices_ + 2)); break;
        default: n = std::to_string(1 + pick(plannedVertices_)); break;
        }
        switch (pick(5)) {
        case 0: return n + "/" + std::to_string(pick(9));
        case 1: return n + "/" + std::to_string(pick(9)) + "/" + std::to_string(pick(9));
        case 2: return n + "//" + std::to_string(pick(9));
        default: return n;
        }
    }

    std::string material_name(bool many) {
        // 400 possible names, so that a long file can fill the group table.
        if (many) return "m" + std::to_string(pick(400));
        switch (pick(12)) {
        // Lengths on both sides of the cut: after "usemtl " the last digit still fits in the piece
        // with 246 letters, and from 247 on it is lost, so that different names become one group.
        case 0: return std::string(240 + pick(20), 'L') + std::to_string(pick(3));
        case 1: return "";
        case 2: return "a/b";
        default: return std::string(1, static_cast<char>('a' + pick(6)));
        }
    }

    std::string line(bool manyMaterials) {
        switch (pick(24)) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: {
            ++vertices_;
            std::string t = pick(20) ? "v" : "vp";
            // Nine lines in ten have three numbers, the rest 0 to 4, which leaves coordinates
            // unset or numbers unused.
            for (int i = 0, n = pick(10) ? 3 : pick(5); i < n; ++i) t += " " + number();
            return t;
        }
        case 8: case 9: case 10: case 11: case 12: case 13: case 14: {
            std::string t = "f";
            // One face in twelve has 0 to 139 corners, from an empty face to lines longer than one
            // piece.
            for (int i = 0, n = pick(12) ? 3 + pick(2) : pick(140); i < n; ++i) t += (pick(15) ? " " : pick(2) ? "  " : "\t") + corner();
            return t;
        }
        // The last form joins the name to the keyword, as in "usemtla", which leaves no second
        // word and so no change of group.
        case 15: case 16: return (pick(6) ? "usemtl " : pick(2) ? "u " : "usemtl") + material_name(manyMaterials);
        case 17: return pick(2) ? "vn 0 0 1" : "vt 0.5 0.5";
        case 18: return pick(2) ? "# comment" : "g group o object s 1";
        case 19: return "";
        case 20: {
            // A long line whose later pieces begin lines of their own.
            static const char* const tails[] = {"f 1 -1 2", "v 1 2 3", "usemtl tail", "x"};
            // With 252 letters the tail starts the second piece exactly. With fewer its beginning
            // falls into the first piece, with more the second piece starts with a c and is
            // ignored.
            return "# " + std::string(250 + pick(10), 'c') + tails[pick(4)];
        }
        case 21: {
            std::string t = "v 1 2 3";
            // A single NUL makes the readers refuse the whole text, so this line turns a file into
            // a test of the refusal.
            t[static_cast<size_t>(pick(7))] = '\0';
            return t;
        }
        case 22: return pick(2) ? "f" : "f 0";
        default: return std::string(1, "voufg#"[pick(6)]) + (pick(2) ? "" : " 1 2");
        }
    }

    std::mt19937_64 rng_;
    int vertices_ = 0;
    int plannedVertices_ = 1;
};

TEST_F(ObjParallel, SeededRandomFilesReadAsOneReaderReadsThem) {
    // A new seed on each run unless the variable fixes one; it is printed first so that a failing
    // run can be repeated.
    uint64_t seed = std::random_device{}();
    if (const char* s = std::getenv("PARLIMO_OBJ_SEED")) seed = std::strtoull(s, nullptr, 10);
    std::cout << "seed " << seed << " (set PARLIMO_OBJ_SEED to repeat it)\n";
    RandomObj random(seed);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", file " + std::to_string(i));
        const std::string text = random.file();
        expect_same_as_oracle(text, "random file " + std::to_string(i));
        if (HasFailure()) return;
    }
}

// [SECTION] files and pose shapes

TEST_F(ObjParallel, FilesReadAsTheirText) {
    std::string text = "usemtl a\n";
    for (int i = 0; i < 3000; ++i) text += "v " + std::to_string(i) + " 1 2\nf -1 1 " + std::to_string(i % 7 + 1) + "\n";
    text += "f 1 2 3";  // the last byte counts
    write_file(path("model.obj"), text);
    const std::string file = path("model.obj");
    for (int k : kChunkCounts) {
        start_up_quiet();
        install_logging_hooks();
        testing::internal::CaptureStdout();
        // The oracle is given the full path as its name, because load_model reports the path it
        // was called with. Both write the same globals, so the expected state is captured before
        // the next start-up clears them.
        const ModelLoadInfo expectedInfo = oracle::load_model_text(text.data(), text.size(), file.c_str());
        const State expected = capture_state(expectedInfo, testing::internal::GetCapturedStdout());

        set_obj_reader_threads(k);
        start_up_quiet();
        install_logging_hooks();
        testing::internal::CaptureStdout();
        const ModelLoadInfo info = load_model(file.c_str());
        const State got = capture_state(info, testing::internal::GetCapturedStdout());
        EXPECT_EQ(first_difference(expected, got), "") << k << " chunks";
    }
    // An empty file (no model), a file that does not open and a folder: the same for
    // every chunk count.
    write_file(path("empty.obj"), "");
    for (int k : kChunkCounts) {
        set_obj_reader_threads(k);
        start_up_quiet();
        const ModelLoadInfo info = load_model(path("empty.obj").c_str());
        EXPECT_FALSE(info.status.ok) << k << " chunks";
        EXPECT_NE(info.status.message.find("empty.obj"), std::string::npos) << k << " chunks";
        // The start-up state has no vertices and no groups, and a refused file must leave it so.
        EXPECT_EQ(g_mesh.vertexCount, 0) << k << " chunks";
        EXPECT_EQ(g_mesh.groupCount, 0) << k << " chunks";
    }

    fs::create_directories(dir / "folder.obj");
    for (const std::string& bad : {path("absent.obj"), path("folder.obj")}) {
        std::string reason;
        for (int k : kChunkCounts) {
            set_obj_reader_threads(k);
            start_up_quiet();
            const ModelLoadInfo info = load_model(bad.c_str());
            EXPECT_FALSE(info.status.ok) << bad;
            EXPECT_EQ(g_mesh.vertexCount, 0) << bad;
            // Works because 1 comes first in kChunkCounts: its message is stored before the other
            // counts are compared with it.
            if (k == 1) reason = info.status.message;
            EXPECT_EQ(info.status.message, reason) << bad << ", " << k << " chunks";
        }
    }
}

TEST_F(ObjParallel, PoseShapesReadAsOneReaderReadsThem) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomObj random(seed);
    std::vector<std::string> texts = {"", "v 1 2 3", repeat(with_nuls("v 1 2\r\nvn 1\nv\0 2\nf 1\n# ") + std::string(260, 'c') + "v 4 5 6\n", 90)};
    for (int i = 0; i < 20; ++i) texts.push_back(random.file());
    for (size_t i = 0; i < texts.size(); ++i) {
        // The model gets one vertex fewer than the text has vertex lines, the same number or one
        // more, by turns; the lower limit of 1 keeps the model itself loadable.
        const std::string& text = texts[i];
        // A model of about the size, so that some pose files have fewer and some more vertex lines.
        const std::string model = same_size_model(std::max(1, vertex_lines_of(text) + static_cast<int>(i % 3) - 1), 4);
        start_up_quiet();
        oracle::load_model_text(model.data(), model.size(), "model.obj");
        const PoseLoadInfo expectedInfo = oracle::load_pose_shape_text(text.data(), text.size());
        const std::string expected = pose_bytes();
        for (int k : kChunkCounts) {
            set_obj_reader_threads(k);
            start_up_quiet();
            // The pose load writes into the working pose, so the model is loaded afresh for each
            // count. Otherwise vertices the text does not reach would keep values from the round
            // before.
            oracle::load_model_text(model.data(), model.size(), "model.obj");
            const PoseLoadInfo info = load_pose_shape_text(text.data(), text.size());
            EXPECT_EQ(info.vertexLines, expectedInfo.vertexLines) << "text " << i << ", " << k << " chunks";
            EXPECT_EQ(info.refused, expectedInfo.refused) << "text " << i << ", " << k << " chunks";
            // Also checks refused texts: the poses must still be those of the model.
            EXPECT_TRUE(pose_bytes() == expected) << "text " << i << ", " << k << " chunks";
        }
    }
}

TEST_F(ObjParallel, PoseSequenceFilesReadAsOneReaderReadsThem) {
    const std::string model = same_size_model(50, 20);
    for (int k = 1; k <= 12; ++k) {
        std::string pose;
        // Pose k has 40 + 3k of these lines and one more at the end: 44 for pose 1, 50 for pose 3,
        // 77 for pose 12.
        for (int v = 0; v < 40 + 3 * k; ++v) pose += "v " + std::to_string(k) + " " + std::to_string(v) + " .5\r\nf 1 2\n";
        // This v lies in the middle of the second piece, which starts with a c, so it must not add
        // a vertex.
        if (k % 4 == 0) pose += "# " + std::string(300, 'c') + "v 7 7 7\n";
        pose += "v 9 9 9";  // the last byte counts
        write_file(numbered_file_name(path("head"), k), pose);
    }
    std::string expected;
    PoseSequenceInfo expectedInfo;
    for (int k : kChunkCounts) {
        set_obj_reader_threads(k == 0 ? 1 : k);
        start_up_quiet();
        oracle::load_model_text(model.data(), model.size(), "model.obj");
        // Starts from the name of pose 3, yet all 12 files are expected to load.
        const PoseSequenceInfo info = load_pose_sequence(numbered_file_name(path("head"), 3).c_str());
        // The first round, with one chunk, supplies the values that the later rounds are compared
        // with.
        if (k == kChunkCounts[0]) {
            expected = pose_bytes();
            expectedInfo = info;
            EXPECT_EQ(info.loaded, 12);
            EXPECT_EQ(info.mismatched, 11);  // only pose 3 has the model's 50 vertex lines
            continue;
        }
        EXPECT_TRUE(pose_bytes() == expected) << k << " chunks";
        EXPECT_EQ(info.loaded, expectedInfo.loaded) << k << " chunks";
        EXPECT_EQ(info.missing, expectedInfo.missing) << k << " chunks";
        EXPECT_EQ(info.mismatched, expectedInfo.mismatched) << k << " chunks";
        EXPECT_EQ(info.firstMismatched, expectedInfo.firstMismatched) << k << " chunks";
    }
}

// [SECTION] the thread team

TEST(ThreadTeam, RunsEveryIndexOnceAndPassesTheFirstErrorOn) {
    // Covers a team of one, more tasks than members, fewer tasks than members and no task at all.
    struct Case {
        int members;
        int tasks;
    } cases[] = {{1, 5}, {2, 1}, {3, 7}, {16, 3}, {16, 200}, {5, 0}};
    for (const Case& c : cases) {
        ThreadTeam team(c.members);
        EXPECT_EQ(team.size(), c.members);
        for (int round = 0; round < 3; ++round) {  // one team runs job after job
            std::vector<int> calls(static_cast<size_t>(c.tasks), 0);
            // Each call writes its own element, so no lock is needed as long as no index is run
            // twice, which is what the check after it proves.
            team.run(c.tasks, [&](int i) { ++calls[static_cast<size_t>(i)]; });
            EXPECT_EQ(calls, std::vector<int>(static_cast<size_t>(c.tasks), 1)) << c.members << " members, round " << round;
        }
        // The part below needs two different failing tasks, 1 and the last; three tasks are the
        // fewest that also leave one that succeeds.
        if (c.tasks < 3) continue;
        std::vector<int> calls(static_cast<size_t>(c.tasks), 0);
        try {
            team.run(c.tasks, [&](int i) {
                ++calls[static_cast<size_t>(i)];
                // With 7 tasks, 1 and 6 throw. The caller must get the error of the lower index,
                // whichever thread happened to fail earlier in time.
                if (i == 1 || i == c.tasks - 1) throw std::runtime_error("task " + std::to_string(i));
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "task 1") << c.members << " members";
        }
        // An exception stops no other call.
        EXPECT_EQ(calls, std::vector<int>(static_cast<size_t>(c.tasks), 1)) << c.members << " members";
    }
}

}  // namespace
