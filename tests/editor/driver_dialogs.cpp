// The GET commands of the editor's tests (driver.h), through the menus with the path
// typed into the scripted dialog. Apart from the rest of the driver so that only the
// programs linking the scripted dialog (parlimo_dialog_script) pull them in.
#include "tests/editor/driver.h"

#include "editor/menus.h"
#include "mesh/mesh.h"

void get_model(const std::string& path) {
    dialog_script_type(path);
    driver::choose(MenuGet, 0);
}

void get_poses(const std::string& path) {
    dialog_script_type(path);
    driver::choose(MenuGet, 1);
}

void get_audio(const std::string& path) {
    dialog_script_type(path);
    driver::choose(MenuGet, 2);
}

void get_scene(const std::string& path) {
    dialog_script_type(path);
    driver::choose(MenuGet, 3);
}

void load_width_fixture(const char* name) {
    WidthFixture f = make_width_fixture(name);
    get_model(f.model);
    get_poses(f.poseFirst);
    ASSERT_EQ(g_poses.vertexCount, 4) << "the fixture's model was not loaded";
}
