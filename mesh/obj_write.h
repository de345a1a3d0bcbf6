// Wavefront OBJ writers: the working shape as one model and the fifty poses as a
// numbered set, and the pieces the model-sequence writer (anim/) builds on. Each file is
// written to a temporary name beside the target and renamed into place, so a failed
// save keeps the old file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mesh/file_status.h"

struct SaveInfo {
    FileStatus status;   // the first failure; later files are still attempted
    int written = 0;     // files written completely
    int failed = 0;      // files that could not be written
};

SaveInfo save_single_model(const char* path);    // "<base>.obj", base cut at ". \n\t"
SaveInfo save_pose_models(const char* path);     // "<base>.%04d.obj" for poses 1-50

// The text of one model file for the positions `shape` (vertexCount entries).
// `sequenceHeader` picks the "g snake" header of the sequence files.
std::string model_file_text(const struct Vec3* shape, bool sequenceHeader);

// "#model output by Parlimo", the group line and one "v" line per vertex (x, z, y) of
// `count` positions, formatted into `buffer`, where the text lives until the next call
// with it. The buffer keeps its pages, so a sequence that passes the same one for every
// frame does not clear megabytes for each.
std::string_view model_vertex_text(const struct Vec3* shape, int count, bool sequenceHeader, std::vector<char>& buffer);
// The same text in pieces formatted side by side: the header with the first share of
// the vertex lines, then the other shares, each in a buffer of `text` that keeps its
// pages for the next frame. The pieces live until `text` is used again. `team` runs
// the shares (the caller among them).
struct VertexText {
    std::vector<std::vector<char>> buffers;
    std::vector<std::string_view> pieces;
};
class ThreadTeam;
void format_vertex_text(const struct Vec3* shape, int count, bool sequenceHeader, VertexText& text, ThreadTeam& team);
// Shares of the vertex lines for `count` vertices: one per 16,384 vertices, at most `threads`.
int vertex_text_shares(int count, int threads);
// Every usemtl and f line of the model: depends on the topology only.
std::string model_face_block();
// Counts one file's outcome into `info`; a failure is shown as a status text.
void record_save(SaveInfo& info, const FileStatus& status);
