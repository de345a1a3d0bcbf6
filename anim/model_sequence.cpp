// Model sequences: evaluates each frame of the range into the working shape and writes
// it; the face block depends only on the topology, so it is formatted once. The frames
// overlap: each frame's shape is copied and handed to a job of its own, which formats
// its vertex lines in shares on a team of threads and writes the file, while the next
// frame is evaluated; two frames' jobs run at once. The status texts and the view's
// redraws come in the order of one frame after the other.
#include "anim/model_sequence.h"

#include <algorithm>
#include <mutex>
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

// One frame's file made away from the evaluation: a copy of the frame's shape, its vertex
// lines formatted in shares on the team, the temporary file, the bytes, the rename.
class FrameJob {
public:
    ~FrameJob() { wait(); }

    // The job reads `faces` and uses `team` (one job at a time) until wait() returns.
    void start(std::string name, const Vec3* shape, int count, const std::string& faces, ThreadTeam& team,
               std::mutex& teamMutex) {
        name_ = std::move(name);
        shape_.assign(shape, shape + count);
        thread_ = std::thread([this, count, &faces, &team, &teamMutex] {
            {
                std::lock_guard<std::mutex> lock(teamMutex);
                format_vertex_text(shape_.data(), count, true, text_, team);
            }
            size_t next = 0;
            status_ = write_file_atomically_in_pieces(name_, [&] {
                const size_t at = next++;
                const std::vector<std::string_view>& pieces = text_.pieces;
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
    std::vector<Vec3> shape_;
    VertexText text_;
    std::thread thread_;
    FileStatus status_;
};

// Threads that format a frame's vertex lines: as many as the shares of a frame can use.
int formatting_threads(int vertices) { return vertex_text_shares(vertices, std::max(hardware_threads() - 1, 1)); }

}  // namespace

SaveInfo save_model_sequence(const char* path) {
    SaveInfo info;
    Scene& s = g_scene;
    const std::string base = base_name(path, kNumberedSeparators);
    // The face block is formatted while the first frame is evaluated (it reads only the
    // topology, which the evaluation leaves alone).
    std::string faces;
    struct Joined {
        std::thread thread;
        void join() {
            if (thread.joinable()) thread.join();
        }
        ~Joined() { join(); }
    } faceBlock{std::thread([&faces] { faces = model_face_block(); })};
    const int count = g_mesh.vertexCount;
    ThreadTeam team(formatting_threads(count));
    std::mutex teamMutex;
    // Two frames at a time: the one started in the round before and the one started now.
    FrameJob jobs[2];

    // A file written is counted, and the view follows the export as a wireframe of what
    // it drew last.
    auto finish = [&](FrameJob& job) {
        if (!job.busy()) return;
        const FileStatus status = job.wait();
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
        const std::string name = numbered_file_name(base, f);
        faceBlock.join();
        jobs[f & 1].start(name, g_poses.working(), count, faces, team, teamMutex);
        finish(jobs[(f + 1) & 1]);  // the frame before
        core_status("saving %s.", name.c_str());
    }
    finish(jobs[s.rangeEnd & 1]);
    s.visibleOnly = false;
    if (g_core_hooks.draw_view) {
        g_core_hooks.draw_view(1);
        g_core_hooks.draw_view(1);
    }
    return info;
}
