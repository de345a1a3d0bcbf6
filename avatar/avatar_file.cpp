// Accessors, node transforms and base64 for the avatar reader and writer.
#include "avatar/avatar_file.h"

#include <cmath>
#include <cstring>

namespace {

// Turns raw glTF accessor data into plain number arrays, composes node transforms and encodes
// base64. The float and integer readers share one template: it looks up the accessor, gets the
// bounds-checked start of its view, converts component by component through a double, then lays
// sparse substitutions over the result. World matrices take a separate path, multiplying local
// matrices from the root down in column-major order. A failed read leaves its reason in `why`, and
// the size tables return 0 for a type they do not know, which read_any tests before relying on the
// size.
int component_bytes(int type) {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT: case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_INT: case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
    }
}

// Components per element. MAT2 and MAT3 fall to the default 0, so read_any refuses them: glTF pads
// their byte and short columns to four bytes, which a plain component-after-component step would
// misread.
int type_components(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
    }
}

// One component as a double; normalised integers as glTF defines them.
double component(const unsigned char* p, int type, bool normalized) {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        // Copied out with memcpy because an address inside a file buffer need not be aligned for
        // the type.
        int8_t v; std::memcpy(&v, p, 1);
        // Signed types have one more negative value than positive: -128 / 127 is about -1.008, so
        // it is held at -1, while 127 gives exactly 1.
        return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? *p / 255.0 : *p;
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t v; std::memcpy(&v, p, 2);
        return normalized ? std::max(v / 32767.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v; std::memcpy(&v, p, 2);
        return normalized ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_INT: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    default: { float v; std::memcpy(&v, p, 4); return v; }
    }
}

// Where `count` elements of `elementBytes` each, `stride` apart, start in a view, or
// null when they would reach outside its buffer.
const unsigned char* view_data(const tinygltf::Model& m, int view, size_t offset, size_t count, size_t elementBytes,
                               size_t* stride, std::string* why) {
    if (view < 0 || static_cast<size_t>(view) >= m.bufferViews.size()) {
        *why = "buffer view " + std::to_string(view) + " does not exist";
        return nullptr;
    }
    const tinygltf::BufferView& bv = m.bufferViews[static_cast<size_t>(view)];
    if (bv.buffer < 0 || static_cast<size_t>(bv.buffer) >= m.buffers.size()) {
        *why = "buffer view " + std::to_string(view) + " names no buffer";
        return nullptr;
    }
    const std::vector<unsigned char>& data = m.buffers[static_cast<size_t>(bv.buffer)].data;
    *stride = bv.byteStride ? bv.byteStride : elementBytes;
    // The last element needs its own bytes but no padding after it: 3 elements of 12 bytes, 16
    // apart, from offset 4 need 4 + 2 * 16 + 12 = 48 bytes. The test below bounds the view by its
    // buffer and the elements by the view.
    const size_t need = count == 0 ? 0 : offset + (count - 1) * *stride + elementBytes;
    if (bv.byteOffset + bv.byteLength > data.size() || need > bv.byteLength) {
        *why = "buffer view " + std::to_string(view) + " reaches past the end of its buffer";
        return nullptr;
    }
    return data.data() + bv.byteOffset + offset;
}

// Fills `out` with count x components values in element order; `convert` gets the address of one
// component, its type and the normalised flag. A failure in the sparse part comes after `out` was
// filled, so a caller must discard it when this returns false.
template <class T, class Convert>
bool read_any(const tinygltf::Model& m, int index, std::vector<T>* out, int* components, std::string* why,
              Convert convert) {
    if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) {
        *why = "accessor " + std::to_string(index) + " does not exist";
        return false;
    }
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    const int n = type_components(a.type), bytes = component_bytes(a.componentType);
    if (n == 0 || bytes == 0) {
        *why = "accessor " + std::to_string(index) + " has a type the reader does not know";
        return false;
    }
    *components = n;
    const size_t element = static_cast<size_t>(n * bytes);
    // An accessor without a view (zeros and sparse values) is bounded by nothing in the
    // file; a face of more than 2^26 elements is no face.
    constexpr size_t kMostElements = size_t{1} << 26;
    if (a.count > kMostElements) {
        *why = "accessor " + std::to_string(index) + " has " + std::to_string(a.count) + " elements, more than a face can have";
        return false;
    }
    const unsigned char* p = nullptr;
    size_t stride = 0;
    if (a.bufferView >= 0 && !(p = view_data(m, a.bufferView, a.byteOffset, a.count, element, &stride, why))) return false;
    // Zero-filled first: an accessor without a view means zeros, and the sparse step below writes
    // just the elements it names.
    out->assign(a.count * static_cast<size_t>(n), T{});
    if (p) {
        for (size_t i = 0; i < a.count; ++i)
            for (int c = 0; c < n; ++c)
                (*out)[i * n + c] = convert(p + i * stride + static_cast<size_t>(c * bytes), a.componentType, a.normalized);
    }
    // Sparse data replaces whole elements. With a count of 5 and indices {1, 4}, elements 1 and 4
    // are overwritten and 0, 2 and 3 keep their dense value or zero. This has to follow the dense
    // copy, which would otherwise undo it.
    if (a.sparse.isSparse && a.sparse.count > 0) {
        const size_t count = static_cast<size_t>(a.sparse.count);
        const int ib = component_bytes(a.sparse.indices.componentType);
        size_t istride = 0, vstride = 0;
        const unsigned char* ip = view_data(m, a.sparse.indices.bufferView, static_cast<size_t>(a.sparse.indices.byteOffset),
                                            count, static_cast<size_t>(ib), &istride, why);
        const unsigned char* vp = ip ? view_data(m, a.sparse.values.bufferView, static_cast<size_t>(a.sparse.values.byteOffset),
                                                 count, element, &vstride, why) : nullptr;
        if (!ip || !vp || ib == 0) {
            if (ib == 0) *why = "accessor " + std::to_string(index) + " has sparse indices of an unknown type";
            return false;
        }
        istride = static_cast<size_t>(ib);
        vstride = element;
        for (size_t s = 0; s < count; ++s) {
            const double at = component(ip + s * istride, a.sparse.indices.componentType, false);
            // Written as a negated test so that NaN fails too. The range is tested before the cast
            // because converting a double that size_t cannot hold is undefined.
            if (!(at >= 0.0) || at >= static_cast<double>(a.count)) {
                *why = "accessor " + std::to_string(index) + " has a sparse index past its count";
                return false;
            }
            const size_t i = static_cast<size_t>(at);
            for (int c = 0; c < n; ++c)
                (*out)[i * n + c] = convert(vp + s * vstride + static_cast<size_t>(c * bytes), a.componentType, a.normalized);
        }
    }
    return true;
}

using Mat4 = std::array<double, 16>;

// Element (row, column) sits at column * 4 + row. The product a * b applies b first, so a parent's
// world matrix goes on the left.
Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

// A node's own matrix wins when it has 16 values; otherwise translation, rotation and scale
// combine as T * R * S, with identity values for those that are absent.
Mat4 local_matrix(const tinygltf::Node& n) {
    Mat4 m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (n.matrix.size() == 16) {
        for (int i = 0; i < 16; ++i) m[i] = n.matrix[i];
        return m;
    }
    const double tx = n.translation.size() == 3 ? n.translation[0] : 0.0;
    const double ty = n.translation.size() == 3 ? n.translation[1] : 0.0;
    const double tz = n.translation.size() == 3 ? n.translation[2] : 0.0;
    double qx = 0, qy = 0, qz = 0, qw = 1;
    if (n.rotation.size() == 4) qx = n.rotation[0], qy = n.rotation[1], qz = n.rotation[2], qw = n.rotation[3];
    const double sx = n.scale.size() == 3 ? n.scale[0] : 1.0;
    const double sy = n.scale.size() == 3 ? n.scale[1] : 1.0;
    const double sz = n.scale.size() == 3 ? n.scale[2] : 1.0;
    // The rotation by columns: r[0..2] is where the x axis goes. A quarter turn about z (qz = qw =
    // 0.7071) gives r[0] = 0 and r[1] = 1, so x turns to y. The formula expects a unit quaternion.
    const double r[9] = {1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qz * qw), 2 * (qx * qz - qy * qw),
                         2 * (qx * qy - qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qx * qw),
                         2 * (qx * qz + qy * qw), 2 * (qy * qz - qx * qw), 1 - 2 * (qx * qx + qy * qy)};
    // Columns: rotation columns scaled, then the translation.
    for (int row = 0; row < 3; ++row) {
        m[0 * 4 + row] = r[0 * 3 + row] * sx;
        m[1 * 4 + row] = r[1 * 3 + row] * sy;
        m[2 * 4 + row] = r[2 * 3 + row] * sz;
    }
    m[12] = tx, m[13] = ty, m[14] = tz;
    return m;
}

}  // namespace

bool read_accessor(const tinygltf::Model& m, int accessor, std::vector<float>* out, int* components, std::string* why) {
    return read_any<float>(m, accessor, out, components, why,
                           [](const unsigned char* p, int type, bool norm) { return static_cast<float>(component(p, type, norm)); });
}

bool read_accessor_ints(const tinygltf::Model& m, int accessor, std::vector<uint32_t>* out, int* components,
                        std::string* why) {
    // The normalised flag is ignored, since an index must keep its raw number. Negative values and
    // those of 2^32 or more become 0, as the cast is undefined for them; a fraction is cut, 2.9 to
    // 2.
    return read_any<uint32_t>(m, accessor, out, components, why, [](const unsigned char* p, int type, bool) {
        const double v = component(p, type, false);
        return v >= 0.0 && v < 4294967296.0 ? static_cast<uint32_t>(v) : 0u;
    });
}

std::vector<Mat4> node_world_matrices(const tinygltf::Model& m) {
    const size_t n = m.nodes.size();
    std::vector<int> parent(n, -1);
    // glTF lists children, so parents are derived here. A node claimed twice keeps the first
    // parent found, and child numbers outside the node list are skipped.
    for (size_t i = 0; i < n; ++i)
        for (int c : m.nodes[i].children)
            if (c >= 0 && static_cast<size_t>(c) < n && parent[static_cast<size_t>(c)] < 0) parent[static_cast<size_t>(c)] = static_cast<int>(i);
    std::vector<Mat4> world(n);
    std::vector<int> done(n, 0);
    for (size_t i = 0; i < n; ++i) {
        // Walk up to the first node done (a cycle in a broken file ends the walk).
        std::vector<size_t> chain;
        for (int at = static_cast<int>(i); at >= 0 && !done[static_cast<size_t>(at)] && chain.size() <= n; at = parent[static_cast<size_t>(at)])
            chain.push_back(static_cast<size_t>(at));
        // The chain runs from child to ancestor, so going backwards finishes a parent before its
        // child. If node 0 hangs under node 5, the chain is {0, 5} and 5 is computed first,
        // whatever order the file lists them in.
        for (size_t k = chain.size(); k-- > 0;) {
            const size_t at = chain[k];
            const int p = parent[at];
            const Mat4 local = local_matrix(m.nodes[at]);
            world[at] = p >= 0 && done[static_cast<size_t>(p)] ? multiply(world[static_cast<size_t>(p)], local) : local;
            done[at] = 1;
        }
    }
    return world;
}

// Three bytes become four digits, with "=" for missing input at the end: "Man" gives "TWFu" and
// "M" alone gives "TQ==".
std::string base64_of(const unsigned char* data, size_t size) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounded up to whole groups of four: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const uint32_t b = uint32_t{data[i]} << 16 | (i + 1 < size ? uint32_t{data[i + 1]} << 8 : 0u) |
                           (i + 2 < size ? uint32_t{data[i + 2]} : 0u);
        out += kDigits[b >> 18 & 63];
        out += kDigits[b >> 12 & 63];
        out += i + 1 < size ? kDigits[b >> 6 & 63] : '=';
        out += i + 2 < size ? kDigits[b & 63] : '=';
    }
    return out;
}
