// Shared set-up of the editing screen's tests: every test starts from the editor's
// start-up state in a 1304 x 1020 window, where one pixel is one mouse unit.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "editor/menus.h"
#include "platform/dialog_script.h"
#include "tests/editor/ui_driver.h"

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::start(true)) << "the editor window could not be made on SDL's offscreen driver";
        ui::reset();
        dialog_script_reset();
    }
};

// GET "Model" through the menu with the path typed into the dialog.
inline void get_model(const std::string& path) {
    dialog_script_type(path);
    ui::choose(MenuGet, 0);
}
inline void get_poses(const std::string& path) {
    dialog_script_type(path);
    ui::choose(MenuGet, 1);
}
inline void get_scene(const std::string& path) {
    dialog_script_type(path);
    ui::choose(MenuGet, 3);
}
