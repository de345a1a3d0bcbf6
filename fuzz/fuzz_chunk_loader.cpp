// libFuzzer target for the modifier's chunk loader: the input is the modifier's part of a
// host scene file (chunks 1000-1005 and whatever else), read through the host's chunk
// stream. Lengths may be hostile and chunks cut short; the loaded paths must stay
// NUL-terminated inside their buffers, and a good load must save and load again to
// the same bytes. The seeds name a small set in a fixed folder, written at start-up
// (the same bytes by every process) and left for the next run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "fuzz/fuzz_support.h"
#include "hostplug/modifier.h"
#include "hostplug/plugin_state.h"
#include "minihost/chunk_file.h"

namespace {

constexpr char kFolder[] = "/tmp/parlimo-fuzz-chunk-set";
const char* const kFiles[] = {"s.scene", "m.obj", "m.0001.obj"};

void make_set() {
    mkdir(kFolder, 0777);
    const char* texts[] = {"p 2 33\nchan 1 2 0.5 0.5 5 6 7 8\nrange 1 5\n",
                           "v 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl skin\nf 1 2 3\n", "v 0 0 1\nv 1 0 1\nv 1 1 1\n"};
    for (int k = 0; k < 3; ++k) {
        const std::string file = std::string(kFolder) + "/" + kFiles[k];
        const std::string temp = file + "." + std::to_string(getpid());
        FILE* f = std::fopen(temp.c_str(), "w");
        if (!f) std::abort();
        std::fputs(texts[k], f);
        if (std::fclose(f) != 0 || std::rename(temp.c_str(), file.c_str()) != 0) std::abort();
    }
}

bool terminated(const char* buffer) { return std::memchr(buffer, '\0', kPathBytes) != nullptr; }

std::string saved_chunks(Modifier* m) {
    ChunkWriter out;
    FUZZ_CHECK(m->Save(&out) == IO_OK);
    FUZZ_CHECK(out.bytes().size() == 3 * (6 + 4 + 6 + kPathBytes));
    return out.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_standard_output();
    make_set();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    ClassDesc* desc = parlimod_class_desc();
    auto* m = static_cast<Modifier*>(desc->Create(1));
    ChunkReader in(reinterpret_cast<const char*>(bytes), size);
    const IOResult r = m->Load(&in);
    FUZZ_CHECK(r == IO_OK || r == IO_ERROR);
    FUZZ_CHECK(terminated(g_plug.scenePath) && terminated(g_plug.modelPath) && terminated(g_plug.posePath));
    if (g_plug.loaded) check_mesh_tables();

    const std::string first = saved_chunks(m);
    if (r == IO_OK) {
        auto* again = static_cast<Modifier*>(desc->Create(1));
        ChunkReader back(first.data(), first.size());
        FUZZ_CHECK(again->Load(&back) == IO_OK);
        FUZZ_CHECK(saved_chunks(again) == first);
        again->DeleteMe();
    }
    m->DeleteMe();
    return 0;
}
