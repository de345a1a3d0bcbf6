// parlimo-sample-render: an offscreen software renderer for looking at the sample head.
// Reads an OBJ file on its own (not through the core), exchanges y and z like the
// editor's readers, and draws it as the editor's viewport sees it after a model reset
// (orthographic, turned 180 degrees about y, counter-clockwise faces in front, back
// faces culled), with a colour per material. Writes a binary PPM and, when asked, the
// head's coverage as a PGM (for pictures with a clear background). Standard library only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct V { double x = 0, y = 0, z = 0; };
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector comes back unchanged instead of being divided by zero; the normal of a vertex that
// no face uses stays zero this way.
V unit(V a) { double l = std::sqrt(dot(a, a)); return l > 0 ? a * (1 / l) : a; }

// faces and faceGroup run in parallel. Corners are zero-based indices into p, and a group is an
// index into groups, or -1 for a face that comes before any usemtl line.
struct Model {
    std::vector<V> p;
    std::vector<std::vector<int>> faces;
    std::vector<int> faceGroup;
    std::vector<std::string> groups;
};

// Returns false only when the file cannot be opened. Lines with other keywords are skipped, and
// the data is appended to m, so the caller passes an empty model.
bool read_obj(const char* path, Model& m) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int group = -1;
    std::map<std::string, int> index;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "v") {
            double a, b, c;
            s >> a >> b >> c;
            // The line "v 1 2 3" is stored as (1, 3, 2). Exchanging two axes mirrors the shape, so
            // a given corner order turns the opposite way here than in the file's own axes.
            m.p.push_back({a, c, b});  // file x, z, y -> internal x, y, z
        } else if (key == "usemtl") {
            std::string name;
            s >> name;
            // A name gets the next index at its first use and the same index later, so a material
            // that is taken up again further down joins its earlier faces.
            auto it = index.find(name);
            if (it == index.end()) {
                it = index.emplace(name, (int)m.groups.size()).first;
                m.groups.push_back(name);
            }
            group = it->second;
        } else if (key == "f") {
            // atoi stops at the first slash, so "7/2/5" yields 7 and is stored as 6; texture and
            // normal indices are dropped.
            std::vector<int> f;
            std::string w;
            while (s >> w) f.push_back(std::atoi(w.c_str()) - 1);
            m.faces.push_back(f);
            m.faceGroup.push_back(group);
        }
    }
    return true;
}

struct Colour { double r, g, b; };
Colour group_colour(const std::string& g) {
    if (g == "skin") return {0.87, 0.66, 0.55};
    if (g == "scalp") return {0.30, 0.20, 0.14};
    if (g == "brows") return {0.26, 0.17, 0.12};
    if (g == "lips") return {0.78, 0.42, 0.42};
    if (g == "mouth") return {0.42, 0.12, 0.13};
    if (g == "teeth") return {0.95, 0.93, 0.86};
    if (g == "tongue") return {0.80, 0.38, 0.40};
    if (g == "eyes") return {0.95, 0.95, 0.94};
    return {0.7, 0.7, 0.7};
}

// ss is the number of samples per output pixel in each direction. With the defaults the picture is
// drawn at 1024 by 1024 and every output pixel averages four samples.
struct Options {
    int w = 512, h = 512, ss = 2;
    double yaw = 0, pitch = 0;      // degrees, added to the reset view
    bool haveFrame = false;
    double cx = 0, cy = 0, half = 1;  // view centre (screen units after rotation) and half size
    bool clip = false;
    double clipX = 0;               // drop faces with a corner at internal x > clipX (cut view)
    const char* out = "out.ppm";
    const char* mask = nullptr;     // coverage picture: 255 where the head is, 0 around it
    const char* model = nullptr;
};

}  // namespace

// An argument that matches no option is taken as the model path, and the last one wins. The model
// is turned into view space, filled triangle by triangle against a depth buffer at the enlarged
// size, then averaged down to the output size.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances i past the value it returns. When the arguments run out it gives "0", so atoi
        // and atof still receive a valid string.
        auto next = [&]() { return i + 1 < argc ? argv[++i] : (char*)"0"; };
        if (a == "--size") { o.w = std::atoi(next()); o.h = std::atoi(next()); }
        else if (a == "--yaw") o.yaw = std::atof(next());
        else if (a == "--pitch") o.pitch = std::atof(next());
        else if (a == "--frame") { o.haveFrame = true; o.cx = std::atof(next()); o.cy = std::atof(next()); o.half = std::atof(next()); }
        else if (a == "--clip-x") { o.clip = true; o.clipX = std::atof(next()); }
        else if (a == "--out") o.out = next();
        else if (a == "--mask") o.mask = next();
        else if (a == "--help" || a == "-h") {
            std::puts("usage: parlimo-sample-render [--size W H] [--yaw DEG] [--pitch DEG] [--frame CX CY HALF]\n"
                      "                             [--clip-x X] [--mask FILE.pgm] --out FILE.ppm MODEL.obj");
            return 0;
        } else o.model = argv[i];
    }
    Model m;
    if (!o.model || !read_obj(o.model, m)) {
        std::fprintf(stderr, "parlimo-sample-render: cannot read %s\n", o.model ? o.model : "(no model)");
        return 1;
    }
    const int W = o.w * o.ss, H = o.h * o.ss;
    // View: the editor's reset rotation (180 about y) plus yaw, then pitch about x.
    const double pi = 3.14159265358979323846;
    // With no yaw or pitch the view maps (x, y, z) to (-x, y, -z). A face looking along -z then
    // looks along +z, toward the viewer, which is why larger z counts as nearer below.
    double ry = (180.0 + o.yaw) * pi / 180.0, rx = o.pitch * pi / 180.0;
    // A pure rotation about the origin, so the same function serves for points and for normals.
    auto view = [&](V p) {
        V q = {p.x * std::cos(ry) + p.z * std::sin(ry), p.y, -p.x * std::sin(ry) + p.z * std::cos(ry)};
        return V{q.x, q.y * std::cos(rx) - q.z * std::sin(rx), q.y * std::sin(rx) + q.z * std::cos(rx)};
    };
    std::vector<V> vp(m.p.size());
    V lo = {1e9, 1e9, 1e9}, hi = {-1e9, -1e9, -1e9};
    for (size_t i = 0; i < m.p.size(); ++i) {
        vp[i] = view(m.p[i]);
        lo = {std::min(lo.x, vp[i].x), std::min(lo.y, vp[i].y), 0};
        hi = {std::max(hi.x, vp[i].x), std::max(hi.y, vp[i].y), 0};
    }
    // The factor 0.55 instead of 0.5 leaves a margin: a head 2 units high gets half = 1.1 and
    // fills about 91% of the frame.
    if (!o.haveFrame) {
        o.cx = 0.5 * (lo.x + hi.x);
        o.cy = 0.5 * (lo.y + hi.y);
        o.half = 0.55 * std::max(hi.x - lo.x, hi.y - lo.y);
    }
    // Samples per model unit. The shorter side sets it, so the requested half size fits in both
    // directions.
    double scale = 0.5 * std::min(W, H) / o.half;
    // y still points up here; the flip to top-first rows waits until a sample is stored, so
    // counter-clockwise faces keep a positive area.
    auto screen = [&](V q) { return V{(q.x - o.cx) * scale + 0.5 * W, (q.y - o.cy) * scale + 0.5 * H, q.z}; };

    // Smooth normals per vertex (internal frame), area weighted.
    std::vector<V> nrm(m.p.size());
    for (const auto& f : m.faces)
        for (size_t k = 1; k + 1 < f.size(); ++k) {
            // The cross product is left at its full length, twice the triangle's area, and that
            // length is what gives larger triangles more weight in the sum.
            V n = cross(m.p[f[k]] - m.p[f[0]], m.p[f[k + 1]] - m.p[f[0]]);
            for (int c : {f[0], f[k], f[k + 1]}) nrm[c] = nrm[c] + n;
        }
    for (auto& n : nrm) n = unit(n);

    // Eyeballs: centre per eye for the iris and pupil colours.
    V eyeC[2];
    int eyeN[2] = {0, 0};
    int eyesGroup = -1;
    for (size_t g = 0; g < m.groups.size(); ++g)
        if (m.groups[g] == "eyes") eyesGroup = (int)g;
    // Flags make each eye vertex count once in the average, however many faces share it.
    std::vector<char> isEye(m.p.size(), 0);
    for (size_t f = 0; f < m.faces.size(); ++f)
        if (m.faceGroup[f] == eyesGroup)
            for (int c : m.faces[f]) isEye[c] = 1;
    // The sign of internal x picks the eye: index 1 for x > 0, index 0 otherwise. The shading
    // below must use the same test to find the matching centre.
    for (size_t i = 0; i < m.p.size(); ++i)
        if (isEye[i]) { int s = m.p[i].x > 0; eyeC[s] = eyeC[s] + m.p[i]; ++eyeN[s]; }
    for (int s = 0; s < 2; ++s) if (eyeN[s]) eyeC[s] = eyeC[s] * (1.0 / eyeN[s]);

    // The start value also marks a sample as never drawn; the mask pass at the end relies on it.
    std::vector<double> depth((size_t)W * H, -1e30);
    std::vector<float> img((size_t)W * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double t = (double)y / H;
            float* px = &img[((size_t)y * W + x) * 3];
            px[0] = (float)(0.36 + 0.1 * t); px[1] = (float)(0.37 + 0.1 * t); px[2] = (float)(0.40 + 0.1 * t);
        }
    V light0 = unit(view(V{0.45, 0.55, -0.75})), light1 = unit(view(V{-0.7, -0.1, -0.4}));
    // Both lights are set in view space, where +z points to the viewer, so they stay in place
    // while yaw and pitch turn the head.
    light0 = unit(V{-0.5, 0.55, 0.7});
    light1 = unit(V{0.75, -0.05, 0.45});
    for (size_t f = 0; f < m.faces.size(); ++f) {
        const auto& F = m.faces[f];
        if (F.size() < 3) continue;
        // A face is dropped whole when one corner lies beyond the limit, so the cut follows face
        // edges. The test uses x before rotation and does not depend on the view.
        if (o.clip) {
            bool cut = false;
            for (int c : F) cut |= m.p[c].x > o.clipX;
            if (cut) continue;
        }
        std::string gname = m.faceGroup[f] >= 0 ? m.groups[m.faceGroup[f]] : "";
        Colour base = group_colour(gname);
        for (size_t k = 1; k + 1 < F.size(); ++k) {
            int idx[3] = {F[0], F[k], F[k + 1]};
            V s[3];
            for (int j = 0; j < 3; ++j) s[j] = screen(vp[idx[j]]);
            // Twice the signed area, positive for counter-clockwise corners with y up: (0,0),
            // (1,0), (0,1) gives 1.
            double area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
            // In a cut view back faces are drawn as well, since the opening shows the inner side
            // of the surface.
            if (area <= 0 && !o.clip) continue;  // back face (clockwise on screen)
            bool back = area <= 0;
            // Clamping the box to the picture keeps the buffer index in range; a triangle wholly
            // outside gives an empty loop.
            int x0 = std::max(0, (int)std::floor(std::min({s[0].x, s[1].x, s[2].x})));
            int x1 = std::min(W - 1, (int)std::ceil(std::max({s[0].x, s[1].x, s[2].x})));
            int y0 = std::max(0, (int)std::floor(std::min({s[0].y, s[1].y, s[2].y})));
            int y1 = std::min(H - 1, (int)std::ceil(std::max({s[0].y, s[1].y, s[2].y})));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    double px = x + 0.5, py = y + 0.5;
                    // Each value is twice the area of the part opposite one corner, and the three
                    // add up to area. For a back face all signs turn, hence the two forms of the
                    // inside test; dividing by the negative area then makes the weights positive
                    // again.
                    double w0 = (s[1].x - px) * (s[2].y - py) - (s[2].x - px) * (s[1].y - py);
                    double w1 = (s[2].x - px) * (s[0].y - py) - (s[0].x - px) * (s[2].y - py);
                    double w2 = (s[0].x - px) * (s[1].y - py) - (s[1].x - px) * (s[0].y - py);
                    if (area > 0 ? (w0 < 0 || w1 < 0 || w2 < 0) : (w0 > 0 || w1 > 0 || w2 > 0)) continue;
                    w0 /= area; w1 /= area; w2 /= area;
                    double z = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z;
                    // Rows are stored top first, so y = 0 goes to the last row.
                    size_t at = (size_t)(H - 1 - y) * W + x;
                    if (z <= depth[at]) continue;
                    depth[at] = z;
                    V n = unit(view(nrm[idx[0]] * w0 + nrm[idx[1]] * w1 + nrm[idx[2]] * w2));
                    // Back faces are lit as if their normal pointed to the viewer; otherwise the
                    // inside of a cut head would be shaded from the wrong side.
                    if (back) n = n * -1;
                    Colour c = base;
                    if (gname == "eyes") {
                        // Taken in the internal frame, so iris and pupil stay fixed on the eyeball
                        // when the view turns.
                        V wp = m.p[idx[0]] * w0 + m.p[idx[1]] * w1 + m.p[idx[2]] * w2;
                        V e = eyeC[wp.x > 0];
                        // Angle between the direction from the eye's centre and straight ahead
                        // (-z). The clamp matters because rounding can push the dot product just
                        // past 1, where acos returns NaN.
                        double ang = std::acos(std::max(-1.0, std::min(1.0, dot(unit(wp - e), V{0, 0, -1}))));
                        // Limits are in radians: pupil up to 0.19, iris up to 0.43, a dark ring up
                        // to 0.46, then the plain eye colour. At 0.31, r is 0.5 and the iris
                        // colour is (0.25, 0.41, 0.54).
                        if (ang < 0.19) c = {0.05, 0.05, 0.06};
                        else if (ang < 0.43) { double r = (ang - 0.19) / 0.24; c = {0.20 + 0.1 * r, 0.36 + 0.1 * r, 0.50 + 0.08 * r}; }
                        else if (ang < 0.46) c = {0.15, 0.2, 0.25};
                    }
                    double d0 = std::max(0.0, dot(n, light0)), d1 = std::max(0.0, dot(n, light1));
                    // Half-way direction between the main light and the viewer, which is the same
                    // for the whole picture because the projection is orthographic.
                    V hv = unit(light0 + V{0, 0, 1});
                    double highlight = std::pow(std::max(0.0, dot(n, hv)), 40) * (gname == "eyes" || gname == "teeth" ? 0.6 : 0.12);
                    // Zero where the surface faces the viewer, rising to 0.12 where it is seen
                    // edge-on.
                    double rim = std::pow(1.0 - std::max(0.0, n.z), 3) * 0.12;
                    double amb = 0.22;
                    float* px2 = &img[at * 3];
                    // The sums may exceed 1; they are stored as they are and clamped only after
                    // the samples are averaged.
                    px2[0] = (float)(c.r * (amb + 0.75 * d0 + 0.25 * d1) + highlight + rim);
                    px2[1] = (float)(c.g * (amb + 0.75 * d0 + 0.25 * d1) + highlight + rim);
                    px2[2] = (float)(c.b * (amb + 0.75 * d0 + 0.3 * d1) + highlight + rim * 1.1);
                }
        }
    }
    // Down-sample and write.
    FILE* out = std::fopen(o.out, "wb");
    if (!out) { std::fprintf(stderr, "parlimo-sample-render: cannot write %s\n", o.out); return 1; }
    std::fprintf(out, "P6\n%d %d\n255\n", o.w, o.h);
    std::vector<unsigned char> row((size_t)o.w * 3);
    for (int y = 0; y < o.h; ++y) {
        for (int x = 0; x < o.w; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                double acc = 0;
                for (int j = 0; j < o.ss; ++j)
                    for (int i = 0; i < o.ss; ++i)
                        acc += img[(((size_t)(y * o.ss + j)) * W + (x * o.ss + i)) * 3 + ch];
                acc /= o.ss * o.ss;
                // Clamps first, then lifts the middle tones slightly: 0.5 becomes about 0.547 and
                // is written as 140 instead of 128.
                acc = std::pow(std::max(0.0, std::min(1.0, acc)), 1 / 1.15);
                row[(size_t)x * 3 + ch] = (unsigned char)std::lround(acc * 255);
            }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    std::fclose(out);
    // The mask comes after the finished colour picture, so a failure here returns 1 but leaves
    // that picture written.
    if (o.mask) {
        FILE* m2 = std::fopen(o.mask, "wb");
        if (!m2) { std::fprintf(stderr, "parlimo-sample-render: cannot write %s\n", o.mask); return 1; }
        std::fprintf(m2, "P5\n%d %d\n255\n", o.w, o.h);
        std::vector<unsigned char> cover((size_t)o.w);
        for (int y = 0; y < o.h; ++y) {
            for (int x = 0; x < o.w; ++x) {
                int hit = 0;
                for (int j = 0; j < o.ss; ++j)
                    for (int i = 0; i < o.ss; ++i)
                        hit += depth[((size_t)(y * o.ss + j)) * W + (x * o.ss + i)] > -1e30;
                // Partly covered pixels get a grey level for soft edges: 3 of 4 samples give 765 /
                // 4 = 191 in whole numbers.
                cover[(size_t)x] = (unsigned char)(hit * 255 / (o.ss * o.ss));
            }
            std::fwrite(cover.data(), 1, cover.size(), m2);
        }
        std::fclose(m2);
    }
    return 0;
}
