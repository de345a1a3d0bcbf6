// The 3D view (render/viewport.h). Each pass is one immediate-mode batch (triangles for
// the shaded pass, lines for the wireframe), with per-face colours and per-corner normals
// inside it, so the software renderer gets a few large draws instead of one per face.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "mesh/mesh.h"
#include "render/draw.h"
#include "render/picture_mesh.h"
#include "render/viewport.h"

namespace {


void transform_working_shape() {
    int n = g_mesh.vertexCount;
    std::vector<Vec3>& out = g_view_scratch.transformed;
    out.resize(static_cast<size_t>(n));
    const Vec3* p = g_poses.slot(kWorkingSlot);
    float s = g_view.scale;
    Vec3 o = g_view.offset;
    for (int v = 0; v < n; ++v)
        out[v] = Vec3{(p[v].x + o.x) * s, (p[v].y + o.y) * s, (p[v].z + o.z) * s};
}

void load_camera() {
    use_modelview(0);
    glLoadIdentity();
    rotate_axis(g_view.rotX, 'x');
    rotate_axis(g_view.rotY, 'y');
    rotate_axis(g_view.rotZ, 'z');
}

int group_state_of_face(int f) {
    int g = g_mesh.faceGroup[f];
    return g >= 0 && g < kMaxGroups ? g_mesh.groupState[g] : 0;
}

int clamp_byte(float v) {
    int i = static_cast<int>(v);
    return i < 0 ? 0 : (i > 255 ? 255 : i);
}


// Fans a convex face into triangles of the batch; every corner gets its drawn flag.
void emit_face_triangles(int f, bool withNormals, bool markDrawn) {
    const int* c = g_mesh.corners.data() + g_mesh.faceStart[f];
    int n = g_mesh.faceEnd[f] - g_mesh.faceStart[f];
    if (markDrawn)
        for (int i = 0; i < n; ++i) g_mesh.drawn[c[i]] = 1;
    for (int i = 1; i + 1 < n; ++i) {
        const int tri[3] = {c[0], c[i], c[i + 1]};
        for (int v : tri) {
            if (withNormals) glNormal3fv(&g_mesh.normals[v].x);
            glVertex3fv(&g_view_scratch.transformed[v].x);
        }
    }
}

void shaded_pass(bool playing) {
    lighting_on();
    // During playback the normals of the previous draw are reused: the shape moves
    // little from frame to frame and the recomputation costs a whole pass.
    if (!playing) compute_vertex_normals();
    set_depth_test(1);
    clear_depth_buffer();
    set_color(kShadedFace);
    glEnable(GL_CULL_FACE);
    transform_working_shape();
    Colour colour = kShadedFace;
    Colour sent = colour;   // the current GL colour, set by set_color above
    glBegin(GL_TRIANGLES);
    for (int f = 0; f < g_mesh.faceCount; ++f) {
        int state = group_state_of_face(f);
        if (state >= GroupHidden) continue;
        if (state == GroupLocked) {
            colour = kLockedGroup;
        } else if (!playing) {
            colour = kShadedFace;
            int first = g_mesh.faceEnd[f] > g_mesh.faceStart[f] ? g_mesh.corners[g_mesh.faceStart[f]] : -1;
            float w = first >= 0 ? g_mesh.selectWeight[first] : 0.0f;
            if (w != 0.0f)
                colour = {clamp_byte(kSelected.r * w + 255 - 255 * w), clamp_byte(kSelected.g * w + 255 - 255 * w),
                          clamp_byte(kSelected.b * w + 255 - 255 * w)};
        }
        // While playing a normal face keeps the colour of the face before it. The colour
        // is set only when it changes: most faces of a head share one.
        if (colour != sent) {
            glColor3ub(static_cast<GLubyte>(colour.r), static_cast<GLubyte>(colour.g), static_cast<GLubyte>(colour.b));
            sent = colour;
        }
        emit_face_triangles(f, true, true);
    }
    glEnd();
    set_color(colour);
}

int edge_step(bool busy) {
    int visible = g_mesh.visibleEdgeCount;
    if (!busy || visible <= kThinningEdges || g_view.fullDetail) return 1;
    int step = visible / kThinningEdges;
    return step < 1 ? 1 : step;
}

void wire_pass(bool busy) {
    set_color(kWire);
    transform_working_shape();
    int step = edge_step(busy);
    Colour colour = kWire;
    Colour sent = colour;
    glBegin(GL_LINES);
    for (int e = 0; e < g_mesh.edgeCount; e += step) {
        int groupState = group_state_of_face(g_mesh.edgeFace[e]);
        if (groupState >= GroupHidden) continue;
        int a = g_mesh.edgeA[e], b = g_mesh.edgeB[e];
        g_mesh.drawn[a] = 1;
        g_mesh.drawn[b] = 1;
        colour = g_mesh.selectWeight[a] != 0.0f ? kSelected : kWire;
        if (groupState == GroupLocked) colour = kLockedGroup;
        if (colour != sent) {
            glColor3ub(static_cast<GLubyte>(colour.r), static_cast<GLubyte>(colour.g), static_cast<GLubyte>(colour.b));
            sent = colour;
        }
        const Vec3& pa = g_view_scratch.transformed[a];
        const Vec3& pb = g_view_scratch.transformed[b];
        glVertex3f(pa.x, pa.y, pa.z);
        glVertex3f(pb.x, pb.y, pb.z);
    }
    glEnd();
    set_color(colour);
}

void set_view_box(const ViewBox& box) {
    set_region_px(virtual_to_pixel_x(box.left), virtual_to_pixel_x(box.right), virtual_to_pixel_y(box.bottom),
                  virtual_to_pixel_y(box.top));
    set_ortho(-1, 1, -1, 1, -2, 2);
}

}  // namespace

// [SECTION] context, window size, lights and set-up

void init_render_context() {
    glFrontFace(GL_CCW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    init_lights();
}

void resize_render(int clientWidth, int clientHeight) {
    // A minimised window reports 0 x 0; the virtual screen mapping divides by both.
    if (clientHeight <= 0) clientHeight = 1;
    if (clientWidth <= 0) clientWidth = 1;
    g_screen.width = clientWidth;
    g_screen.height = clientHeight;
    glViewport(0, 0, clientWidth, clientHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, static_cast<double>(clientWidth) / clientHeight, 1.0, 500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -400);
}

void init_lights() {
    const GLfloat diffuse0[] = {0.7f, 0.7f, 0.7f, 0.77f};
    const GLfloat specular0[] = {0.4f, 0.4f, 0.4f, 0.47f};
    const GLfloat position0[] = {225, 125, 525, 0};
    const GLfloat diffuse1[] = {0.1f, 0.1f, 0.18f, 0.1f};
    const GLfloat specular1[] = {0.1f, 0.1f, 0.1f, 0.1f};
    const GLfloat position1[] = {-550, 5, -105, 0};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular0);
    glLightfv(GL_LIGHT0, GL_POSITION, position0);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse1);
    glLightfv(GL_LIGHT1, GL_SPECULAR, specular1);
    glLightfv(GL_LIGHT1, GL_POSITION, position1);

    const GLfloat ambient[] = {0.1f, 0.1f, 0.1f, 0};
    const GLfloat diffuse[] = {0.55f, 0.55f, 0.55f, 0};
    const GLfloat specular[] = {0.1f, 0.1f, 0.1f, 0};
    glNewList(2, GL_COMPILE);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 0);
    glEndList();
}

void init_view() {
    glCullFace(GL_BACK);
    reset_2d();
    g_view.circlePending = 1;
}

void lighting_on() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_COLOR_MATERIAL);
    glCallList(2);
}

void set_main_view() {
    set_view_box(kMainViewBox);
    g_view.circlePending = 1;
}

void set_preview_view() {
    set_view_box(kPreviewViewBox);
}

// [SECTION] the draws

// A one-unit outline of the pad square and a cross at the pad position. The square runs
// a little past the view's bottom and right edges (into the phoneme strip and the pose
// panel, which the view's draws do not clear), so its outline is drawn where it meets
// the view.
static void draw_pad_guide(float padX, float padY) {
    const ViewBox& v = kMainViewBox;
    // The scissor stops about two pixels short of the view's top and right edges.
    const ViewBox p{std::max(kPadSquare.left, v.left + 2), std::min(kPadSquare.right, v.right - 8),
                    std::max(kPadSquare.bottom, v.bottom + 2), std::min(kPadSquare.top, v.top - 8)};
    set_scissor(kMainViewBox.left, kMainViewBox.right, kMainViewBox.bottom, kMainViewBox.top);
    set_color(kPadGuide);
    move_to(p.left, p.bottom);
    line_to(p.right, p.bottom);
    line_to(p.right, p.top);
    line_to(p.left, p.top);
    line_to(p.left, p.bottom);
    const ViewBox& q = kPadSquare;
    const int x = q.left + static_cast<int>((std::clamp(padX, -1.0f, 1.0f) + 1.0f) * 0.5f * static_cast<float>(q.right - q.left));
    const int y = q.bottom + static_cast<int>((std::clamp(padY, -1.0f, 1.0f) + 1.0f) * 0.5f * static_cast<float>(q.top - q.bottom));
    constexpr int kArm = 12;
    move_to(x - kArm, y);
    line_to(x + kArm, y);
    move_to(x, y - kArm);
    line_to(x, y + kArm);
    reset_2d();
}

void draw_main_view(const MainViewMode& mode) {
    select_back_buffer();
    set_color(kViewBackground);
    clear_color_buffer();
    int n = g_mesh.vertexCount;
    for (int v = 0; v < n; ++v) g_mesh.drawn[v] = 0;
    load_camera();

    if (mode.busy && g_view.preferSolid == 1) g_view.solid = 1;
    if (!mode.selecting && g_view.solid == 1 && n > 0) shaded_pass(mode.playing);
    if (n > 0 && (g_view.solid == 0 || mode.selecting)) wire_pass(mode.busy);

    read_modelview(g_view.viewMatrix);
    invert_matrix(g_view.viewMatrix, g_view.inverseViewMatrix);
    reset_2d();

    if (mode.showCircle && g_view.circlePending == 1) {
        set_scissor(kMainViewBox.left, kMainViewBox.right, kMainViewBox.bottom, kMainViewBox.top);
        set_color(kSelectionCircle);
        draw_circle(static_cast<int>(g_view.circleCentre.x), static_cast<int>(g_view.circleCentre.y),
                    static_cast<int>(g_view.circleRadius));
        reset_2d();
        g_view.circlePending = 0;
    }
    if (mode.showPad) draw_pad_guide(mode.padX, mode.padY);
    if (mode.swap) swap_frame();
}

void draw_model_plain() {
    set_color(kViewBackground);
    clear_color_buffer();
    load_camera();
    g_view.solid = 1;
    if (g_mesh.vertexCount == 0) {
        reset_2d();
        return;
    }
    lighting_on();
    compute_vertex_normals();
    set_depth_test(1);
    clear_depth_buffer();
    set_color(kPlainFace);
    transform_working_shape();
    glBegin(GL_TRIANGLES);
    for (int f = 0; f < g_mesh.faceCount; ++f)
        if (group_state_of_face(f) < GroupHidden) emit_face_triangles(f, true, false);
    glEnd();
    reset_2d();
}

bool draw_picture_plain(const Vec3* shape) {
    PictureMesh& pm = g_picture_mesh;
    if (!pm.reduced || !shape) return false;
    set_color(kViewBackground);
    clear_color_buffer();
    load_camera();
    g_view.solid = 1;
    const size_t n = pm.keep.size();
    pm.positions.resize(n);
    pm.normals.assign(n, Vec3{});
    const float s = g_view.scale;
    const Vec3 o = g_view.offset;
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = shape[pm.keep[i]];
        pm.positions[i] = Vec3{(p.x + o.x) * s, (p.y + o.y) * s, (p.z + o.z) * s};
    }
    // Area-weighted normals over the copy's triangles, as compute_vertex_normals weighs
    // the model's faces (hidden ones included).
    const size_t triangles = pm.triangles.size() / 3;
    for (size_t t = 0; t < triangles; ++t) {
        const int32_t* c = &pm.triangles[3 * t];
        const Vec3 &p0 = shape[pm.keep[c[0]]], &p1 = shape[pm.keep[c[1]]], &p2 = shape[pm.keep[c[2]]];
        const float ax = p2.x - p1.x, ay = p2.y - p1.y, az = p2.z - p1.z;
        const float bx = p0.x - p1.x, by = p0.y - p1.y, bz = p0.z - p1.z;
        const Vec3 cross{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
        for (int k = 0; k < 3; ++k) {
            Vec3& nv = pm.normals[static_cast<size_t>(c[k])];
            nv = Vec3{nv.x + cross.x, nv.y + cross.y, nv.z + cross.z};
        }
    }
    for (Vec3& nv : pm.normals) {
        const float len = std::sqrt(nv.x * nv.x + nv.y * nv.y + nv.z * nv.z);
        if (len > 0.0f) nv = Vec3{nv.x / len, nv.y / len, nv.z / len};
    }
    lighting_on();
    set_depth_test(1);
    clear_depth_buffer();
    set_color(kPlainFace);
    glBegin(GL_TRIANGLES);
    for (size_t t = 0; t < triangles; ++t) {
        const int g = pm.triangleGroup[t];
        if (g >= 0 && g < kMaxGroups && g_mesh.groupState[static_cast<size_t>(g)] >= GroupHidden) continue;
        for (int k = 0; k < 3; ++k) {
            const size_t v = static_cast<size_t>(pm.triangles[3 * t + static_cast<size_t>(k)]);
            glNormal3fv(&pm.normals[v].x);
            glVertex3fv(&pm.positions[v].x);
        }
    }
    glEnd();
    reset_2d();
    return true;
}

// [SECTION] fitting and rotation

void fit_view(bool selectedOnly) {
    Vec3 lo{10000, 10000, 10000}, hi{-10000, -10000, -10000};
    int n = g_mesh.vertexCount;
    const Vec3* p = g_poses.slot(kWorkingSlot);
    int found = 0;
    for (int v = 0; v < n; ++v) {
        bool qualifies;
        if (selectedOnly) {
            qualifies = g_mesh.selectWeight[v] != 0.0f;
        } else {
            int g = g_mesh.vertexGroup[v];
            qualifies = !(g >= 0 && g < kMaxGroups && g_mesh.groupState[g] >= GroupHidden);
        }
        if (!qualifies) continue;
        ++found;
        lo = Vec3{std::fmin(lo.x, p[v].x), std::fmin(lo.y, p[v].y), std::fmin(lo.z, p[v].z)};
        hi = Vec3{std::fmax(hi.x, p[v].x), std::fmax(hi.y, p[v].y), std::fmax(hi.z, p[v].z)};
    }
    // Nothing to fit (no selection, everything hidden, no model): a scale of 2 / 0 would
    // lose the model for good, so the view stays as it was.
    if (found == 0) return;
    float extent = std::fmax(std::fmax(hi.x - lo.x, hi.y - lo.y), std::fmax(hi.z - lo.z, 0.0f));
    if (extent > 0) g_view.scale = 2.0f / extent * 0.9f;
    g_view.offset = Vec3{-(lo.x + hi.x) / 2, -(lo.y + hi.y) / 2, -(lo.z + hi.z) / 2};
    g_view.minCorner = lo;
}

void rotate_view_begin(int mouseX, int mouseY) {
    g_view.solid = 0;
    set_main_view();
    g_view.pressX = static_cast<float>(mouseX);
    g_view.pressY = static_cast<float>(mouseY);
    g_view.startRotX = std::trunc(g_view.rotX);
    g_view.startRotY = std::trunc(g_view.rotY);
}

void rotate_view_drag(int mouseX, int mouseY) {
    g_view.rotY = g_view.startRotY + 0.4f * (static_cast<float>(mouseX) - g_view.pressX);
    g_view.rotX = g_view.startRotX - 0.4f * (static_cast<float>(mouseY) - g_view.pressY);
    set_main_view();
}

// [SECTION] matrices

Vec3 transform_point(const float m[16], Vec3 p) {
    return Vec3{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

namespace {

// Determinant of the 3 x 3 minor of m (column-major 4 x 4) without row r and column c.
double minor3(const float m[16], int r, int c) {
    double a[3][3];
    int ri = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == r) continue;
        int ci = 0;
        for (int j = 0; j < 4; ++j) {
            if (j == c) continue;
            a[ri][ci++] = m[4 * j + i];   // element of row i, column j
        }
        ++ri;
    }
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

}  // namespace

void invert_matrix(const float m[16], float out[16]) {
    // Adjugate: entry (i, j) is the signed minor of the transposed position (j, i).
    float adj[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double cof = minor3(m, j, i) * (((i + j) % 2) ? -1.0 : 1.0);
            adj[4 * j + i] = static_cast<float>(cof);
        }
    // Expansion along the first row: det = sum_j m(0, j) * cofactor(0, j) = sum_j m(0,j) adj(j,0).
    double det = 0;
    for (int j = 0; j < 4; ++j) det += static_cast<double>(m[4 * j + 0]) * adj[4 * 0 + j];
    if (std::fabs(det) < 1e-8) {
        std::printf("Non-singular matrix, no inverse!\n");
        for (int k = 0; k < 16; ++k) out[k] = (k % 5 == 0) ? 1.0f : 0.0f;
        return;
    }
    for (int k = 0; k < 16; ++k) out[k] = static_cast<float>(adj[k] / det);
}
