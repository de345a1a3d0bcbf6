// minihost: driving the modifier and the exporter as the host does: panel presses,
// evaluations, frame files, the host scene file and scene export.
// Depends on the host SDK and the host's own parts.
#include "minihost/session.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "minihost/chunk_file.h"
#include "minihost/host_files.h"
#include "minihost/host_state.h"
#include "minihost/obj_import.h"
#include "minihost/panel.h"

namespace {

// The array is nine bytes with its ending NUL, but save writes eight and parse_host_scene compares
// eight, so the NUL never reaches the file and the first chunk starts at byte 8.
constexpr char kMagic[] = "MINIHOST";  // 8 bytes at the start of a host scene file
// These numbers are the file format: changing one makes scene files already saved unreadable. Only
// kNodeChunk and kModifierChunk are containers that the parser steps into. kNodeName is written
// but not read back, since load_object names the node after its OBJ file.
enum : unsigned short {
    kHostChunk = 0x0001,  // int32 host frame rate
    kNodeChunk = 0x0010,  // a node: the chunks below
    kNodeName = 0x0011,
    kNodeObject = 0x0012,      // path of the base object's OBJ
    kNodeKind = 0x0013,        // int32: 0 mesh, 1 point cloud
    kModifierChunk = 0x0020,   // the node's modifier: the chunks below
    kModifierClass = 0x0021,   // two uint32
    kModifierOffset = 0x0022,  // int32 value of parameter 0
    kModifierData = 0x0023,    // the modifier's own chunks
};

void put(ChunkWriter& w, unsigned short id, const void* bytes, size_t n) {
    w.BeginChunk(id);
    w.Write(bytes, static_cast<unsigned long>(n), nullptr);
    w.EndChunk();
}

// Reads byte by byte until `limit` or the first read that is not IO_OK, so the caller need not
// know the length. A longer text is cut at the limit without an error.
std::string chunk_bytes(ILoad& r, size_t limit) {
    std::string out;
    char c;
    unsigned long got = 0;
    while (out.size() < limit && r.Read(&c, 1, &got) == IO_OK) out.push_back(c);
    return out;
}

}  // namespace

// Editing ends first because EndEditParams is called on the modifier, which goes away with the
// node when the children are cleared.
ModifierSession::~ModifierSession() {
    end_editing();
    // The node deletes its modifier with itself.
    ip.root.children.clear();
}

// Replaces the session's scene with a single node made from the OBJ. A failed import returns
// before anything is touched, so the earlier node and objectPath stay as they were.
bool ModifierSession::load_object(const std::string& path, bool asPointCloud, std::string* error) {
    ImportedObject imported = import_obj(path);
    if (!imported.error.empty()) {
        *error = imported.error;
        return false;
    }
    auto n = std::make_unique<HostNode>(std::filesystem::path(path).filename().string());
    if (asPointCloud) {
        // A cloud takes only the vertices; the imported triangles are dropped with `imported`,
        // while the material is still handed to the node below.
        auto cloud = std::make_unique<PointCloudObject>();
        cloud->points = imported.mesh->mesh.verts;
        n->base = std::move(cloud);
    } else {
        n->base = std::move(imported.mesh);
    }
    n->material = std::move(imported.material);
    // `node` only observes: the root's children own the object. The pointer is taken before the
    // move empties `n`, and it already names the new node when the old one is destroyed.
    node = n.get();
    ip.root.children.clear();
    ip.root.children.push_back(std::move(n));
    objectPath = path;
    pointCloud = asPointCloud;
    return true;
}

// The plug-in comes first because its descriptor creates the modifier, and the object before the
// modifier because apply_modifier needs a node. find_class returns the first modifier class, so
// any further ones in the library are not used here.
bool ModifierSession::open(const ModifierSetup& setup, std::string* error) {
    if (!load_plugin(setup.plugin, &plugin, error)) return false;
    ClassDesc* desc = find_class(plugin, OSM_CLASS_ID);
    if (!desc) {
        *error = setup.plugin + ": offers no modifier";
        return false;
    }
    if (!load_object(setup.object, setup.asPointCloud, error)) return false;
    node->apply_modifier(static_cast<Modifier*>(desc->Create(0)));
    return true;
}

void ModifierSession::begin_editing(bool redraw) {
    // Doing nothing when the panel is already open keeps each BeginEditParams paired with one
    // EndEditParams.
    if (!node || !node->modifier || panelOpen_) return;
    node->modifier->BeginEditParams(&ip, 0, nullptr);
    panelOpen_ = true;
    if (redraw) node->EvalWorldState(ip.GetTime());
}

void ModifierSession::end_editing() {
    // A repeated call does nothing, so the destructor and load can call this without asking
    // whether a panel is open.
    if (!panelOpen_ || !node || !node->modifier) return;
    node->modifier->EndEditParams(&ip, 0, nullptr);
    panelOpen_ = false;
}

void ModifierSession::choose(int button, const std::string& path, bool redraw) {
    HostPanel* panel = open_panel();
    if (!panel) return;
    // The answer must be queued before the press, as the open-file service takes the front of this
    // queue while the button is handled. An empty path acts as a cancelled dialog. With no panel
    // open nothing is queued, so no answer is left over for a later dialog.
    g_host.dialogs.answers.push_back(path);
    panel->press(button);
    if (redraw && node) node->EvalWorldState(ip.GetTime());
}

// With a panel open the value goes through the first parameter's spinner and is clamped to its
// limits, as if typed. Without one it is set directly on parameter 0 of the modifier's block, at
// time 0, and the spinner's limits play no part.
void ModifierSession::set_offset(int offset) {
    if (HostPanel* panel = open_panel()) {
        panel->set_spinner(panel->params().empty() ? 0 : panel->params()[0].idSpin, static_cast<float>(offset));
    } else if (node && node->modifier && node->modifier->NumRefs() > 0) {
        if (auto* block = static_cast<IParamBlock*>(node->modifier->GetReference(0))) block->SetValue(0, 0, offset);
    }
}

ObjectState ModifierSession::evaluate_frame(int n) {
    // Frames become ticks: at 160 ticks per frame, frame 10 is time 1600. The global clock stays
    // there after the call, so later code that reads it sees this frame.
    g_host.clock.now = n * g_host.clock.ticksPerFrame;
    return node ? node->EvalWorldState(g_host.clock.now) : ObjectState();
}

std::string ModifierSession::write_frame(const std::string& base, int n) {
    const ObjectState os = evaluate_frame(n);
    if (!os.obj) return base + ": nothing to write";
    char name[32];
    // The frame number is padded to four digits: base "out" and frame 7 give "out.0007.obj"; frame
    // 12345 simply takes five.
    std::snprintf(name, sizeof name, ".%04d.obj", n);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    char line[128];
    for (int i = 0; i < os.obj->NumPoints(); ++i) {
        const Point3 p = os.obj->GetPoint(i);
        std::snprintf(line, sizeof line, "v %f %f %f\n", static_cast<double>(p.x), static_cast<double>(p.y),
                      static_cast<double>(p.z));
        out << line;
    }
    // The class check guards the cast; an object that is no triangle mesh, such as a point cloud,
    // is written as vertices alone.
    if (os.obj->IsSubClassOf(triObjectClassID))
        for (const Face& f : static_cast<TriObject*>(os.obj)->mesh.faces) {
            // OBJ counts vertices from 1, the mesh from 0, so corners 0, 1, 2 become "f 1 2 3".
            std::snprintf(line, sizeof line, "f %u %u %u\n", f.v[0] + 1, f.v[1] + 1, f.v[2] + 1);
            out << line;
        }
    return write_file_replacing(base + name, out.str());
}

// Only the path of the base object is stored, not its geometry, so load imports the OBJ again.
// Without a node the file holds just the frame rate, and parse_host_scene refuses such a file.
std::string ModifierSession::save(const std::string& path) {
    ChunkWriter w;
    w.Write(kMagic, 8, nullptr);
    const int32_t rate = g_host.clock.frameRate;
    put(w, kHostChunk, &rate, sizeof rate);
    if (node) {
        w.BeginChunk(kNodeChunk);
        put(w, kNodeName, node->name.data(), node->name.size());
        put(w, kNodeObject, objectPath.data(), objectPath.size());
        const int32_t kind = pointCloud ? 1 : 0;
        put(w, kNodeKind, &kind, sizeof kind);
        if (Modifier* m = node->modifier) {
            w.BeginChunk(kModifierChunk);
            const uint32_t id[2] = {m->ClassID().PartA(), m->ClassID().PartB()};
            put(w, kModifierClass, id, sizeof id);
            int32_t offset = 0;
            Interval valid = FOREVER;
            // A modifier without a parameter block is stored with offset 0.
            if (auto* block = static_cast<IParamBlock*>(m->GetReference(0))) block->GetValue(0, 0, offset, valid);
            put(w, kModifierOffset, &offset, sizeof offset);
            w.BeginChunk(kModifierData);
            const IOResult r = m->Save(&w);
            w.EndChunk();
            w.EndChunk();
            // Returning here leaves the target file untouched, because nothing is written to disk
            // until the whole scene has been built in memory.
            if (r != IO_OK) return path + ": the modifier could not save its data";
        }
        w.EndChunk();
    }
    return write_file_replacing(path, w.bytes());
}

namespace {

// What a host scene file holds of its node and the node's modifier.
struct StoredNode {
    std::string objectFile;
    int32_t kind = 0;  // 0 mesh, 1 point cloud
    uint32_t classId[2] = {0, 0};
    int32_t offset = 0;
    std::string modifierData;  // the modifier's own chunks
    // Set by the data chunk even when that is empty, which tells a modifier with nothing to store
    // from a node without a modifier.
    bool haveModifier = false;
};

// Reads one chunk of the node or its modifier into `node`; false on a damaged chunk.
bool read_node_chunk(ChunkReader& r, StoredNode* node) {
    unsigned long got = 0;
    switch (r.CurChunkID()) {
        case kHostChunk: {
            int32_t rate = 0;
            // set_host_frame_rate divides TIME_TICKSPERSEC by the rate: zero would divide by zero,
            // and a rate above it would give zero ticks per frame. An accepted rate takes effect
            // at once, before the rest of the file is parsed.
            if (r.Read(&rate, sizeof rate, &got) != IO_OK || rate <= 0 || rate > TIME_TICKSPERSEC) return false;
            set_host_frame_rate(rate);
            return true;
        }
        case kNodeObject:
            node->objectFile = chunk_bytes(r, 4096);
            return true;
        case kNodeKind:
            return r.Read(&node->kind, sizeof node->kind, &got) == IO_OK;
        case kModifierClass:
            return r.Read(node->classId, sizeof node->classId, &got) == IO_OK;
        case kModifierOffset:
            return r.Read(&node->offset, sizeof node->offset, &got) == IO_OK;
        case kModifierData:
            // Takes all that is left of the chunk, inner chunk headers included, so that load can
            // put a fresh ChunkReader over it for the modifier.
            node->modifierData = chunk_bytes(r, r.chunk_end() - r.position());
            node->haveModifier = true;
            return true;
        default:
            return true;  // chunks of later hosts are skipped
    }
}

// Parses the host scene file: the host chunk, then one level after another the node
// and its modifier.
bool parse_host_scene(const std::string& path, const std::string& bytes, StoredNode* node, std::string* error) {
    if (bytes.size() < 8 || bytes.compare(0, 8, kMagic) != 0) {
        *error = path + ": not a host scene file";
        return false;
    }
    ChunkReader r(bytes.data() + 8, bytes.size() - 8);
    // Counts the containers entered: 0 at the top of the file, 1 inside the node, 2 inside its
    // modifier.
    int depth = 0;
    for (;;) {
        const IOResult opened = r.OpenChunk();
        if (opened == IO_ERROR) break;
        // The end of a level closes its container and goes on in the parent. After the modifier's
        // last chunk depth falls from 2 to 1, after the node's to 0, and the next end is that of
        // the file.
        if (opened == IO_END) {
            if (depth == 0) {
                if (node->haveModifier && !node->objectFile.empty()) return true;
                *error = path + ": holds no node with a modifier";
                return false;
            }
            r.CloseChunk();
            --depth;
            continue;
        }
        const unsigned short id = r.CurChunkID();
        // A container met at depth 2 is not entered; it goes to read_node_chunk, which ignores it,
        // and is closed as a whole.
        if ((id == kNodeChunk || id == kModifierChunk) && depth < 2) {
            ++depth;  // read the chunks inside
            continue;
        }
        const bool read = read_node_chunk(r, node);
        r.CloseChunk();
        if (!read) break;
    }
    *error = path + ": damaged host scene file";
    return false;
}

}  // namespace

// Both halves of the class id must match, unlike find_class, which accepts any class of the wanted
// kind.
ClassDesc* ModifierSession::find_stored_class(const uint32_t classId[2]) {
    for (int i = 0; i < plugin.numberClasses(); ++i) {
        ClassDesc* d = plugin.classDesc(i);
        if (d && d->ClassID() == Class_ID(classId[0], classId[1])) return d;
    }
    return nullptr;
}

bool ModifierSession::load(const std::string& path, const std::string& pluginPath, std::string* error) {
    std::string bytes;
    StoredNode stored;
    if (!read_file(path, &bytes, error) || !parse_host_scene(path, bytes, &stored, error)) return false;
    // A plug-in already loaded is kept and `pluginPath` ignored; likewise an existing node below
    // is kept, and the stored object path serves only a session that has none.
    if (!plugin.handle && !load_plugin(pluginPath, &plugin, error)) return false;
    ClassDesc* desc = find_stored_class(stored.classId);
    if (!desc) {
        *error = path + ": its modifier is not one of " + plugin.path;
        return false;
    }
    if (!node && !load_object(stored.objectFile, stored.kind == 1, error)) return false;

    // The modifier as the host makes it while loading: created, applied, its parameter
    // set, then handed its own chunks.
    end_editing();
    auto* m = static_cast<Modifier*>(desc->Create(1));
    node->apply_modifier(m);
    if (auto* block = static_cast<IParamBlock*>(m->GetReference(0))) block->SetValue(0, 0, stored.offset);
    // The bytes are kept in the session, and the reader works on this string's own memory, so it
    // must not change while Load runs.
    modifierData = stored.modifierData;
    ChunkReader data(modifierData.data(), modifierData.size());
    if (m->Load(&data) != IO_OK) {
        *error = path + ": the modifier could not read its data";
        return false;
    }
    return true;
}

// "Box=a.obj@1,1,1/0,0,90/5,0,0" gives name Box, path a.obj, scale 1, a 90 degree turn about z and
// a move of 5 along x. The name ends at the first '=', so a path may contain one. The last '@'
// always starts a transform, so a path containing '@' needs a transform after it.
bool parse_export_node(const std::string& wanted, ExportNode* node, std::string* error) {
    const size_t eq = wanted.find('=');
    if (eq == std::string::npos || eq == 0) {
        *error = wanted + ": a node is NAME=PATH.obj[@sx,sy,sz/rx,ry,rz/tx,ty,tz]";
        return false;
    }
    node->name = wanted.substr(0, eq);
    std::string rest = wanted.substr(eq + 1);
    const size_t at = rest.rfind('@');
    node->transform = Matrix3();
    if (at != std::string::npos) {
        float v[9];
        char tail = 0;
        const std::string t = rest.substr(at + 1);
        // The final %c matches only when something follows the ninth number, which makes the count
        // 10; exactly 9 therefore means complete and with no trailing text.
        const int got = std::sscanf(t.c_str(), "%f,%f,%f/%f,%f,%f/%f,%f,%f%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                                    &v[6], &v[7], &v[8], &tail);
        if (got != 9) {
            *error = wanted + ": the transform is @sx,sy,sz/rx,ry,rz/tx,ty,tz";
            return false;
        }
        const float toRad = static_cast<float>(std::numbers::pi / 180.0);
        // Angles are given in degrees, so 90 becomes about 1.5708. The factors follow the order of
        // the text, and matrix products do not commute, so reordering them changes the placement.
        node->transform = ScaleMatrix({v[0], v[1], v[2]}) * RotateXMatrix(v[3] * toRad) * RotateYMatrix(v[4] * toRad) *
                          RotateZMatrix(v[5] * toRad) * TransMatrix({v[6], v[7], v[8]});
        rest = rest.substr(0, at);
    }
    node->path = rest;
    return true;
}

// Returns -1 when the export could not be started, otherwise the exporter's own result, where 0 is
// failure; `error` is filled in both cases. All objects are imported before the exporter is
// created, so an unreadable OBJ stops the run before any output is written.
int export_nodes(const std::string& pluginPath, const std::string& out, const std::vector<ExportNode>& nodes,
                 std::string* error) {
    LoadedPlugin plugin;
    if (!load_plugin(pluginPath, &plugin, error)) return -1;
    ClassDesc* desc = find_class(plugin, SCENE_EXPORT_CLASS_ID);
    if (!desc) {
        *error = pluginPath + ": offers no exporter";
        return -1;
    }
    HostInterface ip;
    for (const ExportNode& wanted : nodes) {
        ImportedObject imported = import_obj(wanted.path);
        if (!imported.error.empty()) {
            *error = imported.error;
            return -1;
        }
        auto n = std::make_unique<HostNode>(wanted.name);
        n->base = std::move(imported.mesh);
        n->material = std::move(imported.material);
        n->transform = wanted.transform;
        ip.root.children.push_back(std::move(n));
    }
    auto* exporter = static_cast<SceneExport*>(desc->Create(0));
    ExpInterface ei;
    // An exporter answers only 0 or 1; the reason of a failed write is left in errno.
    errno = 0;
    const int result = exporter->DoExport(out.c_str(), &ei, &ip, 1);
    // Copied before the exporter is deleted, since its clean-up may change errno.
    const int why = errno;
    delete exporter;
    if (!result)
        *error = out + ": the export could not be written (" +
                 (why ? std::strerror(why) : "the exporter gave no reason") + ")";
    return result;
}
