// Model sequences: evaluates each frame of the range into the working shape and writes
// it; the face block depends only on the topology, so it is formatted once. The frames
// overlap: while one frame's file goes to the disk on a thread of its own, the next
// frame is evaluated, its vertex lines are formatted in shares on a team of threads,
// and its file is started beside it. The status texts and the view's redraws come in
// the order of one frame after the other.
#include "anim/model_sequence.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "anim/scene.h"
#include "mesh/base_name.h"
#include "mesh/core_hooks.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"
#include "mesh/parallel.h"

namespace {

// One frame's file on its way to the disk: the temporary file, the bytes, the rename.
class FrameWriter {
public:
    ~FrameWriter() { wait(); }

    // `pieces` and `faces` stay untouched until wait() returns.
    void start(std::string name, const std::vector<std::string_view>& pieces, const std::string& faces) {
        name_ = std::move(name);
        thread_ = std::thread([this, &pieces, &faces] {
            size_t next = 0;
            status_ = write_file_atomically_in_pieces(name_, [&] {
                const size_t at = next++;
                return at < pieces.size() ? pieces[at] : at == pieces.size() ? std::string_view(faces) : std::string_view();
            });
        });
    }
    bool busy() const { return thread_.joinable(); }
    // The outcome of the file started last.
    FileStatus wait() {
        if (thread_.joinable()) thread_.join();
        return status_;
    }

private:
    std::string name_;
    std::thread thread_;
    FileStatus status_;
};

// Threads that format a frame's vertex lines: as many as the shares of a frame can use.
int formatting_threads(int vertices) { return vertex_text_shares(vertices, hardware_threads()); }

}  // namespace

SaveInfo save_model_sequence(const char* path) {
    SaveInfo info;
    Scene& s = g_scene;
    const std::string base = base_name(path, kNumberedSeparators);
    const std::string faces = model_face_block();
    const int count = std::max(g_mesh.vertexCount, 0);
    ThreadTeam team(formatting_threads(count));
    // Two frames at a time: the one written since the last round and the one started now.
    VertexText texts[2];
    FrameWriter writers[2];

    // A file written is counted, and the view follows the export as a wireframe of what
    // it drew last.
    auto finish = [&](FrameWriter& writer) {
        if (!writer.busy()) return;
        const FileStatus status = writer.wait();
        record_save(info, status);
        if (status) {
            s.visibleOnly = true;
            if (g_core_hooks.draw_view) g_core_hooks.draw_view(0);
            s.visibleOnly = false;
        }
    };
    for (int f = s.rangeStart; f <= s.rangeEnd; ++f) {
        s.currentFrame = f;
        s.visibleOnly = false;
        evaluate_frame(f);
        VertexText& text = texts[f & 1];
        format_vertex_text(g_poses.working(), count, true, text, team);
        const std::string name = numbered_file_name(base, f);
        writers[f & 1].start(name, text.pieces, faces);
        finish(writers[(f + 1) & 1]);  // the frame before
        core_status("saving %s.", name.c_str());
    }
    finish(writers[s.rangeEnd & 1]);
    s.visibleOnly = false;
    if (g_core_hooks.draw_view) {
        g_core_hooks.draw_view(1);
        g_core_hooks.draw_view(1);
    }
    return info;
}
