// Test program: the editor exactly as `parlimo` starts it, with one model loaded the way
// the open-model command does (read, line segments, backup copy) and shown in the view,
// for end-to-end runs and screenshots before the menus can open a file. Not installed;
// the editor itself has no command-line options.
#include <cstdio>

#include "editor/screen.h"
#include "editor/shell.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: parlimo-shot MODEL.obj\n");
        return 64;
    }
    if (!create_main_window()) return 1;
    ModelLoadInfo info = load_model(argv[1]);
    if (!info.status) {
        std::fprintf(stderr, "parlimo-shot: %s\n", info.status.message.c_str());
        return 1;
    }
    build_edge_list();
    redraw_screen_full();
    g_mesh.backup.assign(g_poses.working(), g_poses.working() + g_mesh.vertexCount);
    return run_message_loop();
}
