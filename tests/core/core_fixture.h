// Shared helpers of the core tests: the editor's start-up state, models from text,
// and a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "anim/scene.h"
#include "mesh/core_hooks.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"

namespace fs = std::filesystem;

// The state the editor has right after start-up, with no hook filled.
inline void start_up_quiet() {
    g_core_hooks = CoreHooks{};
    ::start_up_core();
}

inline ModelLoadInfo load_text(const std::string& text, const char* name = "test.obj") {
    return load_model_text(text.data(), text.size(), name);
}

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A fresh folder under the system's temporary folder, removed at the end of the test.
class CoreTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        start_up_quiet();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("parlimo-") + info->test_suite_name() + "-" + info->name() + "-" +
                                           std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

inline Vec3 working_at(int v) { return g_poses.working()[v]; }

inline bool same(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
