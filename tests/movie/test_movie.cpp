// The movie command from outside: ffprobe reads every file written (streams, sizes,
// rates, durations, start times, the index before the data), ffmpeg decodes pictures
// and sound, and these are compared with the offscreen drawing of the same frames, the
// font's rendering of the overlay's text and the dialogue's own samples (sox). Also the
// errors and a cancelled movie. Small pictures and short ranges keep it quick.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "anim/scene_file.h"
#include "mesh/core_hooks.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "movie/movie.h"
#include "tests/run_command.h"

namespace fs = std::filesystem;

namespace {

const std::string kSample = PARLIMO_SAMPLE_DIR;
const std::string kModel = kSample + "/head.obj";
const std::string kPoses = kSample + "/poses/head.0001.obj";
const std::string kLine = kSample + "/line1.wav";   // 22,050 Hz mono
constexpr int kWidth = 320, kHeight = 180;
// Frames 38-61 of the sample take: a key every two or three frames on track 1.
constexpr int kFirst = 38, kLast = 61;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MovieTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("parlimo-movie-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // The sample take with another range and rate ("video", "pal" or "film").
    std::string scene(int first, int last, const std::string& speed = "video") {
        std::string text = read_bytes(kSample + "/take1.scene");
        auto replace_line = [&](const std::string& start, const std::string& with) {
            const size_t at = text.find("\n" + start);
            ASSERT_NE(at, std::string::npos) << start;
            text.replace(at + 1, text.find('\n', at + 1) - at - 1, with);
        };
        replace_line("range ", "range " + std::to_string(first) + " " + std::to_string(last));
        replace_line("speed ", "speed " + speed);
        const std::string p = path("take.scene");
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    CommandRun movie(const std::string& scenePath, const std::string& out, const std::string& extra = "") {
        return run_command(std::string(PARLIMO_CLI) + " movie --model " + quoted(kModel) + " --poses " + quoted(kPoses) +
                           " --scene " + quoted(scenePath) + " --out " + quoted(out) + " --size " +
                           std::to_string(kWidth) + "x" + std::to_string(kHeight) + " " + extra);
    }
};

// "key=value" lines of ffprobe, one map per stream, in stream order.
std::vector<std::map<std::string, std::string>> probe_streams(const std::string& file) {
    const CommandRun r = run_command(std::string(PARLIMO_FFPROBE) + " -v error -show_entries " +
                                     "stream=codec_type,codec_name,width,height,r_frame_rate,pix_fmt,start_time,duration,"
                                     "nb_frames,sample_rate -of default=noprint_wrappers=0 " + quoted(file), true);
    std::vector<std::map<std::string, std::string>> streams;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        if (line == "[STREAM]") streams.emplace_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos && !streams.empty()) streams.back()[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return streams;
}

// Picture `index` of the file as rows of RGB, top to bottom.
std::vector<uint8_t> decode_picture(const std::string& file, int index) {
    const CommandRun r = run_command(std::string(PARLIMO_FFMPEG) + " -v error -i " + quoted(file) +
                                     " -vf 'select=eq(n\\," + std::to_string(index) +
                                     ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -", true);
    return std::vector<uint8_t>(r.output.begin(), r.output.end());
}

// Samples of a command's raw 32-bit float output.
std::vector<float> floats_of(const CommandRun& r) {
    std::vector<float> out(r.output.size() / sizeof(float));
    std::memcpy(out.data(), r.output.data(), out.size() * sizeof(float));
    return out;
}

// The movie's drawing of single frames, in this process: the "batch renderer's" picture.
class Renderer {
public:
    explicit Renderer(const std::string& scenePath, bool overlay) {
        g_core_hooks = CoreHooks{};
        g_core_hooks.print_line = [](const char*) {};
        start_up_core();
        ok_ = load_model(kModel.c_str()).status && (build_edge_list(), true) &&
              load_pose_sequence(kPoses.c_str()).status && read_scene(scenePath.c_str()).status;
        rebuild_key_lists();
        request_.width = kWidth;
        request_.height = kHeight;
        request_.overlay = overlay;
        request_.sceneName = "take";
        std::string problem;
        frame_ = open_offscreen_frame(kWidth, kHeight, OffscreenContext::OwnContext, &problem);
        EXPECT_TRUE(frame_) << problem;
        if (frame_) saved_ = begin_movie_drawing(request_);
    }
    ~Renderer() {
        if (frame_) {
            end_movie_drawing(saved_);
            close_offscreen_frame(frame_);
        }
    }
    bool ready() const { return ok_ && frame_; }
    // The face the picture of `frame` shows: the working shape it was drawn from.
    std::vector<Vec3> face(int frame) {
        draw_movie_frame(frame, request_);
        return std::vector<Vec3>(g_poses.working(), g_poses.working() + g_mesh.vertexCount);
    }
    // RGB rows top to bottom, as ffmpeg decodes them.
    std::vector<uint8_t> picture(int frame) {
        draw_movie_frame(frame, request_);
        return read_back();
    }
    std::vector<uint8_t> overlay_alone(const std::vector<std::string>& lines) {
        draw_movie_frame(kFirst, request_);
        draw_movie_overlay(lines);
        return read_back();
    }

private:
    std::vector<uint8_t> read_back() {
        std::vector<uint8_t> rgba(static_cast<size_t>(kWidth * kHeight * 4)), rgb(static_cast<size_t>(kWidth * kHeight * 3));
        read_offscreen_frame(frame_, rgba.data());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[static_cast<size_t>(((kHeight - 1 - y) * kWidth + x) * 3 + c)] =
                        rgba[static_cast<size_t>((y * kWidth + x) * 4 + c)];
        return rgb;
    }
    bool ok_ = false;
    MovieRequest request_;
    OffscreenFrame* frame_ = nullptr;
    MovieDrawingSaved saved_;
};

struct Box {
    int x0, y0, x1, y1;   // pixels, top-left origin, half-open
};
constexpr Box kWhole{0, 0, kWidth, kHeight};

double mean_abs_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, Box box = kWhole) {
    if (a.size() != b.size() || a.size() != static_cast<size_t>(kWidth * kHeight * 3)) return 1e9;
    double sum = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = static_cast<size_t>((y * kWidth + x) * 3 + c);
                sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
            }
    return sum / ((box.x1 - box.x0) * (box.y1 - box.y0) * 3);
}

// [SECTION] the file's streams

struct StreamCase {
    const char* speed;
    int fps;
    const char* sound;   // "" none, "line" the sample's line, else sox synth arguments
    int soundRate;
    int channels;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.speed << " " << c.soundRate << " Hz x " << c.channels; }

class MovieStreams : public MovieTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(MovieStreams, OneVideoAndOneSoundStreamOfTheRangesLength) {
    const StreamCase& c = GetParam();
    const std::string scenePath = scene(kFirst, kLast, c.speed);
    std::string extra;
    if (std::string(c.sound) == "line") {
        extra = "--audio " + quoted(kLine);
    } else if (*c.sound) {
        const std::string wav = path("tone.wav");
        ASSERT_EQ(run_command(std::string(PARLIMO_SOX) + " -n -r " + std::to_string(c.soundRate) + " -c " +
                              std::to_string(c.channels) + " " + quoted(wav) + " " + c.sound).status, 0);
        extra = "--audio " + quoted(wav);
    }
    const std::string out = path("take.mp4");
    const CommandRun run = movie(scenePath, out, extra);
    ASSERT_EQ(run.status, 0) << run.output;

    const auto streams = probe_streams(out);
    const size_t expected = *c.sound ? 2 : 1;
    ASSERT_EQ(streams.size(), expected) << out;
    const int frames = kLast - kFirst + 1;
    const double length = static_cast<double>(frames) / c.fps;
    std::map<std::string, std::string> video = streams[0], audio;
    if (streams.size() == 2) audio = streams[1];
    if (video["codec_type"] != "video") std::swap(video, audio);
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], std::to_string(kWidth));
    EXPECT_EQ(video["height"], std::to_string(kHeight));
    EXPECT_EQ(video["pix_fmt"], "yuv420p");
    EXPECT_EQ(video["r_frame_rate"], std::to_string(c.fps) + "/1");
    EXPECT_EQ(video["nb_frames"], std::to_string(frames));
    EXPECT_NEAR(std::stod(video["duration"]), length, 1.0 / c.fps);
    EXPECT_NEAR(std::stod(video["start_time"]), 0.0, 1e-6);
    if (*c.sound) {
        EXPECT_EQ(audio["codec_type"], "audio");
        EXPECT_EQ(audio["codec_name"], "aac");
        EXPECT_NEAR(std::stod(audio["duration"]), length, 1.0 / c.fps);
        EXPECT_NEAR(std::stod(audio["start_time"]), std::stod(video["start_time"]), 1e-3);
    }
    // "+faststart": the index comes before the media data.
    const std::string bytes = read_bytes(out);
    ASSERT_NE(bytes.find("moov"), std::string::npos);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
    // Nothing is left beside the file.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename().string().find(".partial") != std::string::npos;
    EXPECT_EQ(entries, 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, MovieStreams,
                         ::testing::Values(StreamCase{"video", 30, "line", 22050, 1},
                                           StreamCase{"pal", 25, "synth 3 sine 440 sine 660", 48000, 2},
                                           // A rate AAC does not take: resampled to 48 kHz.
                                           StreamCase{"film", 24, "synth 3 sine 500", 37800, 1},
                                           StreamCase{"video", 30, "", 0, 0}),
                         [](const auto& param) { return std::string(param.param.speed) + (*param.param.sound ? "_sound" : "_silent"); });

// [SECTION] pictures

// The face region of the picture: the overlay's corner left out.
constexpr Box kFace{100, 0, 220, kHeight};

TEST_F(MovieTest, MiddleFrameIsTheRenderersPictureAndDiffersFromItsNeighbours) {
    const std::string scenePath = scene(kFirst, kLast);
    const std::string out = path("take.mp4");
    ASSERT_EQ(movie(scenePath, out, "--no-overlay").status, 0);
    constexpr int kMiddle = 50;
    const std::vector<uint8_t> decoded = decode_picture(out, kMiddle - kFirst);
    ASSERT_EQ(decoded.size(), static_cast<size_t>(kWidth * kHeight * 3));

    Renderer renderer(scenePath, false);
    ASSERT_TRUE(renderer.ready());
    const double same = mean_abs_difference(decoded, renderer.picture(kMiddle));
    EXPECT_LT(same, 2.0) << "the encoder's loss on the whole picture";
    // The mouth moves between keys 49 and 51: each neighbour is a different picture,
    // farther from the decoded frame than the encoder's loss.
    for (int neighbour : {kMiddle - 1, kMiddle + 1}) {
        const std::vector<uint8_t> other = renderer.picture(neighbour);
        const double apart = mean_abs_difference(renderer.picture(kMiddle), other, kFace);
        EXPECT_GT(apart, 0.3) << "frame " << neighbour << " shows the same face";
        EXPECT_GT(mean_abs_difference(decoded, other, kFace), mean_abs_difference(decoded, renderer.picture(kMiddle), kFace) + apart / 2)
            << "the decoded picture is nearer frame " << neighbour;
    }
}

TEST_F(MovieTest, PicturesShowTheFacesOfTheModelSequence) {
    const std::string scenePath = scene(kFirst, kLast);
    // The batch tool's model sequence of the same range, read back as models.
    const CommandRun sequence = run_command(std::string(PARLIMO_CLI) + " sequence --model " + quoted(kModel) + " --poses " +
                                            quoted(kPoses) + " --scene " + quoted(scenePath) + " --out " + quoted(path("seq.obj")));
    ASSERT_EQ(sequence.status, 0) << sequence.output;
    std::map<int, std::vector<Vec3>> drawn;
    {
        Renderer renderer(scenePath, false);
        ASSERT_TRUE(renderer.ready());
        for (int frame : {kFirst, 50, kLast}) drawn[frame] = renderer.face(frame);
    }
    for (const auto& [frame, face] : drawn) {
        char name[32];
        std::snprintf(name, sizeof name, "seq.%04d.obj", frame);
        ASSERT_TRUE(load_model(path(name).c_str()).status) << name;
        ASSERT_EQ(g_mesh.vertexCount, static_cast<int>(face.size()));
        double largest = 0;
        for (size_t v = 0; v < face.size(); ++v) {
            const Vec3 a = face[v], b = g_poses.working()[v];
            largest = std::max({largest, std::fabs(static_cast<double>(a.x - b.x)), std::fabs(static_cast<double>(a.y - b.y)),
                                std::fabs(static_cast<double>(a.z - b.z))});
        }
        // The files hold six decimals.
        EXPECT_LT(largest, 1e-5) << name;
    }
}

TEST_F(MovieTest, OverlayReadsAsItsFrame) {
    const std::string scenePath = scene(kFirst, kLast);
    const std::string out = path("take.mp4");
    ASSERT_EQ(movie(scenePath, out).status, 0);
    constexpr int kFrame = 50;
    const std::vector<uint8_t> decoded = decode_picture(out, kFrame - kFirst);
    Renderer renderer(scenePath, true);
    ASSERT_TRUE(renderer.ready());
    // The overlay's text worked out by hand: frame 50 at 30 fps is 1.667 s; the keys
    // before it on track 1 are 47 TH and 49 EH/A; track 2 has none yet. The scene's name
    // is the file's without ".scene".
    auto lines_of = [](const std::string& timing) {
        return std::vector<std::string>{"take", timing, "track 1: EH/A", "track 2: -"};
    };
    // The second line's band, right of the overlay box's left edge.
    const Box line{kOverlayLayout.left - 2, kOverlayLayout.firstBaseline + 2, 130, kOverlayLayout.firstBaseline + kOverlayLayout.lineStep + 4};
    const std::vector<uint8_t> expected = renderer.overlay_alone(lines_of("frame 50  0:01.667"));
    const double right = mean_abs_difference(decoded, expected, line);
    // Another number differs from the right one in a few glyphs: the decoded band must be
    // nearer the right text by most of that difference.
    for (const char* wrong : {"frame 49  0:01.633", "frame 51  0:01.700", "frame 56  0:01.867"}) {
        const std::vector<uint8_t> other = renderer.overlay_alone(lines_of(wrong));
        const double apart = mean_abs_difference(expected, other, line);
        EXPECT_GT(mean_abs_difference(decoded, other, line), right + apart * 0.6) << wrong;
    }
    EXPECT_LT(right, 8.0);
    EXPECT_EQ(movie_overlay_lines(kFrame, "take"), lines_of("frame 50  0:01.667"));
}

TEST_F(MovieTest, OverlayLinesOfTheSampleTake) {
    Renderer renderer(kSample + "/take1.scene", true);   // loads the take
    ASSERT_TRUE(renderer.ready());
    struct Case {
        int frame;
        const char* timing;
        const char* track1;
        const char* track2;
    };
    // Keys of track 1: 1 MM, 9 MM, 13 EH/A, 15 LL; track 2: 181 the rest shape, 205 Spare.
    for (const Case& c : {Case{1, "frame 1  0:00.033", "MM", "-"}, Case{12, "frame 12  0:00.400", "MM", "-"},
                          Case{13, "frame 13  0:00.433", "EH/A", "-"}, Case{14, "frame 14  0:00.467", "EH/A", "-"},
                          Case{15, "frame 15  0:00.500", "LL", "-"}, Case{181, "frame 181  0:06.033", "", "rest"},
                          Case{1800, "frame 1800  1:00.000", "", "Spare"}}) {
        const auto lines = movie_overlay_lines(c.frame, "take1");
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "take1");
        EXPECT_EQ(lines[1], c.timing);
        if (*c.track1) {
            EXPECT_EQ(lines[2], std::string("track 1: ") + c.track1);
        }
        EXPECT_EQ(lines[3], std::string("track 2: ") + c.track2);
    }
}

// [SECTION] sound

TEST_F(MovieTest, SoundIsTheDialogueOfTheRange) {
    const std::string scenePath = scene(kFirst, kLast);
    const std::string out = path("take.mp4");
    ASSERT_EQ(movie(scenePath, out, "--audio " + quoted(kLine) + " --no-overlay").status, 0);
    const std::vector<float> heard = floats_of(run_command(
        std::string(PARLIMO_FFMPEG) + " -v error -i " + quoted(out) + " -map 0:a -f f32le -ac 1 -", true));
    // Frame f's sound starts at f / 30 s: samples 38 x 735 to 62 x 735 of the line.
    const std::vector<float> line = floats_of(run_command(std::string(PARLIMO_SOX) + " " + quoted(kLine) + " -t f32 -", true));
    constexpr int kPerFrame = 22050 / 30;
    ASSERT_GE(line.size(), static_cast<size_t>((kLast + 1) * kPerFrame));
    const std::vector<float> slice(line.begin() + kFirst * kPerFrame, line.begin() + (kLast + 1) * kPerFrame);
    // The decoder gives the last AAC frame whole (1,024 samples) past the length the
    // index gives the stream, which ffprobe checks above.
    ASSERT_GE(heard.size(), slice.size());
    ASSERT_LE(heard.size(), slice.size() + 1024);
    // Normalised cross-correlation over lags of +-20 ms: the peak at lag 0, close to 1.
    auto energy = [](const std::vector<float>& v) {
        double e = 0;
        for (float x : v) e += static_cast<double>(x) * x;
        return e;
    };
    ASSERT_GT(energy(slice), 1.0) << "the range holds speech";
    int bestLag = 9999;
    double best = -1;
    for (int lag = -441; lag <= 441; ++lag) {
        double sum = 0;
        for (size_t i = 0; i < slice.size(); ++i) {
            const long j = static_cast<long>(i) + lag;
            if (j >= 0 && j < static_cast<long>(heard.size())) sum += static_cast<double>(slice[i]) * heard[static_cast<size_t>(j)];
        }
        const double r = sum / std::sqrt(energy(slice) * energy(heard));
        if (r > best) {
            best = r;
            bestLag = lag;
        }
    }
    EXPECT_LE(std::abs(bestLag), 2) << "samples between the movie's sound and the line's";
    EXPECT_GT(best, 0.9);
}

// [SECTION] errors and cancelling

TEST_F(MovieTest, ErrorsNameTheFileAndKeepThePreviousMovie) {
    const std::string scenePath = scene(kFirst, kFirst + 3);
    const std::string out = path("take.mp4");
    const std::string previous = "the previous movie";
    struct Case {
        std::string options;   // replaces the defaults when it begins with "!"
        int status;
        std::string named;     // in the message
    };
    const std::string cli = std::string(PARLIMO_CLI) + " movie ";
    const std::string poses = " --poses " + quoted(kPoses) + " --scene " + quoted(scenePath);
    const std::string notSound = path("take.scene");
    for (const Case& c : {Case{"--model " + quoted(path("missing.obj")) + poses, 2, "missing.obj"},
                          Case{"--model " + quoted(kModel) + poses + " --audio " + quoted(path("gone.wav")), 2, "gone.wav"},
                          Case{"--model " + quoted(kModel) + poses + " --audio " + quoted(notSound), 2, "take.scene"},
                          Case{"--model " + quoted(kModel) + " --poses " + quoted(kPoses) + " --scene " + quoted(path("no.scene")), 2, "no.scene"},
                          Case{"--model " + quoted(kModel) + poses + " --size 321x180", 64, "--size"},
                          Case{"--model " + quoted(kModel) + poses + " --view side", 64, "--view"}}) {
        std::ofstream(out, std::ios::binary) << previous;
        const CommandRun r = run_command(cli + c.options + " --out " + quoted(out));
        EXPECT_EQ(r.status, c.status) << c.options << "\n" << r.output;
        EXPECT_NE(r.output.find(c.named), std::string::npos) << r.output;
        EXPECT_EQ(read_bytes(out), previous);
    }
    // A write that fails part way (the file size limit) exits 1, keeps the previous file
    // and leaves nothing beside it.
    std::ofstream(out, std::ios::binary) << previous;
    const CommandRun r = run_command("prlimit --fsize=2000 " + cli + "--model " + quoted(kModel) + poses + " --out " + quoted(out));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("cannot write " + out), std::string::npos) << r.output;
    EXPECT_EQ(read_bytes(out), previous);
    // Into a folder that does not exist.
    const CommandRun none = run_command(cli + "--model " + quoted(kModel) + poses + " --out " + quoted(path("no/such/take.mp4")));
    EXPECT_EQ(none.status, 1) << none.output;
    EXPECT_NE(none.output.find("no/such/take.mp4"), std::string::npos) << none.output;
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename().string() != "take.mp4" && e.path().filename().string() != "take.scene";
    EXPECT_EQ(entries, 0);
}

TEST_F(MovieTest, CancelledMovieLeavesThePreviousFile) {
    const std::string scenePath = scene(kFirst, kLast);
    g_core_hooks = CoreHooks{};
    g_core_hooks.print_line = [](const char*) {};
    start_up_core();
    ASSERT_TRUE(load_model(kModel.c_str()).status);
    build_edge_list();
    ASSERT_TRUE(read_scene(scenePath.c_str()).status);
    rebuild_key_lists();
    const std::string out = path("take.mp4");
    std::ofstream(out, std::ios::binary) << "the previous movie";
    MovieRequest request;
    request.path = out;
    request.width = kWidth;
    request.height = kHeight;
    int calls = 0;
    request.progress = [&](int done, int total) {
        EXPECT_EQ(done, ++calls);
        EXPECT_EQ(total, kLast - kFirst + 1);
        return done < 3;
    };
    const MovieResult result = write_movie(request);
    EXPECT_EQ(result.outcome, MovieOutcome::Cancelled);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(read_bytes(out), "the previous movie");
    const auto entries = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    EXPECT_EQ(entries, 2);   // the scene and the previous movie

    // A second movie in the same process, in a context of its own again, is written
    // whole, its overlay text included (the font's glyphs belong to each context).
    request.progress = nullptr;
    ASSERT_EQ(write_movie(request).outcome, MovieOutcome::Written);
    const auto streams = probe_streams(out);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("nb_frames"), std::to_string(kLast - kFirst + 1));
    const std::vector<uint8_t> first = decode_picture(out, 0);
    ASSERT_EQ(first.size(), static_cast<size_t>(kWidth * kHeight * 3));
    int bright = 0;   // white text on the overlay's dark box
    for (int y = kOverlayLayout.firstBaseline - 12; y < kOverlayLayout.firstBaseline + kOverlayLayout.lineStep; ++y)
        for (int x = kOverlayLayout.left; x < kOverlayLayout.left + 60; ++x)
            bright += first[static_cast<size_t>((y * kWidth + x) * 3 + 1)] > 200;
    EXPECT_GT(bright, 30);
}

}  // namespace
