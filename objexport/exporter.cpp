// meshout: writing the host scene as one OBJ file (material header, world-space vertices
// of every geometric node, triangles merged into quads over hidden diagonals, usemtl
// lines from the names of each node's own sub-materials), its class descriptor and
// entry points.
// Depends on the host SDK only; shares no code with the other plug-in or the core.
#include "objexport/exporter.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "hostsdk/core/window.h"
#include "objexport/export_state.h"
#include "objexport/quad_pairs.h"

// Writes a host scene as one OBJ file. An export opens a temporary file, gathers the distinct
// materials of the whole tree and writes their header, then walks the nodes depth first, each with
// world-space vertices followed by faces. The header pass must come before the first face, because
// it fills the name table that the usemtl lines read. The running vertex count links the nodes, as
// OBJ numbers vertices through the whole file. The temporary file takes the target's name only
// after flushing and closing succeed. The descriptor and entry points at the end let a host find
// and create the exporter.
SubMaterialTable g_subMaterials;
ExporterLibrary g_exporterLibrary;

namespace {

// Geometry of this class passes the test in visit_node but is left out by write_node; its child
// nodes are still visited.
constexpr Class_ID kSkippedClassID(0x1020, 0);

// The folder part of `path` with its last '/', "" for a name without one.
std::string folder_of(const std::string& path) { return std::filesystem::path(path).remove_filename().string(); }

// The file a write to `path` lands on: the end of its chain of symbolic links, so that
// the rename replaces the file a link leads to and leaves the link a link.
bool write_target(const std::string& path, std::string* target) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = at;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
        if (n < 0) return false;
        link[n] = '\0';
        at = link[0] == '/' ? std::string(link) : folder_of(at) + link;
    }
    errno = ELOOP;
    return false;
}

// A file of its own beside `target` to write into; renamed over it once complete.
FILE* open_beside(const std::string& target, std::string* tempPath) {
    std::string pattern = target + ".partial-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return nullptr;
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* f = fdopen(fd, "w");
    if (!f) {
        const int saved = errno;
        close(fd);
        unlink(pattern.c_str());
        errno = saved;
        return nullptr;
    }
    *tempPath = pattern;
    return f;
}

// Numbers as "%f" and "%lld" write them, without the C library's formatting: the
// same text byte for byte, whatever locale the host runs in.
char* put_fixed6(char* at, char* end, double value) { return std::to_chars(at, end, value, std::chars_format::fixed, 6).ptr; }
char* put_int(char* at, char* end, long long value) { return std::to_chars(at, end, value).ptr; }

}  // namespace

// A null name becomes an empty one.
std::string clean_sub_material_name(const char* name) {
    std::string out = name ? name : "";
    for (char& ch : out) {
        if (ch == '"')
            ch = '\\';
        else if (static_cast<signed char>(ch) <= 32)
            ch = '_';
    }
    if (out.size() > kSubMaterialNameMax) out.resize(kSubMaterialNameMax);
    return out;
}

int ObjExporter::export_scene(const char* name, ExpInterface*, Interface* ip, int) {
    if (!name || !*name || !ip) {
        errno = EINVAL;
        return 0;
    }
    std::string target, tempPath;
    if (!write_target(name, &target)) return 0;
    out_ = open_beside(target, &tempPath);
    if (!out_) return 0;
    static char buffer[1 << 20];
    setvbuf(out_, buffer, _IOFBF, sizeof buffer);
    errno = 0;  // from here on, a failed write leaves its reason
    ip_ = ip;
    g_subMaterials = SubMaterialTable{};
    verticesWritten_ = 0;

    INode* root = ip->GetRootNode();
    if (root) collect_materials(root);
    std::fprintf(out_, "%s %d\n", "## MATERIAL_COUNT", materials_.Count());
    for (int i = 0; i < materials_.Count(); ++i) write_submaterials(materials_[i]);
    std::fputs("\n", out_);
    if (root)
        for (int i = 0; i < root->NumberOfChildren() && !ip->GetCancel(); ++i)
            if (!visit_node(root->GetChildNode(i))) break;

    // The host hears only 0 or 1; errno keeps the reason a write failed for it to show.
    const bool written = std::fflush(out_) == 0 && !std::ferror(out_);
    int saved = errno ? errno : EIO;
    const bool closed = std::fclose(out_) == 0;
    if (written && !closed) saved = errno;
    out_ = nullptr;
    if (written && closed && std::rename(tempPath.c_str(), target.c_str()) == 0) return 1;
    if (written && closed) saved = errno;
    unlink(tempPath.c_str());
    errno = saved;
    return 0;
}

// Lists each material once, by pointer, parents before children, so nodes sharing a material add a
// single entry.
void ObjExporter::collect_materials(INode* node) {
    if (Mtl* m = node->GetMtl()) {
        bool known = false;
        for (int i = 0; i < materials_.Count() && !known; ++i) known = materials_[i] == m;
        if (!known) materials_.Append(1, &m, 25);
    }
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        if (INode* child = node->GetChildNode(i)) collect_materials(child);
}

void ObjExporter::write_submaterials(Mtl* material) {
    const int n = material->NumSubMtls();
    if (n <= 0) return;
    std::fprintf(out_, "%s %d\n", "## NUMSUBMTLS", n);
    for (int i = 0; i < n; ++i)
        if (Mtl* sub = material->GetSubMtl(i)) write_submaterials(sub);
}

// Face IDs index the sub-materials of the material the node itself carries; a plain
// material, or none, names no faces. A missing sub-material leaves an empty name.
void ObjExporter::use_node_materials(INode* node) {
    g_subMaterials = SubMaterialTable{};
    Mtl* material = node->GetMtl();
    const int n = material ? material->NumSubMtls() : 0;
    for (int i = 0; i < n; ++i) {
        Mtl* sub = material->GetSubMtl(i);
        if (!sub) {
            g_subMaterials.names.emplace_back();
            continue;
        }
        const CStr subName = sub->GetName();
        g_subMaterials.names.push_back(clean_sub_material_name(subName));
    }
}

// False ends the whole walk, not just this branch: each caller passes it up to export_scene. A
// node without geometry is not written, but its children are still visited.
bool ObjExporter::visit_node(INode* node) {
    if (!node || ip_->GetCancel()) return false;
    {
        const ObjectState os = node->EvalWorldState(0);
        if (os.obj && os.obj->SuperClassID() == GEOMOBJECT_CLASS_ID) write_node(node);
    }
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        if (!visit_node(node->GetChildNode(i))) return false;
    return true;
}

void ObjExporter::write_node(INode* node) {
    const TimeValue t = ip_->GetTime();
    {
        const ObjectState os = node->EvalWorldState(t);
        if (!os.obj || os.obj->ClassID() == kSkippedClassID) return;
    }
    const Matrix3 tm = node->GetObjTMAfterWSM(t);
    const bool mirrored = DotProd(CrossProd(tm.GetRow(0), tm.GetRow(1)), tm.GetRow(2)) < 0.0f;

    const ObjectState os = node->EvalWorldState(t);
    Object* obj = os.obj;
    if (!obj || obj->SuperClassID() != GEOMOBJECT_CLASS_ID || !obj->CanConvertToType(triObjectClassID)) return;
    auto* tri = static_cast<TriObject*>(obj->ConvertToType(t, triObjectClassID));
    if (!tri) return;

    std::fprintf(out_, "g  %s\n", node->GetName());
    const TriMesh& mesh = tri->mesh;
    char line[3 * 48 + 8];  // a float's "%f" text is at most 47 characters
    char* const end = line + sizeof line;
    for (const Point3& v : mesh.verts) {
        const Point3 w = tm * v;
        char* at = line;
        *at++ = 'v';
        *at++ = ' ';
        for (const float c : {w.x, w.y, w.z}) {
            *at++ = ' ';
            at = put_fixed6(at, end, static_cast<double>(c));
        }
        *at++ = '\n';
        std::fwrite(line, 1, static_cast<size_t>(at - line), out_);
    }
    std::fputs("\n", out_);
    use_node_materials(node);
    write_faces(mesh, mirrored);
    verticesWritten_ += mesh.getNumVerts();
    if (tri != obj) tri->DeleteMe();
}

void ObjExporter::write_faces(const TriMesh& mesh, bool mirrored) {
    const int a = mirrored ? 2 : 0, m = 1, c = mirrored ? 0 : 2;
    const std::vector<int> mate = find_quad_pairs(mesh.faces.data(), mesh.getNumFaces(), a, c);
    const long long base = static_cast<long long>(verticesWritten_) + 1;
    for (int i = 0; i < mesh.getNumFaces(); ++i) {
        const Face& fi = mesh.faces[static_cast<size_t>(i)];
        const int j = mate[static_cast<size_t>(i)];
        if (j >= 0 && j < i) continue;  // written with face j already
        write_material_line(fi);
        char line[4 * 21 + 4];
        char* const end = line + sizeof line;
        char* at = line;
        *at++ = 'f';
        *at++ = ' ';
        auto corner = [&](uint32_t v) {
            *at++ = ' ';
            at = put_int(at, end, base + v);
        };
        if (j > i) {
            const Face& fj = mesh.faces[static_cast<size_t>(j)];
            corner(fj.v[m]);
            corner(fj.v[a]);
            corner(fi.v[m]);
            corner(fi.v[a]);
        } else {
            corner(fi.v[c]);
            corner(fi.v[m]);
            corner(fi.v[a]);
        }
        *at++ = '\n';
        std::fwrite(line, 1, static_cast<size_t>(at - line), out_);
    }
}

void ObjExporter::write_material_line(const Face& face) {
    const int id = face.getMatID();
    if (id != g_subMaterials.previousId && id < static_cast<int>(g_subMaterials.names.size()))
        std::fprintf(out_, "usemtl %s\n", g_subMaterials.names[static_cast<size_t>(id)].c_str());
    g_subMaterials.previousId = id;
}

// ---- string resources, class descriptor and entry points

namespace {

const StringResource kStrings[] = {
    {1, "Wavefront OBJ file exporter"},
    {2, "Scene Export"},
    {3, "WaveObj"},
};
const ModuleResources kResources = {kStrings, 3, nullptr, 0};
__attribute__((constructor)) void library_entry() { g_exporterLibrary.module = &kResources; }

// Each ID has its own static buffer, so a returned pointer stays valid while other strings are
// loaded.
const char* load_string(int id) {
    static char buffers[4][256];
    if (id < 0 || id >= 4) return nullptr;
    return LoadStringA(g_exporterLibrary.module ? g_exporterLibrary.module : &kResources, static_cast<unsigned>(id),
                       buffers[id], 256) > 0
               ? buffers[id]
               : nullptr;
}

class ObjExporterDesc final : public ClassDesc {
public:
    int IsPublic() override { return 1; }
    // The caller owns the new exporter and deletes it after use.
    void* Create(int) override { return new ObjExporter; }
    int BeginCreate() override { return 0; }
    int EndCreate() override { return 0; }
    const char* ClassName() override { return load_string(3); }
    SClass_ID SuperClassID() override { return SCENE_EXPORT_CLASS_ID; }
    Class_ID ClassID() override { return kObjExporterClassID; }
    const char* Category() override { return load_string(2); }
    int OkToCreate() override { return 1; }
    int HasClassParams() override { return 0; }
    void EditClassParams() override {}
    void ResetClassParams() override {}
};

ObjExporterDesc g_classDesc;  // lives as long as the library

}  // namespace

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

PLUGIN_EXPORT const char* LibDescription() { return load_string(1); }
PLUGIN_EXPORT int LibNumberClasses() { return 1; }
// Has to agree with LibNumberClasses: index 0 is the one class, and the descriptor stays the
// library's own.
PLUGIN_EXPORT ClassDesc* LibClassDesc(int i) { return i == 0 ? &g_classDesc : nullptr; }
PLUGIN_EXPORT unsigned long LibVersion() { return 0x07D00500; }
