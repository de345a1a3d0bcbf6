// The edit history: undo and redo of the changes an animator fears to lose. A change is
// opened with a label, told which parts of the model and scene it may change (pose set
// slots, the neutral, phoneme tracks, performance groups), and committed; only what
// really changed is kept, run by run. Depends on the mesh and the scene only.
//
//   history_begin("Deform Poses");
//   for (int p = 1; p <= 50; ++p) history_capture_slot(p);
//   history_capture_neutral(); history_capture_slot(kRestSlot);
//   deform_poses();
//   history_commit();
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// What an undo or redo wrote, so that the caller can refresh what derives from it.
enum HistoryTouch : unsigned {
    TouchWorking = 1u,   // pose set slot 0
    TouchPoses = 2u,     // slots 1-50: their pictures are stale
    TouchNeutral = 4u,   // the neutral or the rest shape (slot 51)
    TouchTracks = 8u,    // phoneme tracks: the key lists must be rebuilt
    TouchGroups = 16u,   // performance groups: enabled flags, links, pad tracks
};

constexpr size_t kHistoryLimit = size_t{256} << 20;  // bytes kept at most

// One stretch of a region that changed: `length` bytes from `offset`.
struct HistoryRun {
    size_t offset = 0;
    size_t length = 0;
};

// The change of one captured region: its changed runs, the bytes before and after them
// (run after run), and a fingerprint of the whole region before and after, by which an
// undo sees that something unrecorded has replaced the region since.
struct HistoryRegion {
    int kind = 0;
    int index = 0;
    size_t size = 0;                      // bytes of the whole region
    std::vector<HistoryRun> runs;
    std::vector<unsigned char> before, after;
    uint64_t beforePrint = 0, afterPrint = 0;
};

struct HistoryEntry {
    std::string label;                    // what the status line names: "Deform Poses"
    std::vector<HistoryRegion> regions;
    size_t bytes = 0;                     // memory the entry holds
    unsigned touched = 0;                 // HistoryTouch bits of its regions
    uint64_t serial = 0;                  // 1, 2, ... in the order changes were made
};

// A region captured by the open change: its contents when captured.
struct HistoryCapture {
    int kind = 0;
    int index = 0;
    std::vector<unsigned char> snapshot;
};

struct EditHistory {
    std::deque<HistoryEntry> done;        // oldest first; undo takes the last
    std::vector<HistoryEntry> undone;     // redo takes the last
    size_t bytes = 0;                     // held by done and undone together
    size_t limit = kHistoryLimit;
    bool open = false;                    // between history_begin and commit or cancel
    std::string openLabel;
    std::vector<HistoryCapture> captures;
    // The working shape as the last recorded step left it. Frame evaluation rewrites the
    // working shape without a record; with this copy an undo still finds the shape the
    // step made and takes the step back from there.
    std::vector<unsigned char> workingLeft;
    // The label of the last change too large to keep, until history_take_unkept reads it.
    std::string unkept;
    uint64_t serials = 0;                 // the last serial given; never goes back
    unsigned forgotten = 0;               // touch bits of the kept changes dropped past the limit
};

// Opens a change (an open one is committed first).
void history_begin(const char* label);
// Marks a part the open change may alter; its contents are kept until the commit.
// Outside an open change, or for a part already captured, these do nothing.
void history_capture_slot(int slot);       // pose set slot 0-51
void history_capture_neutral();
void history_capture_track(int track);     // phoneme track 0 or 1
void history_capture_group(int group);     // performance group 0-7
// Closes the open change and keeps what changed. Returns false when nothing changed (no
// entry is made) or the change alone exceeds the limit (the history is then emptied).
// A kept change drops everything that could be redone and the oldest changes past
// the limit.
bool history_commit();
// Closes the open change without keeping it.
void history_cancel();

struct HistoryStep {
    bool done = false;                    // false: nothing to undo or redo
    std::string label;
    unsigned touched = 0;                 // HistoryTouch bits of the regions written
};
// Takes the last change back, or makes it again. The working shape is restored even
// when a frame evaluation has replaced it since; any other part that something
// unrecorded has replaced since (poses loaded from files, a scene read) is left as it is.
HistoryStep history_undo();
HistoryStep history_redo();

// Forgets everything, the open change too: a new model was loaded.
void history_clear();
// Bytes kept at most (tests set a small limit).
void history_set_limit(size_t bytes);
// The label of the last change that alone exceeded the limit (and so emptied the
// history), once: empty when there was none since the last call.
std::string history_take_unkept();

size_t history_bytes();
size_t history_undo_count();
size_t history_redo_count();
