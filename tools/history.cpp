// The edit history over the pose set, the neutral and the scene's tracks and groups
// (mesh/mesh.h, anim/scene.h). A capture keeps a region's bytes; the commit compares
// them with the region as the change left it and keeps only the runs that differ, or the
// whole region when most of it changed. Parts are named by kind and index, never by
// address, so an entry stays meaningful whatever the tables' storage does.
#include "tools/history.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "anim/scene.h"
#include "mesh/mesh.h"
#include "tools/tools_state.h"

EditHistory g_history;

namespace {

enum RegionKind : int { KindSlot, KindNeutral, KindTrack, KindGroupEnabled, KindGroupLinks, KindPadX, KindPadY };

// Unchanged stretches shorter than this many units between two changed ones are kept
// inside one run: a run costs more than a few unchanged bytes.
constexpr size_t kJoinGap = 4;
constexpr size_t kSkipBlock = 256;  // bytes compared at once while looking for a change

struct Span {
    unsigned char* data = nullptr;
    size_t size = 0;
};

template <class T>
Span span_of(T* p, size_t count) {
    return {reinterpret_cast<unsigned char*>(p), count * sizeof(T)};
}

size_t model_vertices() {
    const int n = std::min(g_mesh.vertexCount, g_poses.vertexCount);
    return static_cast<size_t>(std::max(n, 0));
}

// The bytes a region stands for now; an empty span when the index names nothing.
Span resolve(int kind, int index) {
    const size_t n = model_vertices();
    switch (kind) {
    case KindSlot:
        if (index < 0 || index >= kPoseSlots || g_poses.positions.size() < n * kPoseSlots) return {};
        return span_of(g_poses.slot(index), n);
    case KindNeutral:
        return span_of(g_mesh.neutral.data(), std::min(n, g_mesh.neutral.size()));
    case KindTrack:
        if (index < 0 || index > 1) return {};
        return span_of(g_scene.tracks[index].data(), g_scene.tracks[index].size());
    case KindGroupEnabled:
    case KindGroupLinks:
    case KindPadX:
    case KindPadY: {
        if (index < 0 || index >= kGroupCount) return {};
        PerformanceGroup& g = g_scene.groups[index];
        if (kind == KindGroupEnabled) return span_of(&g.enabled, 1);
        if (kind == KindGroupLinks) return span_of(g.links.data(), g.links.size());
        if (kind == KindPadX) return span_of(g.padX.data(), g.padX.size());
        return span_of(g.padY.data(), g.padY.size());
    }
    default: return {};
    }
}

unsigned touch_of(int kind, int index) {
    switch (kind) {
    case KindSlot:
        if (index == kWorkingSlot) return TouchWorking;
        return index == kRestSlot ? TouchNeutral : TouchPoses;
    case KindNeutral: return TouchNeutral;
    case KindTrack: return TouchTracks;
    default: return TouchGroups;
    }
}

uint64_t fingerprint(const unsigned char* p, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) {
        h = (h ^ p[i]) * 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 29;
    }
    return h;
}

// Runs where a and b differ, compared in units of `unit` bytes.
std::vector<HistoryRun> changed_runs(const unsigned char* a, const unsigned char* b, size_t size, size_t unit) {
    std::vector<HistoryRun> runs;
    size_t i = 0;
    while (i < size) {
        if (i % kSkipBlock == 0 && i + kSkipBlock <= size && std::memcmp(a + i, b + i, kSkipBlock) == 0) {
            i += kSkipBlock;
            continue;
        }
        if (std::memcmp(a + i, b + i, unit) != 0) {
            if (!runs.empty() && i - (runs.back().offset + runs.back().length) <= kJoinGap * unit)
                runs.back().length = i + unit - runs.back().offset;
            else
                runs.push_back({i, unit});
        }
        i += unit;
    }
    return runs;
}

size_t entry_bytes(const HistoryEntry& e) {
    size_t bytes = sizeof(HistoryEntry) + e.label.capacity();
    for (const HistoryRegion& r : e.regions)
        bytes += sizeof(HistoryRegion) + r.runs.capacity() * sizeof(HistoryRun) + r.before.capacity() + r.after.capacity();
    return bytes;
}

bool is_working(const HistoryRegion& r) { return r.kind == KindSlot && r.index == kWorkingSlot; }

void keep_working_left(const Span& s) { g_history.workingLeft.assign(s.data, s.data + s.size); }

// Writes one side of an entry back; regions not in the state the other side left are
// skipped, except the working shape, which is first put back as the history left it.
// Returns the touch bits of what was written.
unsigned write_side(const HistoryEntry& e, bool undo) {
    unsigned touched = 0;
    for (size_t k = e.regions.size(); k-- > 0;) {
        const HistoryRegion& r = e.regions[k];
        const Span s = resolve(r.kind, r.index);
        if (!s.data || s.size == 0 || s.size != r.size) continue;
        const uint64_t expected = undo ? r.afterPrint : r.beforePrint;
        if (fingerprint(s.data, s.size) != expected) {
            const std::vector<unsigned char>& left = g_history.workingLeft;
            if (!is_working(r) || left.size() != s.size || fingerprint(left.data(), left.size()) != expected) continue;
            std::memcpy(s.data, left.data(), s.size);
        }
        const std::vector<unsigned char>& bytes = undo ? r.before : r.after;
        size_t at = 0;
        for (const HistoryRun& run : r.runs) {
            std::memcpy(s.data + run.offset, bytes.data() + at, run.length);
            at += run.length;
        }
        if (is_working(r)) keep_working_left(s);
        touched |= touch_of(r.kind, r.index);
    }
    return touched;
}

void capture(int kind, int index) {
    EditHistory& h = g_history;
    if (!h.open) return;
    for (const HistoryCapture& c : h.captures)
        if (c.kind == kind && c.index == index) return;
    const Span s = resolve(kind, index);
    if (!s.data || s.size == 0) return;  // no model: nothing to keep
    h.captures.push_back({kind, index, std::vector<unsigned char>(s.data, s.data + s.size)});
}

void drop_redo() {
    EditHistory& h = g_history;
    for (const HistoryEntry& e : h.undone) h.bytes -= e.bytes;
    h.undone.clear();
}

}  // namespace

void history_begin(const char* label) {
    if (g_history.open) history_commit();
    g_history.open = true;
    g_history.openLabel = label ? label : "";
    g_history.captures.clear();
}

void history_capture_slot(int slot) { capture(KindSlot, slot); }

void history_capture_neutral() { capture(KindNeutral, 0); }

void history_capture_track(int track) { capture(KindTrack, track); }

void history_capture_group(int group) {
    for (int kind : {KindGroupEnabled, KindGroupLinks, KindPadX, KindPadY}) capture(kind, group);
}

bool history_commit() {
    EditHistory& h = g_history;
    if (!h.open) return false;
    HistoryEntry e;
    e.label = h.openLabel;
    for (const HistoryCapture& c : h.captures) {
        const Span s = resolve(c.kind, c.index);
        if (!s.data || s.size == 0 || s.size != c.snapshot.size()) continue;
        const unsigned char* before = c.snapshot.data();
        if (std::memcmp(before, s.data, s.size) == 0) continue;
        HistoryRegion r;
        r.kind = c.kind;
        r.index = c.index;
        r.size = s.size;
        r.runs = changed_runs(before, s.data, s.size, s.size % 4 == 0 ? 4 : 1);
        size_t changed = 0;
        for (const HistoryRun& run : r.runs) changed += run.length;
        // Most of the region changed: the whole of it is smaller than the runs.
        if (changed * 2 > s.size) {
            r.runs.assign(1, HistoryRun{0, s.size});
            changed = s.size;
        }
        r.before.reserve(changed);
        r.after.reserve(changed);
        for (const HistoryRun& run : r.runs) {
            r.before.insert(r.before.end(), before + run.offset, before + run.offset + run.length);
            r.after.insert(r.after.end(), s.data + run.offset, s.data + run.offset + run.length);
        }
        r.beforePrint = fingerprint(before, s.size);
        r.afterPrint = fingerprint(s.data, s.size);
        if (is_working(r)) keep_working_left(s);
        e.touched |= touch_of(r.kind, r.index);
        e.regions.push_back(std::move(r));
    }
    h.open = false;
    h.captures.clear();
    h.captures.shrink_to_fit();
    if (e.regions.empty()) return false;

    drop_redo();
    e.serial = ++h.serials;
    e.bytes = entry_bytes(e);
    h.bytes += e.bytes;
    const std::string label = e.label;
    h.done.push_back(std::move(e));
    while (h.bytes > h.limit && !h.done.empty()) {
        h.forgotten |= h.done.front().touched;
        h.bytes -= h.done.front().bytes;
        h.done.pop_front();
    }
    if (h.done.empty()) h.unkept = label;
    return !h.done.empty();
}

std::string history_take_unkept() { return std::exchange(g_history.unkept, std::string()); }

void history_cancel() {
    g_history.open = false;
    g_history.captures.clear();
    g_history.captures.shrink_to_fit();
}

namespace {

// Takes the newest entry of `from`, writes its side (before for an undo, after for a
// redo) and keeps it on `to`.
template <typename From, typename To>
HistoryStep step_over(From& from, To& to, bool undo) {
    if (g_history.open) history_commit();
    HistoryStep step;
    if (from.empty()) return step;
    HistoryEntry e = std::move(from.back());
    from.pop_back();
    step.done = true;
    step.label = e.label;
    step.touched = write_side(e, undo);
    to.push_back(std::move(e));
    return step;
}

}  // namespace

HistoryStep history_undo() { return step_over(g_history.done, g_history.undone, true); }

HistoryStep history_redo() { return step_over(g_history.undone, g_history.done, false); }

void history_clear() {
    EditHistory& h = g_history;
    h.done.clear();
    h.undone.clear();
    h.bytes = 0;
    h.unkept.clear();
    h.workingLeft.clear();
    h.workingLeft.shrink_to_fit();
    history_cancel();
}

void history_set_limit(size_t bytes) {
    EditHistory& h = g_history;
    h.limit = bytes;
    while (h.bytes > h.limit && !h.done.empty()) {
        h.forgotten |= h.done.front().touched;
        h.bytes -= h.done.front().bytes;
        h.done.pop_front();
    }
    if (h.bytes > h.limit) drop_redo();
}

size_t history_bytes() { return g_history.bytes; }
size_t history_undo_count() { return g_history.done.size(); }
size_t history_redo_count() { return g_history.undone.size(); }
