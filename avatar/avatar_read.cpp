// Reading an avatar: tinygltf's document, the meshes with morph targets as the model's
// vertices and groups (placed as the file places them at rest), the targets and VRM
// expressions as named shapes, and the poses from the target map.
//
// [SECTION] the document
// [SECTION] the face parts
// [SECTION] named shapes and the map
// [SECTION] load_avatar
#include "avatar/avatar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <strings.h>
#include <unistd.h>

#include "anim/scene.h"
#include "avatar/avatar_file.h"
#include "avatar/target_map.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"

// Reads a glTF, GLB or VRM file and makes its morph-target meshes the current model. load_avatar
// parses the document, builds vertices, groups and target offsets, gathers named shapes, chooses a
// target map, then fills the slot lists and computes the poses. These stages work on local
// objects; commit_model and the assignment to g_avatar come last, so an earlier failure leaves the
// previous avatar in place. Target numbers, positions in the avatar's target list, tie offsets,
// shapes and slots together. g_avatar also keeps the parsed document for the writer.
Avatar g_avatar;

namespace {

using Mat4 = std::array<double, 16>;
using Affine = std::array<double, 12>;   // 3 x 4 row-major

// [SECTION] the document

// Images are kept as their encoded bytes: nothing needs their pixels, and the file
// written again must hold them unchanged.
bool keep_image_bytes(tinygltf::Image* image, const int index, std::string*, std::string*, int, int,
                      const unsigned char* bytes, int size, void* user) {
    auto* file = static_cast<AvatarFile*>(user);
    if (index >= 0) {
        const size_t i = static_cast<size_t>(index);
        // Both lists grow together, so one image number finds the bytes and the MIME type.
        if (file->imageBytes.size() <= i) file->imageBytes.resize(i + 1), file->imageMime.resize(i + 1);
        // An image in a buffer view already has its bytes in the document's buffers; a copy is
        // taken just for one that came from a uri.
        if (image->bufferView < 0) file->imageBytes[i].assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
        file->imageMime[i] = image->mimeType;
    }
    // Marks the image as holding undecoded data, since no pixels were produced here.
    image->as_is = true;
    return true;
}

// A .gltf names its buffers and images by uri. Only files inside the avatar's own folder
// are read: a uri such as "../../home/user/.ssh/id_rsa" would otherwise be read and
// embedded into the avatar written back.
struct FolderOnly {
    // The trailing slash keeps out a sibling whose name starts the same way: "/a/face/" is no
    // prefix of "/a/face2/skin.png".
    std::string folder;   // the avatar's folder, resolved, with a trailing "/"
};

// realpath resolves ".." and symbolic links before the prefix test, so a link is judged by where
// it leads, not by where it lies. A name that does not resolve counts as outside.
bool inside_folder(const std::string& file, void* user) {
    const auto* f = static_cast<const FolderOnly*>(user);
    char* resolved = realpath(file.c_str(), nullptr);
    if (!resolved) return false;
    const std::string r = resolved;
    std::free(resolved);
    return r.compare(0, f->folder.size(), f->folder) == 0;
}

// Existence as it is, so that a file outside is refused by name when it is read.
bool exists_in_folder(const std::string& file, void*) { return access(file.c_str(), F_OK) == 0; }

// tinygltf passes a path through this callback to expand it; returning it unchanged keeps "~" or
// "$" in a uri literal.
std::string path_as_is(const std::string& file, void*) { return file; }

// Reasons are appended to `err` with a newline, because several may gather in one load;
// read_document later joins them into a single line.
bool read_in_folder(std::vector<unsigned char>* out, std::string* err, const std::string& file, void* user) {
    if (!inside_folder(file, user)) {
        if (err) *err += "refers to " + file + ", which is not inside the avatar's folder: not read\n";
        return false;
    }
    FileData data = read_whole_file(file.c_str());
    if (!data.status) {
        if (err) *err += data.status.message + "\n";
        return false;
    }
    out->assign(data.bytes.begin(), data.bytes.end());
    return true;
}

bool write_nothing(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "the reader writes no files\n";
    return false;
}

FileStatus read_document(const char* path, AvatarFile* file) {
    FileData data = read_whole_file(path);
    if (!data.status) return data.status;
    file->bytes = data.bytes.size();
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(keep_image_bytes, file);
    std::string err, warn;
    const std::string p = path;
    // The folder tinygltf reads the uris from (it puts the '/' between).
    std::string base = std::filesystem::path(p).parent_path().string();
    if (base.empty()) base = ".";
    // The callbacks get this object's address, so it has to live until the load below has
    // finished.
    FolderOnly folder;
    if (char* resolved = realpath(base.c_str(), nullptr)) {
        // realpath ends in a slash just for the root itself; adding another there would give "//",
        // which no resolved path starts with.
        folder.folder = std::string(resolved) + (std::strcmp(resolved, "/") == 0 ? "" : "/");
        std::free(resolved);
    }
    loader.SetFsCallbacks({exists_in_folder, path_as_is, read_in_folder, write_nothing, &folder});
    bool ok = false;
    // The content decides the format, not the extension: a GLB container starts with the bytes
    // "glTF", so a .vrm needs no case of its own.
    if (data.bytes.size() >= 4 && std::memcmp(data.bytes.data(), "glTF", 4) == 0) {
        file->binary = true;
        ok = loader.LoadBinaryFromMemory(&file->model, &err, &warn,
                                         reinterpret_cast<const unsigned char*>(data.bytes.data()),
                                         static_cast<unsigned>(data.bytes.size()), base);
    } else {
        // Skips white space and the bytes of a UTF-8 byte order mark to find the first real
        // character. Anything but "{" is refused here with a clearer message than a JSON parse
        // error.
        const size_t first = data.bytes.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
        if (first == std::string::npos || data.bytes[first] != '{')
            return FileStatus::failure(p + " is no glTF file (neither a GLB container nor glTF JSON)");
        ok = loader.LoadASCIIFromString(&file->model, &err, &warn, data.bytes.data(),
                                        static_cast<unsigned>(data.bytes.size()), base);
    }
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        // Inner newlines become semicolons so that the status message stays on one line.
        for (char& c : err) if (c == '\n') c = ';';
        return FileStatus::failure(p + " is no readable glTF file: " + (err.empty() ? "tinygltf refused it" : err));
    }
    // Gives both lists one entry per image of the document, even where the callback was not
    // reached, so they can be indexed by image number.
    file->imageBytes.resize(file->model.images.size());
    file->imageMime.resize(file->model.images.size());
    return FileStatus::success();
}

// Geometry Parlimo cannot decode; named in the refusal.
const char* unreadable_geometry(const tinygltf::Model& m) {
    static const char* const kCompressed[] = {"KHR_draco_mesh_compression", "EXT_meshopt_compression",
                                              "KHR_meshopt_compression"};
    // Looks at what the file requires and at what its primitives and buffer views carry. An
    // extension that is just listed as used does not cause a refusal.
    for (const char* ext : kCompressed) {
        for (const std::string& used : m.extensionsRequired) if (used == ext) return ext;
        for (const tinygltf::Mesh& mesh : m.meshes)
            for (const tinygltf::Primitive& prim : mesh.primitives)
                if (prim.extensions.count(ext)) return ext;
        for (const tinygltf::BufferView& bv : m.bufferViews)
            if (bv.extensions.count(ext)) return ext;
    }
    return nullptr;
}

// [SECTION] the face parts

Affine to_affine(const Mat4& m) {
    // glTF's frame to the model's: z turns round (y up, the face toward -z).
    Affine a{};
    // Turns column-major storage into row-major and drops the constant last row. Negating the
    // third row flips z in the result: a point whose world position is (1, 2, 3) comes out as (1,
    // 2, -3).
    for (int row = 0; row < 3; ++row) {
        const double sign = row == 2 ? -1.0 : 1.0;
        for (int c = 0; c < 4; ++c) a[row * 4 + c] = sign * m[c * 4 + row];
    }
    return a;
}

Vec3 transform_point(const Affine& a, const float* p) {
    Vec3 v;
    v.x = static_cast<float>(a[0] * p[0] + a[1] * p[1] + a[2] * p[2] + a[3]);
    v.y = static_cast<float>(a[4] * p[0] + a[5] * p[1] + a[6] * p[2] + a[7]);
    v.z = static_cast<float>(a[8] * p[0] + a[9] * p[1] + a[10] * p[2] + a[11]);
    return v;
}

// An offset is the difference of two points, so the translation cancels out and a[3], a[7] and
// a[11] are left out. With them, a target of a node placed 5 units away would shift its vertices
// by those 5 units as well.
Vec3 transform_offset(const Affine& a, const float* d) {
    Vec3 v;
    v.x = static_cast<float>(a[0] * d[0] + a[1] * d[1] + a[2] * d[2]);
    v.y = static_cast<float>(a[4] * d[0] + a[5] * d[1] + a[6] * d[2]);
    v.z = static_cast<float>(a[8] * d[0] + a[9] * d[1] + a[10] * d[2]);
    return v;
}

// Determinant of the 3 x 3 part; the translation plays no role. Its sign tells whether the
// transform mirrors, which build needs for the triangle winding.
double determinant(const Affine& a) {
    return a[0] * (a[5] * a[10] - a[6] * a[9]) - a[1] * (a[4] * a[10] - a[6] * a[8]) + a[2] * (a[4] * a[9] - a[5] * a[8]);
}

// A skinned vertex at rest: the sum of its joints' world x inverse bind matrices.
bool skin_transforms(const tinygltf::Model& m, const tinygltf::Primitive& prim, int skinIndex,
                     const std::vector<Mat4>& world, size_t vertices, std::vector<Affine>* out, std::string* why) {
    const tinygltf::Skin& skin = m.skins[static_cast<size_t>(skinIndex)];
    std::vector<Mat4> jointMatrix(skin.joints.size());
    std::vector<float> ibm;
    int comps = 0;
    if (skin.inverseBindMatrices >= 0 && !read_accessor(m, skin.inverseBindMatrices, &ibm, &comps, why)) return false;
    for (size_t j = 0; j < skin.joints.size(); ++j) {
        const int node = skin.joints[j];
        if (node < 0 || static_cast<size_t>(node) >= world.size()) {
            *why = "skin " + std::to_string(skinIndex) + " names node " + std::to_string(node) + ", which does not exist";
            return false;
        }
        // Identity stands in when the skin has no inverse bind matrices or fewer than it has
        // joints.
        Mat4 inv{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (comps == 16 && ibm.size() >= (j + 1) * 16)
            for (int k = 0; k < 16; ++k) inv[k] = ibm[j * 16 + static_cast<size_t>(k)];
        // World x inverse bind: the right-hand matrix takes a vertex from the mesh's space to the
        // joint's, the left-hand one from there to the file's world.
        Mat4 r{};
        const Mat4& w = world[static_cast<size_t>(node)];
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                double s = 0.0;
                for (int k = 0; k < 4; ++k) s += w[k * 4 + row] * inv[c * 4 + k];
                r[c * 4 + row] = s;
            }
        jointMatrix[j] = r;
    }
    out->assign(vertices, Affine{});
    std::vector<double> sum(vertices, 0.0);
    // Influences come in sets of four, JOINTS_0 with WEIGHTS_0, then _1 and so on. The loop ends
    // at the first set that is not complete, and set 0 must exist.
    for (int set = 0;; ++set) {
        const auto j = prim.attributes.find("JOINTS_" + std::to_string(set));
        const auto w = prim.attributes.find("WEIGHTS_" + std::to_string(set));
        if (j == prim.attributes.end() || w == prim.attributes.end()) {
            if (set == 0) {
                *why = "a skinned mesh has no JOINTS_0 and WEIGHTS_0";
                return false;
            }
            break;
        }
        std::vector<uint32_t> joints;
        std::vector<float> weights;
        int jc = 0, wc = 0;
        if (!read_accessor_ints(m, j->second, &joints, &jc, why) || !read_accessor(m, w->second, &weights, &wc, why)) return false;
        if (jc != 4 || wc != 4 || joints.size() < vertices * 4 || weights.size() < vertices * 4) {
            *why = "a skinned mesh's joints or weights do not match its vertices";
            return false;
        }
        for (size_t v = 0; v < vertices; ++v)
            for (int k = 0; k < 4; ++k) {
                const float wt = weights[v * 4 + static_cast<size_t>(k)];
                // A zero weight adds nothing; skipping it before the range test lets a filler
                // joint number pass.
                if (wt == 0.0f) continue;
                const uint32_t joint = joints[v * 4 + static_cast<size_t>(k)];
                if (joint >= jointMatrix.size()) {
                    *why = "a skinned vertex names joint " + std::to_string(joint) + " of a skin of " +
                           std::to_string(jointMatrix.size());
                    return false;
                }
                const Affine a = to_affine(jointMatrix[joint]);
                for (int e = 0; e < 12; ++e) (*out)[v][static_cast<size_t>(e)] += wt * a[static_cast<size_t>(e)];
                sum[v] += wt;
            }
    }
    // Weights that do not sum to one are normalised, as the runtimes do.
    for (size_t v = 0; v < vertices; ++v) {
        // The negated test also catches a NaN sum. Without a positive sum the division below has
        // no meaning.
        if (!(sum[v] > 0.0)) {
            *why = "skinned vertex " + std::to_string(v) + " has no joint weight";
            return false;
        }
        // Weights 0.5 and 0.3 sum to 0.8 and so count as 0.625 and 0.375. Left as they are, they
        // would scale the vertex toward the origin.
        if (sum[v] != 1.0)
            for (double& e : (*out)[v]) e /= sum[v];
    }
    return true;
}

// What build produces before the current model is touched. load_avatar hands `staged` to
// commit_model and moves `avatar` into g_avatar once the poses are filled.
struct Built {
    StagedModel staged;
    Avatar avatar;
    int faceMeshes = 0;
    int otherMeshes = 0;
};

// Triangles of a primitive as index triples; strips and fans are turned into lists.
bool primitive_triangles(const tinygltf::Model& m, const tinygltf::Primitive& prim, size_t vertices,
                         std::vector<uint32_t>* tris, std::string* why) {
    std::vector<uint32_t> idx;
    if (prim.indices >= 0) {
        int comps = 0;
        if (!read_accessor_ints(m, prim.indices, &idx, &comps, why)) return false;
    } else {
        // Without an index accessor the vertices are used in file order, 0, 1, 2 and so on.
        idx.resize(vertices);
        for (size_t i = 0; i < vertices; ++i) idx[i] = static_cast<uint32_t>(i);
    }
    // Tested once here because build later uses these numbers directly as positions in the vertex
    // and transform arrays.
    for (uint32_t i : idx)
        if (i >= vertices) {
            *why = "an index names vertex " + std::to_string(i) + " of " + std::to_string(vertices);
            return false;
        }
    tris->clear();
    // Mode -1 means the file gave none, and glTF's default is triangles.
    if (prim.mode == TINYGLTF_MODE_TRIANGLES || prim.mode == -1) {
        // Left-over indices that make no whole triangle are dropped: 7 indices give 6.
        tris->assign(idx.begin(), idx.begin() + static_cast<long>(idx.size() / 3 * 3));
    } else if (prim.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
        for (size_t i = 2; i < idx.size(); ++i) {
            // Neighbouring triangles of a strip run in opposite directions, so the odd ones swap
            // their first two corners. Indices 0, 1, 2, 3 give (0, 1, 2) and (2, 1, 3), both wound
            // the same way.
            if (i % 2 == 0) tris->insert(tris->end(), {idx[i - 2], idx[i - 1], idx[i]});
            else tris->insert(tris->end(), {idx[i - 1], idx[i - 2], idx[i]});
        }
    } else if (prim.mode == TINYGLTF_MODE_TRIANGLE_FAN) {
        // Each triangle shares the first index: 0, 1, 2, 3 give (0, 1, 2) and (0, 2, 3).
        for (size_t i = 2; i < idx.size(); ++i) tris->insert(tris->end(), {idx[0], idx[i - 1], idx[i]});
    }
    return true;
}

// The mesh name alone serves while its primitives share one material; otherwise the material is
// added, so mesh "Face" with "Skin" and "Eye" gives "Face Skin" and "Face Eye". build puts
// primitives that end up with equal names into one group.
std::string group_name_of(const tinygltf::Model& m, int meshIndex, int primIndex) {
    const tinygltf::Mesh& mesh = m.meshes[static_cast<size_t>(meshIndex)];
    std::string name = mesh.name.empty() ? "mesh" + std::to_string(meshIndex) : mesh.name;
    std::set<int> materials;
    for (const tinygltf::Primitive& p : mesh.primitives) materials.insert(p.material);
    if (materials.size() > 1) {
        const int mat = mesh.primitives[static_cast<size_t>(primIndex)].material;
        std::string mname = mat >= 0 && static_cast<size_t>(mat) < m.materials.size() ? m.materials[static_cast<size_t>(mat)].name : "";
        if (mname.empty()) mname = "material" + std::to_string(mat);
        name += " " + mname;
    }
    // Group names go into the plain-text scene file, which is read by lines, so a line break
    // inside a name becomes a space.
    for (char& c : name) if (c == '\n' || c == '\r') c = ' ';
    if (name.size() > static_cast<size_t>(kGroupNameMax)) name.resize(static_cast<size_t>(kGroupNameMax));
    return name;
}

// [SECTION] named shapes and the map

struct Shape {
    std::string name;                          // as the file names it
    std::vector<std::pair<int, float>> binds;  // targets of g_avatar.targets and weights
};

// Null for a missing key or a value that is no object, so a caller can test one pointer instead of
// both cases.
const tinygltf::Value* member(const tinygltf::Value& v, const char* key) {
    if (!v.IsObject() || !v.Has(key)) return nullptr;
    return &v.Get(key);
}

double number(const tinygltf::Value* v, double fallback) {
    if (!v) return fallback;
    if (v->IsNumber()) return v->GetNumberAsDouble();
    if (v->IsInt()) return v->GetNumberAsInt();
    return fallback;
}

// Target names of a mesh: mesh.extras.targetNames, as Blender, three.js and the avatar
// libraries write them; else "target N".
std::vector<std::string> target_names(const tinygltf::Mesh& mesh, size_t count) {
    std::vector<std::string> names(count);
    const tinygltf::Value* list = member(mesh.extras, "targetNames");
    for (size_t t = 0; t < count; ++t) {
        if (list && list->IsArray() && t < list->ArrayLen() && list->Get(static_cast<int>(t)).IsString())
            names[t] = list->Get(static_cast<int>(t)).Get<std::string>();
        // Covers a missing list, a list that is too short, an entry that is no string and an empty
        // name. Two names for three targets leave the third as "target 2".
        if (names[t].empty()) names[t] = "target " + std::to_string(t);
    }
    return names;
}

// VRM 0.x names its presets otherwise than VRM 1.0; the maps use 1.0's.
std::string vrm0_preset(const std::string& p) {
    static const std::map<std::string, std::string> kNames = {
        {"a", "aa"}, {"i", "ih"}, {"u", "ou"}, {"e", "ee"}, {"o", "oh"}, {"joy", "happy"}, {"sorrow", "sad"},
        {"fun", "relaxed"}, {"blink_l", "blinkLeft"}, {"blink_r", "blinkRight"}, {"lookup", "lookUp"},
        {"lookdown", "lookDown"}, {"lookleft", "lookLeft"}, {"lookright", "lookRight"}};
    // Names not in the table, custom ones among them, pass through unchanged.
    const auto it = kNames.find(p);
    return it == kNames.end() ? p : it->second;
}

// Named shapes: each target name (binding that target in every face mesh that has it),
// then the VRM expressions, which take precedence over a target of the same key.
std::map<std::string, Shape> named_shapes(const tinygltf::Model& m, const Avatar& av,
                                          const std::map<std::pair<int, int>, int>& targetOf,
                                          std::vector<std::string>* notes) {
    // Keyed by target_key, so targets whose names give the same key fall into one shape and move
    // together, each with weight 1. The shape keeps the first spelling met.
    std::map<std::string, Shape> shapes;
    for (size_t t = 0; t < av.targets.size(); ++t) {
        Shape& s = shapes[target_key(av.targets[t].name)];
        if (s.name.empty()) s.name = av.targets[t].name;
        s.binds.push_back({static_cast<int>(t), 1.0f});
    }
    auto bind = [&](Shape& s, int mesh, int index, double weight) {
        // `targetOf` holds the targets of the face meshes, so a bind to another mesh, to an index
        // past the end or to a missing value of -1 ends as a note, not as an error.
        const auto it = targetOf.find({mesh, index});
        if (it == targetOf.end()) {
            notes->push_back("expression " + s.name + " binds target " + std::to_string(index) + " of mesh " +
                             std::to_string(mesh) + ", which the file lacks: that bind is left out");
            return;
        }
        s.binds.push_back({it->second, static_cast<float>(weight)});
    };
    if (const auto vrm1 = m.extensions.find("VRMC_vrm"); vrm1 != m.extensions.end()) {
        if (const tinygltf::Value* ex = member(vrm1->second, "expressions"))
            for (const char* kind : {"preset", "custom"}) {
                const tinygltf::Value* group = member(*ex, kind);
                if (!group || !group->IsObject()) continue;
                for (const std::string& name : group->Keys()) {
                    Shape s;
                    s.name = name;
                    const tinygltf::Value* binds = member(group->Get(name), "morphTargetBinds");
                    for (size_t b = 0; binds && binds->IsArray() && b < binds->ArrayLen(); ++b) {
                        const tinygltf::Value& v = binds->Get(static_cast<int>(b));
                        const int node = static_cast<int>(number(member(v, "node"), -1));
                        // VRM 1.0 binds name a node, while targets belong to meshes, so the mesh
                        // is looked up through the node.
                        const int mesh = node >= 0 && static_cast<size_t>(node) < m.nodes.size() ? m.nodes[static_cast<size_t>(node)].mesh : -1;
                        bind(s, mesh, static_cast<int>(number(member(v, "index"), -1)), number(member(v, "weight"), 1.0));
                    }
                    // An expression left without binds is not stored; storing it would replace a
                    // usable target of the same key with an empty shape.
                    if (!s.binds.empty()) shapes[target_key(name)] = s;
                }
            }
    }
    // VRM 0.x binds name the mesh directly, so no node lookup is needed. The expressions are
    // stored under the same keys and rules as above.
    if (const auto vrm0 = m.extensions.find("VRM"); vrm0 != m.extensions.end()) {
        const tinygltf::Value* master = member(vrm0->second, "blendShapeMaster");
        const tinygltf::Value* groups = master ? member(*master, "blendShapeGroups") : nullptr;
        for (size_t g = 0; groups && groups->IsArray() && g < groups->ArrayLen(); ++g) {
            const tinygltf::Value& group = groups->Get(static_cast<int>(g));
            const tinygltf::Value* preset = member(group, "presetName");
            const tinygltf::Value* gname = member(group, "name");
            // A preset other than "unknown" gives the name, translated to the 1.0 form ("a"
            // becomes "aa"); otherwise the group's own name is used. A group with neither is
            // skipped below.
            std::string name = preset && preset->IsString() && preset->Get<std::string>() != "unknown"
                                   ? vrm0_preset(preset->Get<std::string>())
                                   : gname && gname->IsString() ? gname->Get<std::string>() : "";
            if (name.empty()) continue;
            Shape s;
            s.name = name;
            const tinygltf::Value* binds = member(group, "binds");
            // VRM 0.x weights run 0-100.
            for (size_t b = 0; binds && binds->IsArray() && b < binds->ArrayLen(); ++b) {
                const tinygltf::Value& v = binds->Get(static_cast<int>(b));
                // A missing weight counts as 100, thus 1.0 after the division; a weight of 50
                // gives 0.5.
                bind(s, static_cast<int>(number(member(v, "mesh"), -1)), static_cast<int>(number(member(v, "index"), -1)),
                     number(member(v, "weight"), 100.0) / 100.0);
            }
            if (!s.binds.empty()) shapes[target_key(name)] = s;
        }
    }
    return shapes;
}

// Counts distinct target names of the map that the file can supply. A name used in several lines
// counts once, so a map gains nothing by repeating it.
int map_score(const TargetMap& map, const std::map<std::string, Shape>& shapes) {
    std::set<std::string> found;
    for (const TargetMapLine& l : map.lines)
        for (const TargetTerm& t : l.terms)
            if (shapes.count(target_key(t.target))) found.insert(target_key(t.target));
    return static_cast<int>(found.size());
}

std::string slot_label(int k) {
    const char* n = pose_name(k);
    if (k == kRestSlot) return "rest";
    return *n ? std::string(n) : std::to_string(k);
}

// [SECTION] load_avatar

FileStatus build(const char* path, AvatarFile& file, Built& out, AvatarLoadInfo& info) {
    // Works in two passes: the first collects parts, triangles and groups and adds up the sizes,
    // the second fills the mesh arrays, which must be sized before that. A failure midway leaves
    // `out` and `info` partly filled, and load_avatar discards both.
    const tinygltf::Model& m = file.model;
    const std::string p = path;
    if (const char* ext = unreadable_geometry(m))
        return FileStatus::failure(p + ": its geometry is compressed with " + ext + ", which Parlimo cannot read");
    std::string why;
    auto broken = [&](const std::string& where) { return FileStatus::failure(p + ": " + where + ": " + why); };

    // Face meshes: meshes with morph targets (VRM expressions bind only such meshes).
    std::vector<int> face(m.meshes.size(), 0);
    for (size_t i = 0; i < m.meshes.size(); ++i) {
        const tinygltf::Mesh& mesh = m.meshes[i];
        if (mesh.primitives.empty()) continue;
        // A target number belongs to the whole mesh, so its primitives must agree on how many
        // there are. The first primitive sets the count.
        const size_t count = mesh.primitives[0].targets.size();
        for (const tinygltf::Primitive& prim : mesh.primitives)
            if (prim.targets.size() != count) {
                why = "its primitives have different numbers of morph targets";
                return broken("mesh " + (mesh.name.empty() ? std::to_string(i) : mesh.name));
            }
        face[i] = count > 0;
        if (face[i]) ++out.faceMeshes;
        else ++out.otherMeshes;
    }
    if (out.faceMeshes == 0)
        return FileStatus::failure(p + " has no morph targets: its meshes cannot move, so there is nothing to animate");

    Avatar& av = out.avatar;
    std::map<std::pair<int, int>, int> targetOf;
    // Numbers the targets mesh by mesh: a first face mesh with 3 targets takes 0 to 2, and the
    // next one starts at 3. `targetOf` leads from (mesh, index) back to that number.
    for (size_t i = 0; i < m.meshes.size(); ++i) {
        if (!face[i]) continue;
        const std::vector<std::string> names = target_names(m.meshes[i], m.meshes[i].primitives[0].targets.size());
        for (size_t t = 0; t < names.size(); ++t) {
            targetOf[{static_cast<int>(i), static_cast<int>(t)}] = static_cast<int>(av.targets.size());
            av.targets.push_back({static_cast<int>(i), static_cast<int>(t), names[t]});
        }
    }

    const std::vector<Mat4> world = node_world_matrices(m);
    // One block of vertices placed by one node, held until the totals are known and the mesh can
    // be sized.
    struct Pending {
        AvatarPart part;
        std::vector<float> positions;
        std::vector<std::pair<std::vector<uint32_t>, int>> triangles;   // per primitive: triangles, group
    };
    std::vector<Pending> parts;
    std::vector<std::string> groups;
    int vertexTotal = 0, triangleTotal = 0;
    // Goes by nodes, not meshes, because a node gives a mesh its place. A mesh used by two nodes
    // becomes two parts with vertices of their own, yet both hang on the same target numbers and
    // move together.
    for (size_t n = 0; n < m.nodes.size(); ++n) {
        const tinygltf::Node& node = m.nodes[n];
        if (node.mesh < 0 || static_cast<size_t>(node.mesh) >= m.meshes.size() || !face[static_cast<size_t>(node.mesh)]) continue;
        const tinygltf::Mesh& mesh = m.meshes[static_cast<size_t>(node.mesh)];
        const std::string where = "mesh " + (mesh.name.empty() ? std::to_string(node.mesh) : mesh.name);
        // Primitives of one node that share a POSITION accessor share one part, so their vertices
        // are not doubled. The map starts anew for the next node, whose transform differs.
        std::map<int, size_t> partOfPosition;
        for (size_t pi = 0; pi < mesh.primitives.size(); ++pi) {
            const tinygltf::Primitive& prim = mesh.primitives[pi];
            const auto pos = prim.attributes.find("POSITION");
            if (pos == prim.attributes.end()) continue;
            // The modes below TRIANGLES are points and lines. A missing mode is -1 and passes on
            // as triangles.
            if (prim.mode >= 0 && prim.mode < TINYGLTF_MODE_TRIANGLES) {
                info.notes.push_back(where + ": a primitive of points or lines is left out of the model");
                continue;
            }
            size_t at;
            if (const auto it = partOfPosition.find(pos->second); it != partOfPosition.end()) {
                at = it->second;
            } else {
                Pending pending;
                AvatarPart& part = pending.part;
                part.node = static_cast<int>(n);
                part.mesh = node.mesh;
                part.primitive = static_cast<int>(pi);
                part.position = pos->second;
                int comps = 0;
                if (!read_accessor(m, pos->second, &pending.positions, &comps, &why)) return broken(where);
                if (comps != 3) { why = "POSITION is not VEC3"; return broken(where); }
                part.vertexCount = static_cast<int>(pending.positions.size() / 3);
                part.firstVertex = vertexTotal;
                // Added as long long so that the sum cannot overflow int before it is compared
                // with 2^30.
                if (static_cast<long long>(vertexTotal) + part.vertexCount > (1LL << 30)) { why = "too many vertices"; return broken(where); }
                vertexTotal += part.vertexCount;
                if (node.skin >= 0 && static_cast<size_t>(node.skin) < m.skins.size()) {
                    // A skinned mesh gets one transform per vertex from its joints, and its node's
                    // own transform is left out, as glTF defines. The joints and weights are those
                    // of the primitive that opened the part.
                    if (!skin_transforms(m, prim, node.skin, world, static_cast<size_t>(part.vertexCount), &part.transform, &why))
                        return broken(where);
                } else {
                    // One transform for the whole part; the loops below recognise this by the
                    // list's size of 1.
                    part.transform = {to_affine(world[n])};
                }
                at = parts.size();
                partOfPosition[pos->second] = at;
                parts.push_back(std::move(pending));
            }
            std::vector<uint32_t> tris;
            if (!primitive_triangles(m, prim, static_cast<size_t>(parts[at].part.vertexCount), &tris, &why)) return broken(where);
            const std::string gname = group_name_of(m, node.mesh, static_cast<int>(pi));
            // Groups are numbered in the order their names first appear. A name already present is
            // reused, so different meshes with equal names share a group.
            int g = static_cast<int>(std::find(groups.begin(), groups.end(), gname) - groups.begin());
            if (g == static_cast<int>(groups.size())) {
                if (g >= kMaxGroups) { why = "more than 255 material groups"; return broken(where); }
                groups.push_back(gname);
            }
            triangleTotal += static_cast<int>(tris.size() / 3);
            parts[at].triangles.push_back({std::move(tris), g});
        }
    }
    // The file has meshes with targets, but no node places them with positions that can be used.
    if (vertexTotal == 0)
        return FileStatus::failure(p + ": no node places a mesh with morph targets in the scene: there is nothing to animate");

    // The model: vertices at rest, triangles turned to the model's winding.
    StagedModel& st = out.staged;
    size_mesh(st.mesh, st.poses, vertexTotal, triangleTotal);
    Mesh& mesh = st.mesh;
    mesh.groupCount = static_cast<int>(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) mesh.groupNames[g] = groups[g];
    mesh.groupHasFaces.fill(0);
    mesh.corners.reserve(static_cast<size_t>(triangleTotal) * 3);
    for (Pending& pd : parts) {
        const AvatarPart& part = pd.part;
        for (int v = 0; v < part.vertexCount; ++v) {
            // A size of 1 means one transform for the part, otherwise one per vertex. A skinned
            // part with a single vertex fits both readings, since its index is 0.
            const Affine& a = part.transform.size() == 1 ? part.transform[0] : part.transform[static_cast<size_t>(v)];
            mesh.neutral[static_cast<size_t>(part.firstVertex + v)] = transform_point(a, &pd.positions[static_cast<size_t>(v) * 3]);
        }
        for (auto& [tris, g] : pd.triangles) {
            mesh.groupHasFaces[static_cast<size_t>(g)] = 1;
            for (size_t i = 0; i + 2 < tris.size(); i += 3) {
                const int a = part.firstVertex + static_cast<int>(tris[i]);
                const int b = part.firstVertex + static_cast<int>(tris[i + 1]);
                const int c = part.firstVertex + static_cast<int>(tris[i + 2]);
                // The first corner's transform decides the winding of the triangle. to_affine
                // negates z, so an identity node has determinant -1 and its corners become {a, c,
                // b}; a node scaled by -1 in x has +1 and keeps {a, b, c}.
                const Affine& t = part.transform.size() == 1 ? part.transform[0] : part.transform[tris[i]];
                const int f = mesh.faceCount++;
                // A face's corners are the half-open range from faceStart to faceEnd in `corners`,
                // so the start is taken before the insert and the end after it.
                mesh.faceStart[static_cast<size_t>(f)] = static_cast<int32_t>(mesh.corners.size());
                // The mirror into the model's frame turns the winding round, unless the
                // node mirrors too.
                if (determinant(t) < 0.0) mesh.corners.insert(mesh.corners.end(), {a, c, b});
                else mesh.corners.insert(mesh.corners.end(), {a, b, c});
                mesh.faceEnd[static_cast<size_t>(f)] = static_cast<int32_t>(mesh.corners.size());
                mesh.faceGroup[static_cast<size_t>(f)] = g;
                // A vertex used by faces of several groups ends with the group of the last one.
                for (int v : {a, b, c}) mesh.vertexGroup[static_cast<size_t>(v)] = g;
            }
        }
    }
    mesh.cornerCount = static_cast<int32_t>(mesh.corners.size());

    // Target offsets in the model's frame.
    av.offsets.assign(av.targets.size(), {});
    // Runs after the vertices are placed, because an offset needs the transform of the same vertex
    // and is stored under the model's vertex number, firstVertex + v.
    for (Pending& pd : parts) {
        const AvatarPart& part = pd.part;
        const tinygltf::Primitive& prim = m.meshes[static_cast<size_t>(part.mesh)].primitives[static_cast<size_t>(part.primitive)];
        for (size_t t = 0; t < prim.targets.size(); ++t) {
            const auto pos = prim.targets[t].find("POSITION");
            // A target may change just normals or tangents; without a POSITION it moves no vertex
            // of this part.
            if (pos == prim.targets[t].end()) continue;
            std::vector<float> d;
            int comps = 0;
            if (!read_accessor(m, pos->second, &d, &comps, &why)) return broken("a morph target of " + av.targets[static_cast<size_t>(targetOf[{part.mesh, static_cast<int>(t)}])].name);
            if (comps != 3 || d.size() != static_cast<size_t>(part.vertexCount) * 3) {
                why = "a morph target's POSITION does not match the vertices";
                return broken("mesh " + std::to_string(part.mesh));
            }
            auto& list = av.offsets[static_cast<size_t>(targetOf[{part.mesh, static_cast<int>(t)}])];
            for (int v = 0; v < part.vertexCount; ++v) {
                const float* dv = &d[static_cast<size_t>(v) * 3];
                // Vertices the target leaves still are not stored, so the list holds just moved
                // ones. A blink on a face of 10000 vertices may list a few hundred.
                if (dv[0] == 0.0f && dv[1] == 0.0f && dv[2] == 0.0f) continue;
                const Affine& a = part.transform.size() == 1 ? part.transform[0] : part.transform[static_cast<size_t>(v)];
                list.push_back({part.firstVertex + v, transform_offset(a, dv)});
            }
        }
        av.parts.push_back(part);
    }
    av.vertexCount = vertexTotal;
    // A separate copy of the rest shape as read, so that later changes to the model's neutral can
    // be told from it.
    av.restShape.assign(mesh.neutral.begin(), mesh.neutral.begin() + vertexTotal);
    info.vertices = vertexTotal;
    info.faces = mesh.faceCount;
    info.faceMeshes = out.faceMeshes;
    info.otherMeshes = out.otherMeshes;
    info.targets = static_cast<int>(av.targets.size());
    return FileStatus::success();
}

// Fills the slots' target lists from the map and reports what it could not find.
void apply_map(const TargetMap& map, const std::map<std::string, Shape>& shapes, Avatar& av, AvatarLoadInfo& info) {
    std::set<std::string> missing;
    std::set<int> mouth;
    for (const TargetMapLine& line : map.lines) {
        // Adds up weights per target, since terms of one line may bind the same one: a shape
        // holding target 3 at 0.8 with term weight 1, plus another holding it at 1 with term
        // weight 0.5, gives 0.8 + 0.5 = 1.3.
        std::map<int, float> sum;
        bool any = false;
        for (const TargetTerm& term : line.terms) {
            const auto it = shapes.find(target_key(term.target));
            if (it == shapes.end()) {
                // The set makes a name used in several lines appear once in the report, in the
                // order first met.
                if (missing.insert(term.target).second) info.missingTargets.push_back(term.target);
                continue;
            }
            any = true;
            for (const auto& [t, w] : it->second.binds) sum[t] += w * term.weight;
        }
        auto& list = av.slotTargets[static_cast<size_t>(line.slot)];
        // Cleared first, so when a map has two lines for one slot the later one replaces the
        // earlier.
        list.clear();
        // The map yields ascending target numbers, which fixes the order avatar_mapped_shape sums
        // in. Weights that cancel to exactly 0 are dropped.
        for (const auto& [t, w] : sum)
            if (w != 0.0f) list.push_back({t, w});
        // One found term is enough for the slot to count as filled; the missing ones are reported
        // by name. A line whose terms were all missing is listed as a pose that stays neutral.
        if (any && line.slot >= 1 && line.slot <= kPoseCount) ++info.slotsFilled;
        if (!any && !line.terms.empty()) info.neutralPoses.push_back(slot_label(line.slot));
        // Gathers the targets used by the slots from kFirstPhonemePose on. The set leaves them
        // sorted and without duplicates.
        if (line.slot >= kFirstPhonemePose && line.slot <= kPoseCount)
            for (const auto& [t, w] : list) mouth.insert(t);
    }
    av.mouthTargets.assign(mouth.begin(), mouth.end());
    av.silenceName = map.silence;
    av.silenceTarget = -1;
    if (!map.silence.empty()) {
        // Silence becomes a target just when its shape binds exactly one; otherwise silenceTarget
        // stays -1 and the map's own name is kept. On success the name is replaced by the file's
        // spelling.
        if (const auto it = shapes.find(target_key(map.silence)); it != shapes.end() && it->second.binds.size() == 1) {
            av.silenceTarget = it->second.binds[0].first;
            av.silenceName = av.targets[static_cast<size_t>(av.silenceTarget)].name;
        }
    }
    av.mapName = map.name;
}

}  // namespace

// The shape of slot k as the map makes it: the neutral plus weight x offset of each of
// its targets, summed in the slot's target order. The writer computes it the same way
// to tell which poses were sculpted since.
void avatar_mapped_shape(const Avatar& av, const Vec3* neutral, int k, Vec3* out) {
    // `out` must have room for av.vertexCount vertices. A slot without targets ends as a plain
    // copy of the neutral.
    std::copy_n(neutral, av.vertexCount, out);
    for (const auto& [t, w] : av.slotTargets[static_cast<size_t>(k)])
        for (const auto& [v, d] : av.offsets[static_cast<size_t>(t)]) {
            Vec3& p = out[v];
            // A weight of 0.5 on an offset of 0.02 moves the coordinate by 0.01. Float sums depend
            // on their order, so another target order could give slightly different vertices and
            // make an untouched pose look sculpted.
            p.x += w * d.x;
            p.y += w * d.y;
            p.z += w * d.z;
        }
}

bool is_avatar_path(const std::string& path) {
    for (const char* ext : {".glb", ".gltf", ".vrm"}) {
        const size_t n = std::strlen(ext);
        // The path must be longer than the extension, so a file named just ".glb" does not count.
        if (path.size() > n && strcasecmp(path.c_str() + path.size() - n, ext) == 0) return true;
    }
    return false;
}

bool avatar_is_current() {
    // An empty path means that no avatar was read. The names are compared as plain strings, so
    // another spelling of the same file does not match, and the vertex count catches a model
    // changed under the same name.
    return !g_avatar.path.empty() && g_avatar.path == g_scene.modelName && g_mesh.vertexCount == g_avatar.vertexCount;
}

AvatarLoadInfo load_avatar(const char* path, const std::string& targetMapPath) {
    AvatarLoadInfo info;
    // Held by shared_ptr, so the document can pass to the avatar at the end without being copied,
    // and is freed here on an early return.
    auto file = std::make_shared<AvatarFile>();
    if (FileStatus s = read_document(path, file.get()); !s) {
        info.status = s;
        return info;
    }
    Built built;
    if (FileStatus s = build(path, *file, built, info); !s) {
        // build may have added notes before it failed; the reset leaves a failed load with its
        // status alone.
        info = AvatarLoadInfo{};
        info.status = s;
        return info;
    }
    Avatar& av = built.avatar;
    std::map<std::pair<int, int>, int> targetOf;
    // Built again from the target list, because the map build used was local to it.
    for (size_t t = 0; t < av.targets.size(); ++t) targetOf[{av.targets[t].mesh, av.targets[t].index}] = static_cast<int>(t);
    const std::map<std::string, Shape> shapes = named_shapes(file->model, av, targetOf, &info.notes);

    TargetMap map;
    // A map named by the caller is taken without scoring, and a failure to read it ends the load
    // instead of falling back to a shipped one.
    if (!targetMapPath.empty()) {
        if (FileStatus s = read_target_map(targetMapPath, &map); !s) {
            info = AvatarLoadInfo{};
            info.status = s;
            return info;
        }
    } else {
        std::vector<std::string> problems;
        std::vector<TargetMap> maps = shipped_target_maps(&problems);
        if (maps.empty()) {
            info = AvatarLoadInfo{};
            info.status = FileStatus::failure("cannot find the target maps (target_maps/ beside the program or in its data folder)" +
                                              (problems.empty() ? std::string() : ": " + problems.front()) +
                                              "; name a map with --target-map");
            return info;
        }
        // Starting at -1 lets the first map be taken even with a score of 0, so `map` gets set
        // whenever there is a candidate. The strict comparison gives a tie to the earlier map:
        // scores 12, 15, 15 choose the second.
        int best = -1;
        for (TargetMap& candidate : maps) {
            const int score = map_score(candidate, shapes);
            if (score > best) best = score, map = candidate;
        }
        // A score of 0 is a note, not a failure: the model still loads and the map can be changed.
        // The list has a front entry because build refuses a file without morph targets.
        if (best == 0)
            info.notes.push_back("no shipped target map names any of its targets (" + av.targets.front().name +
                                 ", ...): every pose stays the neutral; name a map with --target-map");
    }
    apply_map(map, shapes, av, info);
    info.mapName = map.name;
    info.mapPath = map.path;

    // The poses: the neutral in every slot, the mapped ones moved by their targets.
    StagedModel& st = built.staged;
    const Vec3* neutral = st.mesh.neutral.data();
    // Every slot is written, mapped or not, so none is left with unset vertices. This needs the
    // slot lists from apply_map above.
    for (int k = 0; k < kPoseSlots; ++k) avatar_mapped_shape(av, neutral, k, st.poses.slot(k));
    // The working shape starts as the neutral.
    std::copy_n(neutral, av.vertexCount, st.poses.working());
    st.newCount = true;
    // From here the current model is replaced, so the steps that can report a failure lie before
    // this line. `neutral` points into `st` and is not used after it.
    commit_model(st);

    // Kept exactly as passed in, because avatar_is_current compares it with the scene's model name
    // character by character.
    av.path = path;
    av.file = std::move(file);
    // `av` refers to the local `built`, so its contents are moved, not copied, and it must not be
    // read afterwards.
    g_avatar = std::move(av);
    return info;
}
