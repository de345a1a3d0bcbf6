// libFuzzer target for the avatar reader: the input as a .glb / .gltf file (by its
// first bytes) read with a small target map, the model's tables checked, then a
// two-frame take written back and the written file read again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "anim/scene.h"
#include "avatar/avatar.h"
#include "fuzz/fuzz_support.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"

namespace {

std::string g_folder;  // this process's scratch folder, removed at exit

void remove_scratch() {
    for (const char* n : {"/in.glb", "/in.gltf", "/map.txt", "/out.glb"}) std::remove((g_folder + n).c_str());
    rmdir(g_folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_standard_output();
    char tmpl[] = "/tmp/parlimo-fuzz-avatar-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    g_folder = tmpl;
    std::atexit(remove_scratch);
    write_file_atomically(g_folder + "/map.txt", {"AH viseme_aa\nOH AK_25_JawOpen 0.5 viseme_aa\nEE/YY aa 2\nrest jawOpen\n"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start_up_state();
    const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
    const std::string in = g_folder + (binary ? "/in.glb" : "/in.gltf");
    write_file_atomically(in, {std::string_view(reinterpret_cast<const char*>(data), size)});
    const AvatarLoadInfo info = load_avatar(in.c_str(), g_folder + "/map.txt");
    FUZZ_CHECK(info.status.ok || !info.status.message.empty());
    if (!info.status.ok) return 0;
    check_mesh_tables();
    FUZZ_CHECK(g_mesh.vertexCount == info.vertices);
    g_scene.modelName = in;
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 2;
    g_scene.tracks[0][1] = 33;
    g_scene.tracks[0][2] = 36;
    rebuild_key_lists();
    const std::string out = g_folder + "/out.glb";
    const AvatarWriteInfo written = save_avatar_scene(out.c_str());
    if (!written.status.ok) return 0;
    // What was written reads again, with the same face.
    const int vertices = g_mesh.vertexCount;
    start_up_state();
    const AvatarLoadInfo again = load_avatar(out.c_str(), g_folder + "/map.txt");
    FUZZ_CHECK(again.status.ok);
    FUZZ_CHECK(g_mesh.vertexCount == vertices);
    return 0;
}
