// Shared set-up of the panel tests: the editing screen at start-up in a 1304 x 1020
// window, a flat model whose fifty poses differ in width, and small readers of the
// screen (pixel boxes of a pose button, the working shape and pose slots).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/pads.h"
#include "editor/phonemes.h"
#include "editor/pose_panel.h"
#include "mesh/vec3.h"
#include "platform/dialog_script.h"
#include "tests/editor/ui_driver.h"

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::start(true)) << "the editor window could not be made on SDL's offscreen driver";
        g_performance = PerformanceState{};
        ui::reset();
        dialog_script_reset();
        g_phonemes = PhonemeEditState{};
    }
};

// A flat square (one quad) in the view plane; pose k is the same
// square with its width scaled by (k + 10) / 60, so pose 50 has the neutral's shape.
struct WidthFixture {
    std::string folder, model, poseFirst;
};
WidthFixture make_width_fixture(const char* name);
// Loads the model and poses through GET "Model" and GET "Poses" and paints the screen.
void load_width_fixture(const char* name);

// GET menu commands with the path typed into the scripted dialog.
void get_model(const std::string& path);
void get_poses(const std::string& path);
void get_scene(const std::string& path);

std::vector<Vec3> working_shape();
std::vector<Vec3> pose_slot(int k);
// Exactly the same positions.
bool same_shape(const std::vector<Vec3>& a, const std::vector<Vec3>& b);

// Pixels of pose k's button, and the band of its picture that neither the number nor
// the arrows nor the name cover (where only the rendered pose shows).
std::vector<unsigned char> button_pixels(GlBuffer b, int k);
int picture_band_count(GlBuffer b, int k, Rgb colour);

// Empty when both pixel lists are the same, else how many pixels differ and where the
// first one is (x, y from the bottom-left of a box `width` pixels wide).
std::string pixel_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width);
int button_width_px(int k);

// Saves the front buffer as a binary PPM in the build's shots folder (for looking at).
void save_shot(const char* name);
