// Every process-wide record of the mesh module, each with how long it lives. The types
// are declared in mesh/mesh.h and mesh/core_hooks.h, which include this header.
#pragma once

#include <atomic>
#include <cstddef>
#include <locale.h>

struct Mesh;
struct PoseSet;
struct CoreHooks;
struct StagedModel;

// The one model: topology, groups and per-vertex tables. Lives for the process; a model
// load swaps in new tables only when its file was good.
extern Mesh g_mesh;
// The model's 52 shapes (working, poses 1-50, rest). Lives for the process; sized with
// the model, so a load of another vertex count replaces it whole.
extern PoseSet g_poses;
// The tables the last model load of the same vertex count replaced, kept so that the
// next such load reads into pages that exist (load_model and load_model_text read into
// it). Lives for the process; a load of another vertex count empties it.
extern StagedModel g_spare_model;
// The core's way out to a screen. Filled once at start-up by the program that links the
// core (left empty by the fuzzers); lives for the process.
extern CoreHooks g_core_hooks;
// Chunks every OBJ text is read in, set by tests only; 0 chooses from the size. Lives for
// the process.
extern int g_obj_reader_chunks;
// The "C" locale, in which the readers and writers convert numbers whatever the process
// locale is. Made before main; lives for the process.
extern locale_t g_c_locale;
// Mode of the files the writers create: 0666 less the umask the process had when the
// first file was written (0 until then). Lives for the process.
extern unsigned g_file_creation_mode;
// Bytes of the last allocation that failed (0 when none has); set by the model's tables
// and the allocation functions of mesh/allocation_failure.cpp, on any thread. Lives for the process.
extern std::atomic<size_t> g_failed_allocation_bytes;
