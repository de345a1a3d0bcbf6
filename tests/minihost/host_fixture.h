// Shared pieces of the host plug-in tests: a scratch folder, a fresh copy of a plug-in
// per test (its process-wide state starts over, as in a new host process), the sample
// take cut to a short range and the batch tool's frames of it as the reference.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "minihost/host_state.h"
#include "minihost/session.h"
#include "tests/run_command.h"

#if !defined(PARLIMOD_SO) || !defined(MESHOUT_SO) || !defined(MINIHOST) || !defined(PARLIMO_CLI) || !defined(SAMPLE_DIR)
#error "the build names the plug-ins, minihost, the batch tool and the sample folder"
#endif

namespace fs = std::filesystem;

using Points = std::vector<std::array<double, 3>>;

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spill(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// The "v" lines of an OBJ file.
inline Points v_lines(const fs::path& p) {
    Points out;
    std::ifstream in(p);
    std::string key;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::array<double, 3> v{};
        if (words >> key && key == "v" && words >> v[0] >> v[1] >> v[2]) out.push_back(v);
    }
    return out;
}

inline Points points_of(const ObjectState& os) {
    Points out;
    if (!os.obj) return out;
    for (int i = 0; i < os.obj->NumPoints(); ++i) {
        const Point3 p = os.obj->GetPoint(i);
        out.push_back({p.x, p.y, p.z});
    }
    return out;
}

// Largest coordinate difference; infinity when the counts differ.
inline double max_difference(const Points& a, const Points& b) {
    if (a.size() != b.size()) return 1e30;
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(a[i][k] - b[i][k]));
    return worst;
}

inline CommandRun run(const std::string& command) { return run_command(command); }

inline const fs::path kSample = SAMPLE_DIR;
inline const std::string kHead = (kSample / "head.obj").string();
inline const std::string kPoses = (kSample / "poses" / "head.0001.obj").string();

// The sample take with its range cut to 1-20 (its face moves from frame 10 on), and the
// batch tool's frames of it: the reference every replay is held against.
class SampleTake {
public:
    static SampleTake& get() {
        static SampleTake take;
        return take;
    }
    fs::path dir;
    std::string scene;
    // Frame f of the batch tool (1-20).
    const Points& frame(int f) { return frames.at(static_cast<size_t>(f)); }
    Points neutral;

private:
    SampleTake() {
        dir = fs::temp_directory_path() / ("parlimo-host-take-" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::string text = slurp(kSample / "take1.scene");
        const size_t at = text.find("\nrange ");
        text.replace(at + 1, text.find('\n', at + 1) - at - 1, "range 1 20");
        scene = (dir / "short.scene").string();
        spill(scene, text);
        const CommandRun r = run(std::string(PARLIMO_CLI) + " sequence --model " + kHead + " --poses " + kPoses +
                                 " --scene " + scene + " --out " + (dir / "cli.obj").string());
        EXPECT_EQ(r.status, 0) << r.output;
        frames.resize(21);
        for (int f = 1; f <= 20; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "cli.%04d.obj", f);
            frames[static_cast<size_t>(f)] = v_lines(dir / name);
        }
        neutral = v_lines(kHead);
    }
    ~SampleTake() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::vector<Points> frames;
};

class HostTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        g_host = HostState{};
        g_host.quiet = true;
        install_host_services();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("parlimo-host-") + info->test_suite_name() + "-" + info->name() +
                                           "-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // A copy of the library under a name of its own: loading it starts its state afresh.
    std::string fresh_copy(const char* library) {
        static int copies = 0;
        const fs::path copy = dir / ("plugin-" + std::to_string(++copies) + ".so");
        fs::copy_file(library, copy);
        return copy.string();
    }
};
