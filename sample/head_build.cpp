// Builds the neutral sample head: a skin grid cast onto a signed-distance head shape,
// with the mouth and eye openings cut along grid rows, a mouth bag, lid tubes, teeth,
// tongue and eyeballs, and the material groups. Depends on head_geom.h only.
//
// [SECTION] shape      signed distance of the base head and the surface displacements
// [SECTION] grid       rows, columns and the skin grid with its three slits
// [SECTION] inside     mouth bag, lid tubes, teeth, tongue, eyeballs
// [SECTION] groups     material of every face
// [SECTION] check      orientation and closedness of every shell
#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "sample/head_geom.h"

namespace sample {
namespace {

// Rays leave an axis inside the head and stop at the implicit surface, which gives one skin vertex
// per ring and column; relief is then added along the same ray. The slit rows hold two vertices
// per column, and the mouth bag and lid tubes are sewn to those loops, so each opening stays part
// of one closed shell. build_head runs the steps on one Builder, and the order matters: later
// steps read the tags, ray directions and landmarks that earlier ones stored. orient_and_check
// then works on the finished mesh alone, turning faces to agree and rejecting a shell that is
// open.
constexpr double kPi = 3.14159265358979323846;
double deg(double d) { return d * kPi / 180.0; }

// ---------------------------------------------------------------- [SECTION] shape

double sd_ellipsoid(P3 p, P3 c, P3 r) {
    P3 q = {(p.x - c.x) / r.x, (p.y - c.y) / r.y, (p.z - c.z) / r.z};
    P3 q2 = {q.x / r.x, q.y / r.y, q.z / r.z};
    // k0 is 1 on the surface, so k0 - 1 carries the sign, and k1 rescales the result to roughly a
    // length. For a sphere of radius 2 and a point 3 from its centre, k0 is 1.5 and k1 is 0.75,
    // which gives exactly 1.
    double k0 = len(q), k1 = len(q2);
    // At the centre both lengths are 0, so the smallest radius stands in for the undefined
    // quotient.
    return k1 > 0 ? k0 * (k0 - 1.0) / k1 : -std::min({r.x, r.y, r.z});
}

double sd_capsule(P3 p, P3 a, P3 b, double r) {
    P3 pa = p - a, ba = b - a;
    // Clamping keeps the nearest point on the segment, which rounds the ends. The points a and b
    // must differ, or this divides by zero.
    double h = clamp01(dot(pa, ba) / dot(ba, ba));
    return len(pa - ba * h) - r;
}

// Blends two shapes where their distances differ by less than k and is the plain minimum
// elsewhere. The fillet is deepest where both are equal: with k = 2 the result is 0.5 below them.
// k must be above 0.
double smin(double a, double b, double k) {
    double h = std::max(k - std::fabs(a - b), 0.0) / k;
    return std::min(a, b) - h * h * k * 0.25;
}

// Base head: cranium, lower face, jaw lines, chin, cheekbones and neck, blended.
double head_sdf(P3 p) {
    double d = sd_ellipsoid(p, {0, 2.0, -0.8}, {7.2, 8.4, 9.4});
    d = smin(d, sd_ellipsoid(p, {0, -3.5, 1.8}, {5.9, 6.0, 6.5}), 2.2);
    // Both sides use the same numbers with x mirrored, which keeps the head symmetric.
    for (int s = -1; s <= 1; s += 2)
        d = smin(d, sd_capsule(p, {s * 4.8, -5.4, -1.4}, {s * 1.5, -8.5, 6.0}, 1.45), 1.6);
    d = smin(d, sd_ellipsoid(p, {0, -8.3, 6.3}, {2.4, 1.55, 1.8}), 1.2);
    for (int s = -1; s <= 1; s += 2)
        d = smin(d, sd_ellipsoid(p, {s * 4.1, -0.9, 4.6}, {2.0, 1.45, 2.2}), 1.5);
    double rx = p.x / 4.8, rz = (p.z + 1.5) / 5.2;
    // An elliptic cylinder measured in units of its half width 4.8, so the value is a true
    // distance only along x.
    double neck = (std::sqrt(rx * rx + rz * rz) - 1.0) * 4.8;
    // Taking the maximum cuts the cylinder off at y = -2 and y = -40. The lower cut lies far below
    // the last ring at -16.5, so the horizontal rays don't meet it.
    neck = std::max({neck, p.y - (-2.0), -(p.y + 40.0)});
    return smin(d, neck, 3.4);
}

// Outermost crossing of the ray O + t dir with the base head.
double cast(P3 o, P3 dir) {
    const double step = 0.04;
    // The march comes inward from outside, so the first hit is the outermost surface. The start
    // has to lie beyond the head on any ray used, and a part thinner than one step can be missed.
    double t = 24.0;
    while (t > 0 && head_sdf(o + dir * t) > 0) t -= step;
    // If the ray finds no inside point, lo is 0 and the halving below closes in on about 0, so the
    // vertex lands at the ray's origin instead of reporting an error.
    double lo = std::max(t, 0.0), hi = t + step;  // inside at lo, outside at hi
    // Forty halvings shrink the 0.04 bracket to less than 1e-13.
    for (int i = 0; i < 40; ++i) {
        double m = 0.5 * (lo + hi);
        (head_sdf(o + dir * m) > 0 ? hi : lo) = m;
    }
    return 0.5 * (lo + hi);
}

// Interpolates a table of (x, y) knots with smooth steps between them.
double knots(const std::vector<std::pair<double, double>>& k, double x) {
    // Outside the table the end values hold. The table must not be empty and its x values must
    // rise.
    if (x <= k.front().first) return k.front().second;
    for (size_t i = 1; i < k.size(); ++i)
        if (x <= k[i].first)
            return k[i - 1].second + (k[i].second - k[i - 1].second) * smooth(k[i - 1].first, k[i].first, x);
    return k.back().second;
}

// Height above which the skin is scalp, by azimuth (degrees from the front).
double hairline(double az) {
    static const std::vector<std::pair<double, double>> k = {
        {0, 5.9}, {16, 5.8}, {30, 5.3}, {44, 4.6}, {58, 3.2}, {66, 1.4}, {72, -0.9}, {79, -0.9},
        {85, 1.9}, {100, 2.5}, {118, 1.6}, {148, -3.0}, {180, -5.2}};
    // The absolute value makes the hairline the same on both sides. Its dip to -0.9 between 72 and
    // 79 degrees brings the scalp down just in front of the ear.
    return knots(k, std::fabs(az));
}

// Ear coordinates on side s: (along the head, up) around the ear centre, tilted back.
struct EarLocal { double a, b, rho; };
// Ignores x, so the result is the same for both ears and for points between them; callers test x
// themselves. rho is 1 on an ellipse with half axes 1.55 and 2.95 in the tilted frame, below 1
// inside it.
EarLocal ear_local(P3 p) {
    const double zc = -1.3, yc = -0.9, tilt = deg(14);
    double dz = p.z - zc, dy = p.y - yc;
    double a = dz * std::cos(tilt) - dy * std::sin(tilt);
    double b = dz * std::sin(tilt) + dy * std::cos(tilt);
    double rho = std::sqrt((a / 1.55) * (a / 1.55) + (b / 2.95) * (b / 2.95));
    return {a, b, rho};
}

// Outward relief of the ear (along the ray, which points sideways there).
double ear_relief(P3 p) {
    // Limits the ear to the sides: the factor rises from |x| 3.6 to 5.6 and falls to 0 between z
    // 0.2 and 2.7.
    double side = smooth(3.6, 5.6, std::fabs(p.x)) * (1.0 - smooth(-1.0, 1.5, p.z - 1.2));
    if (side <= 0) return 0;
    EarLocal e = ear_local(p);
    if (e.rho > 1.3) return 0;
    // The limits run from high to low, so the flare grows toward the back of the ear, from 0.7 to
    // 1.2.
    double backFlare = 0.7 + 0.5 * smooth(1.2, -1.4, e.a);
    double plate = 1.2 * (1.0 - smooth(0.88, 1.12, e.rho)) * backFlare;
    double rim = 0.3 * gauss((e.rho - 0.84) * (e.rho - 0.84), 0.1) * backFlare;
    double ca = e.a - 0.2, cb = e.b + 0.25;
    double bowl = 0.85 * gauss((ca / 1.3) * (ca / 1.3) + (cb / 2.3) * (cb / 2.3), 0.42);
    // The bowl may hollow out the plate but, clamped at 0, can't dent the head beneath.
    return side * std::max(0.0, plate + rim - bowl);
}

// Nose, brow ridge and cheeks: forward relief on the face (along the ray).
double face_relief(P3 p) {
    // Fades the relief in between z 1.5 and 5, so the sides and back of the head stay plain.
    double front = smooth(1.5, 5.0, p.z);
    if (front <= 0) return 0;
    double ax = std::fabs(p.x), y = p.y;
    // Nose: ridge from the glabella to the tip, rounded underside to the subnasale.
    const double yTop = 1.2, yTip = -2.85, ySub = -3.85;
    double ridge;
    // At the tip this reaches 0.2 + 2.05 = 2.25, the value the underside starts from, so the two
    // parts meet without a step. The underside then falls to 0 at ySub.
    if (y > yTip) ridge = 0.2 + 2.05 * std::pow(smooth(yTop + 0.6, yTip, y), 1.35);
    else {
        double u = clamp01((yTip - y) / (yTip - ySub));
        ridge = 2.25 * std::sqrt(std::max(0.0, 1.0 - u * u * u));
    }
    double w = knots({{-3.9, 0.95}, {-2.9, 0.9}, {-1.6, 0.62}, {0.3, 0.5}, {1.5, 0.75}}, y);
    double nose = ridge * gauss(ax * ax, w) * (y < yTop + 1.2 ? 1.0 : 0.0);
    // Alae (nostril wings), blended into the ridge.
    double dA = (ax - 1.02) * (ax - 1.02) / 0.3 + (y + 3.25) * (y + 3.25) / 0.36;
    // Full strength down to y = -4.15, then a quick exponential fade so the wings don't run into
    // the upper lip.
    double ala = 0.95 * std::exp(-dA) * (y > ySub - 0.3 ? 1.0 : std::exp(-(ySub - 0.3 - y) * 4));
    double nostril = 0.28 * gauss((ax - 0.5) * (ax - 0.5) + (y + 3.7) * (y + 3.7), 0.28);
    // The larger of ridge and wing wins, with a small share of the other to soften the seam. The
    // nostril is cut in only below y = -3.2.
    double noseAll = std::max(nose, ala) + 0.15 * std::min(nose, ala) - nostril * smooth(-3.2, -3.7, y);
    // Brow ridge and the softness under the eyes.
    double brow = 0.5 * gauss((y - 2.0) * (y - 2.0), 0.65) * (1.0 - smooth(3.5, 5.8, ax));
    double cheek = 0.35 * gauss((ax - 3.7) * (ax - 3.7) + (y + 1.9) * (y + 1.9), 1.35);
    // Nasolabial fold: a soft groove from the ala toward the mouth corner.
    P3 a = {1.55, -3.4, 0}, b = {3.05, -6.4, 0};
    // Position of the nearest point along the fold line, 0 at the nose and 1 near the mouth; using
    // |x| serves both cheeks at once.
    double tt = clamp01(((ax - a.x) * (b.x - a.x) + (y - a.y) * (b.y - a.y)) /
                        ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)));
    double fx = ax - (a.x + (b.x - a.x) * tt), fy = y - (a.y + (b.y - a.y) * tt);
    // The sine is 0 at both ends of the line, so the groove runs out gently. The second term
    // raises a low ridge 0.45 to its outer side.
    double fold = -0.12 * gauss(fx * fx + fy * fy, 0.3) * std::sin(kPi * tt) +
                  0.10 * gauss((fx - 0.45) * (fx - 0.45) + fy * fy, 0.45) * std::sin(kPi * tt);
    double chinDimple = -0.06 * gauss(ax * ax + (y + 8.3) * (y + 8.3), 0.5);
    return front * (noseAll + brow + cheek + fold + chinDimple);
}

// ---------------------------------------------------------------- [SECTION] grid

struct RowDef {
    // Selects which field counts: spherical rows use phi and leave h at 0, cylindrical rows the
    // other way round.
    bool spherical;
    double phi;  // elevation (spherical rows)
    double h;    // height (cylindrical rows)
};

// Column azimuths: denser on the face and around the ears than at the back.
double column_azimuth(double w) {
    const double a = 0.7, b = 0.25;
    // Maps 0..1 to a full turn unevenly. Compared with even spacing the columns are 0.55 as far
    // apart at the front, 0.75 at the sides and 1.95 at the back. The factor stays above 0.5, so
    // columns keep their order.
    return 2 * kPi * w - a * std::sin(2 * kPi * w) + 0.5 * b * std::sin(4 * kPi * w);
}

// A tie keeps the lower index. Angles are compared without wrapping, so the target should not lie
// near the back, where they jump from pi to -pi.
int nearest_column(const std::vector<double>& az, double target) {
    int best = 0;
    for (int i = 0; i < (int)az.size(); ++i)
        if (std::fabs(az[i] - target) < std::fabs(az[best] - target)) best = i;
    return best;
}

// Upper and lower lip heights (vermilion) across the mouth, s in -1..1.
double lip_upper_height(double s) {
    s = std::min(std::fabs(s), 1.0);
    // The 0.12 keeps the height above 0 at the corners, which matters because shaped_height
    // divides by it. The next terms shape the bow: about 0.56 at the middle and 0.69 near |s| =
    // 0.22.
    return 0.12 + 0.5 * std::pow(1 - s * s, 0.7) + 0.09 * std::exp(-((s - 0.22) / 0.12) * ((s - 0.22) / 0.12)) -
           0.06 * std::exp(-(s / 0.08) * (s / 0.08));
}
double lip_lower_height(double s) {
    s = std::min(std::fabs(s), 1.0);
    // From 0.84 at the middle to 0.12 at the corners, so here too the divisor is not 0.
    return 0.12 + 0.72 * std::pow(1 - s * s, 0.6);
}

// Working state for one head. Rows and columns must exist before the skin, and the skin before
// anything that hangs on its slits.
struct Builder {
    // Held by reference and written directly, so the mesh must outlive the builder.
    HeadMesh& m;
    BuildOptions opt;
    int NC = 0;
    std::vector<double> az;         // column azimuths, radians in (-pi, pi]
    std::vector<RowDef> rows;       // ring rows from the top (the pole is separate)
    int rEye = 0, rMouth = 0;       // ring indices of the slit rows
    int mouthCol = 0;               // mouth corners at columns +-mouthCol
    int eyeIn = 0, eyeOut = 0;      // eye corners (left eye, x > 0); the right eye mirrors
    // For a slit vertex this is the upper copy; below_id finds the lower one.
    std::vector<std::vector<int>> id;  // id[ring][col]
    std::map<std::pair<int, int>, int> lower;  // (ring, col) -> lower copy of a slit vertex
    int pole = -1, neckCentre = -1;
    // Runs parallel to m.p for the skin only, which works because the skin is added first. A new
    // skin vertex needs an entry here at the same moment.
    std::vector<P3> rayDir;          // per skin vertex: the casting direction

    explicit Builder(HeadMesh& mesh, const BuildOptions& o) : m(mesh), opt(o) {}

    // Scales a count by the density, with at least 1 left. At density 0.5 a count of 19 becomes
    // lround(9.5) = 10.
    int n(int base) const { return std::max(1, (int)std::lround(base * opt.density)); }
    // The second modulo handles negative columns: with 88 columns, -1 becomes 87.
    int col(int c) const { return ((c % NC) + NC) % NC; }

    // Positions and tags grow together so that one index serves both; the returned index is the
    // new vertex.
    int add(P3 p, VTag t) {
        m.p.push_back(p);
        m.tag.push_back(t);
        return (int)m.p.size() - 1;
    }
    void face(std::vector<int> f, int g) {
        m.faces.push_back(std::move(f));
        m.faceGroup.push_back(g);
    }

    void make_rows() {
        const double yTop = 3.2, yEye = 0.3, yNose = -3.9, yMouth = -5.5, yChin = -11.0, yNeck = -16.5;
        int nS = n(19);
        const double a = 0.42;
        // Stops short of both ends: k = nS would be the pole, a vertex of its own, and k = 0 is
        // the yTop row pushed further down.
        for (int k = nS - 1; k >= 1; --k) {
            double u = (double)k / nS;
            // The square term sets the rings closer together near the yTop row and wider toward
            // the pole.
            rows.push_back({true, 0.5 * kPi * (a * u + (1 - a) * u * u), 0});
        }
        // Leaves out `from`, which the previous segment already ended on, and ends exactly on
        // `to`. That is why the last row after a segment can be taken as the slit row.
        auto seg = [&](double from, double to, int count, double curve) {
            for (int i = 1; i <= count; ++i) {
                double t = (double)i / count;
                t = curve == 1 ? t : std::pow(t, curve);
                rows.push_back({false, 0, from + (to - from) * t});
            }
        };
        rows.push_back({false, 0, yTop});
        seg(yTop, yEye, n(10), 1);
        // At density 1 there are 18 spherical rows and the yTop row before the ten of this
        // segment, so the eye row is 28; the mouth row becomes 49 in the same way.
        rEye = (int)rows.size() - 1;
        seg(yEye, yNose, n(15), 1);
        seg(yNose, yMouth, n(6), 1);
        rMouth = (int)rows.size() - 1;
        seg(yMouth, yChin, n(19), 1);
        // The exponent 1.4 packs the rows closer below the chin and spreads them down the neck.
        seg(yChin, yNeck, n(8), 1.4);
        m.lm.mouthY = yMouth;
        // Index 0 is the eye at negative x and index 1 the one at positive x; the lid code relies
        // on this order.
        for (int s = 0; s < 2; ++s) m.lm.eye[s] = {(s ? 1 : -1) * 3.15, yEye, 6.2};
        m.lm.eyeRadius = 1.28;
        // 0.1 more than the eyeball, so lid skin drawn onto this sphere covers the eye without
        // touching it.
        m.lm.lidRadius = 1.38;
        m.lm.hinge = {0, -1.4, -0.9};
    }

    void make_columns() {
        // An even count puts one column exactly at the front and one at the back, and mirrors
        // column i in NC - i.
        NC = 2 * n(44);
        az.resize(NC);
        for (int i = 0; i < NC; ++i) {
            double t = column_azimuth((double)i / NC);
            // The tolerance keeps the back column at +pi; without it rounding could flip it to
            // -pi.
            az[i] = t > kPi + 1e-9 ? t - 2 * kPi : t;
        }
        // The corner has to be a real column, so the nearest one is taken and the true corner may
        // lie slightly off the nominal 2.45.
        mouthCol = nearest_column(az, std::atan2(2.45, 8.0));
        m.lm.mouthHalfWidth = 2.45;
        eyeIn = nearest_column(az, std::atan2(3.15 - 1.22, 7.0));
        eyeOut = nearest_column(az, std::atan2(3.15 + 1.22 + 0.3, 6.2));
    }

    // Column parameters across the mouth and the eye of the column's side.
    double mouth_s(int i) const { return az[i] / az[mouthCol]; }
    // Works on the absolute azimuth, so -1 is the inner and +1 the outer corner on both sides.
    // Columns at azimuth 0 or more report side 1.
    double eye_s(int i, int* side) const {
        double a = az[i];
        *side = a >= 0 ? 1 : -1;
        double lo = az[eyeIn], hi = az[eyeOut], x = std::fabs(a);
        return (x - 0.5 * (lo + hi)) / (0.5 * (hi - lo));
    }
    // The corner columns are left out: there the upper and lower edge share a single vertex, which
    // closes the slit at its ends.
    bool in_mouth_slit(int i) const { return std::abs(signed_col(i)) < mouthCol; }
    bool in_eye_slit(int i) const {
        int c = std::abs(signed_col(i));
        return c > eyeIn && c < eyeOut;
    }
    // With 88 columns, 44 stays 44 and 45 becomes -43.
    int signed_col(int i) const { return i <= NC / 2 ? i : i - NC; }

    // Eye opening shape above/below the eye centre, s -1 inner .. +1 outer.
    static double lid_corner(double s) { return 0.02 + 0.07 * s; }
    // Beyond the corners q is not positive, and a fractional power of a negative number is
    // undefined, so the opening is 0 there. At s = 0 it is 0.47 above and, for the lower lid, 0.39
    // below.
    static double lid_upper(double s) { double q = 1 - s * s; return q > 0 ? 0.47 * std::pow(q, 0.75) * (1 - 0.12 * s) : 0; }
    static double lid_lower(double s) { double q = 1 - s * s; return q > 0 ? -0.39 * std::pow(q, 0.9) : 0; }

    // Height of a cylindrical-row vertex after the slit shaping; `copy` is +1 for the
    // upper copy of a slit vertex, -1 for the lower one, 0 for others.
    double shaped_height(int r, int i, int copy, VTag& t) const {
        double h = rows[r].h;
        // Mouth: rows squeezed so that the lip borders follow the lip outline.
        double s = mouth_s(i);
        double as = std::fabs(s);
        // Full effect between the mouth corners, fading to none at |s| = 1.8, so the rows bend
        // back smoothly on the cheeks.
        double lat = 1.0 - smooth(1.0, 1.8, as);
        int du = rMouth - r;
        // Three rows cover the upper lip, four the lower, and the next five take up the stretch.
        const int nU = 3, nL = 4, K = 5;
        double rowStep = (rows[rMouth - 1].h - rows[rMouth].h);
        if (lat > 0 && du >= 0 && du <= nU + K && !(du == 0 && copy < 0)) {
            double U = lip_upper_height(s), g;
            // Row 3 lands on the lip border whatever its height. Over the next five rows g runs
            // from U to 8 * rowStep, which is where evenly spaced rows would be.
            if (du <= nU) g = U * du / nU;
            else g = U + (du - nU) * ((nU + K) * rowStep - U) / K;
            // On the slit row itself du and g are 0, and the lower copy skips this branch. Both
            // copies thus keep the mouth row's height, so the lips are closed at rest.
            h = rows[rMouth].h + (du * rowStep) * (1 - lat) + g * lat;
        }
        int dl = r - rMouth;
        double rowStepL = (rows[rMouth].h - rows[rMouth + 1].h);
        if (lat > 0 && dl >= 1 && dl <= nL + K) {
            double L = lip_lower_height(s), g;
            if (dl <= nL) g = L * dl / nL;
            else g = L + (dl - nL) * ((nL + K) * rowStepL - L) / K;
            h = rows[rMouth].h - ((dl * rowStepL) * (1 - lat) + g * lat);
        }
        // Tags of the mouth region.
        t.mouthS = s;
        // The tolerance counts the corner columns as part of the mouth despite rounding.
        if (as <= 1.0 + 1e-9 && (du > 0 || (du == 0 && copy > 0))) t.mouthSide = 1;
        if (as <= 1.0 + 1e-9 && (dl > 0 || (du == 0 && copy < 0))) t.mouthSide = -1;
        if (du == 0 && copy == 0 && as > 1.0 - 1e-9) t.mouthSide = 0;
        // 0 on the slit, 1 on the lip border and more beyond it, whatever the local lip height.
        // Lip shaping and the lip material both go by this value.
        if (du >= 0 && !(du == 0 && copy < 0)) t.lipT = (h - rows[rMouth].h) / lip_upper_height(s);
        else t.lipT = (rows[rMouth].h - h) / lip_lower_height(s);
        // Outside the corners the value is pushed above 1, so skin beside the mouth isn't taken
        // for lip: at s = 1.25 it is at least 2.
        if (as > 1.0) t.lipT = std::max(t.lipT, 1.0 + (as - 1.0) * 4.0);
        // Eyes: the slit row opens into an almond, nearby rows make room.
        int side;
        double es = eye_s(i, &side);
        double aes = std::fabs(es);
        double elat = 1.0 - smooth(1.0, 1.7, aes);
        int eu = rEye - r;
        if (elat > 0 && std::abs(eu) <= 6) {
            // Columns outside the corners use the corner's shape, and elat fades it out.
            double sc = std::max(-1.0, std::min(1.0, es));
            double corner = lid_corner(sc);
            if (eu > 0 || (eu == 0 && copy > 0)) {
                double up = corner + lid_upper(sc);
                // The slit row takes the full shift and each row above a sixth less: half is left
                // three rows up. Below the eye the shift ends after five rows.
                h += up * std::max(0.0, 1.0 - eu / 6.0) * elat;
                t.lidSide = 1;
            } else if (eu < 0 || (eu == 0 && copy < 0)) {
                double dn = corner + lid_lower(sc);
                h += dn * std::max(0.0, 1.0 + eu / 5.0) * elat;
                t.lidSide = -1;
            } else {
                // A corner vertex has no opening of its own and only follows the slant, which
                // lifts the outer corner above the inner one.
                h += corner * elat;
            }
            t.side = side;
            t.lidS = es;
        }
        return h;
    }

    P3 ray_origin(const RowDef& r) const { return r.spherical ? P3{0, rows[0].h * 0 + 3.2, -0.9} : P3{0, r.h, -0.9}; }

    // Position of a skin vertex from its row and column; fills its tags.
    int skin_vertex(int r, int i, int copy) {
        VTag t;
        t.part = Skin;
        P3 o, dir;
        const RowDef& row = rows[r];
        double a = az[i];
        if (row.spherical) {
            // The dome is cast from one point at the height of the yTop row. At elevation 0 origin
            // and direction would equal those of that row, so the dome joins the rings without a
            // seam.
            o = {0, 3.2, -0.9};
            dir = {std::cos(row.phi) * std::sin(a), std::sin(row.phi), std::cos(row.phi) * std::cos(a)};
        } else {
            double h = shaped_height(r, i, copy, t);
            o = {0, h, -0.9};
            dir = {std::sin(a), 0, std::cos(a)};
        }
        double tt = cast(o, dir);
        P3 p = o + dir * tt;
        // Both reliefs are measured at the base surface point and added along the ray, so the
        // vertex keeps its column's azimuth.
        p = p + dir * (face_relief(p) + ear_relief(p));
        int v = add(p, t);
        rayDir.push_back(dir);
        return v;
    }

    void make_skin() {
        int R = (int)rows.size();
        id.assign(R, std::vector<int>(NC, -1));
        // Added first to reserve its index and put in place just below.
        pole = add({0, 0, 0}, VTag{});
        rayDir.push_back({0, 1, 0});
        {
            P3 o = {0, 3.2, -0.9}, dir = {0, 1, 0};
            m.p[pole] = o + dir * cast(o, dir);
        }
        for (int r = 0; r < R; ++r)
            for (int i = 0; i < NC; ++i) {
                // A slit position is built twice, the upper copy into id and the lower into the
                // map. The copy argument decides which way the eye margin moves and which side the
                // tags name.
                id[r][i] = skin_vertex(r, i, r == rMouth && in_mouth_slit(i) ? 1 : (r == rEye && in_eye_slit(i) ? 1 : 0));
                if ((r == rMouth && in_mouth_slit(i)) || (r == rEye && in_eye_slit(i)))
                    lower[{r, i}] = skin_vertex(r, i, -1);
            }
        // Not cast: it lies at the height of the last ring, on the neck's own axis at z = -1.5.
        neckCentre = add({0, rows[R - 1].h, -1.5}, VTag{});
        rayDir.push_back({0, -1, 0});
    }

    int below_id(int r, int i) const {
        auto it = lower.find({r, i});
        // A vertex that was not doubled serves both sides, so callers can ask for any column.
        return it == lower.end() ? id[r][i] : it->second;
    }

    void skin_faces() {
        int R = (int)rows.size();
        for (int i = 0; i < NC; ++i) face({pole, id[0][col(i + 1)], id[0][i]}, 0);
        for (int r = 0; r + 1 < R; ++r)
            for (int i = 0; i < NC; ++i) {
                int j = col(i + 1);
                // The upper edge of each band uses the lower copies and its lower edge the upper
                // ones. Bands above and below a slit thus share only the corners, and the opening
                // appears between them.
                face({below_id(r, i), id[r + 1][i], id[r + 1][j], below_id(r, j)}, 0);
            }
        for (int i = 0; i < NC; ++i) face({neckCentre, id[R - 1][i], id[R - 1][col(i + 1)]}, 0);
    }

    // Lip volume, philtrum and the lid sphere: applied once every skin vertex exists.
    void shape_details() {
        const Landmarks& lm = m.lm;
        for (size_t v = 0; v < m.p.size(); ++v) {
            VTag& t = m.tag[v];
            // The pole and neck centre belong to no column, so they have no mouth or eye tags to
            // go by.
            if (t.part != Skin || v == (size_t)pole || v == (size_t)neckCentre) continue;
            P3& p = m.p[v];
            P3 dir = rayDir[v];
            double as = std::fabs(t.mouthS);
            // Lips.
            if (as < 1.6 && t.lipT < 6 && p.y < -3.5 && p.y > -8) {
                // Brings the volume to 0 at the mouth corners, where both lips share a vertex.
                double taper = as < 1 ? std::pow(1 - as * as, 0.45) : 0.0;
                double d = 0;
                double tt = t.lipT;
                bool upper = t.mouthSide > 0 || (t.mouthSide == 0 && p.y >= lm.mouthY);
                if (upper) {
                    // Starts 0.07 inward at the slit, so the lips roll in, and peaks at 0.48 a
                    // little past the middle of the lip.
                    double inner = tt <= 1 ? -0.07 + 0.55 * std::sin(0.86 * kPi * tt) : 0;
                    // Starts from the value the lip profile ends on, about 0.16, and fades out by
                    // 1.9, so the border has no step.
                    double edge = tt > 1 ? (-0.07 + 0.55 * std::sin(0.86 * kPi)) * (1 - smooth(1.0, 1.9, tt)) : 0;
                    d = (inner + edge) * taper;
                    double ph = smooth(0.95, 1.25, tt) * (1 - smooth(3.0, 5.5, tt));
                    // A groove down the middle with a low ridge at 0.42 on either side, limited to
                    // the skin between lip and nose.
                    d += ph * (-0.11 * gauss(p.x * p.x, 0.28) + 0.05 * gauss((std::fabs(p.x) - 0.42) * (std::fabs(p.x) - 0.42), 0.18));
                } else {
                    double inner = tt <= 1 ? -0.07 + 0.62 * std::sin(0.9 * kPi * tt) : 0;
                    double edge = tt > 1 ? (-0.07 + 0.62 * std::sin(0.9 * kPi)) * (1 - smooth(1.0, 1.6, tt)) : 0;
                    d = (inner + edge) * taper;
                    // The hollow under the lower lip, deepest one lip height below its border and
                    // weaker toward the sides.
                    d += -0.22 * gauss((tt - 2.0) * (tt - 2.0), 0.55) * std::pow(std::max(0.0, 1 - as * as / 2.2), 1.0);
                }
                double cx = std::fabs(p.x) - lm.mouthHalfWidth - 0.1;
                // A small dent centred 0.1 outside each mouth corner.
                d += -0.12 * gauss(cx * cx + (p.y - lm.mouthY) * (p.y - lm.mouthY), 0.35);
                p = p + dir * d;
            }
            // Applied to each vertex in this loop, lip or not; away from the eyes the weight is 0
            // and the point comes back unchanged.
            p = lid_snap(p);
        }
    }

    // The skin around each eye is drawn onto the lid sphere.
    P3 lid_snap(P3 p) const {
        for (int s = 0; s < 2; ++s) {
            P3 E = m.lm.eye[s];
            P3 q = p - E;
            // The distance below ignores depth, so without this test skin at the back of the head
            // behind an eye would be pulled forward too.
            if (q.z < -0.5) continue;
            double dxy = std::sqrt(q.x * q.x + 1.25 * q.y * q.y);
            // Full pull within 1.25 of the eye's axis and none past 2.05. The factor on y in the
            // distance makes the area a little flatter than wide.
            double w = 1.0 - smooth(1.25, 2.05, dxy);
            if (w <= 0) continue;
            P3 onSphere = E + unit(q) * m.lm.lidRadius;
            // Lid crease: a fold a little above the upper margin.
            double crease = (q.y > 0.55 ? -0.06 * gauss((dxy - 0.95) * (dxy - 0.95), 0.12) : 0.0);
            p = lerp(p, onSphere, w) + unit(q) * crease;
        }
        return p;
    }

    // Smooths the borders between material regions (hairline, brows): border vertices
    // move along their border chain and are cast back onto the surface.
    void smooth_borders(int gA, int gB, int iterations) {
        std::map<std::pair<int, int>, std::vector<int>> ef;
        for (size_t f = 0; f < m.faces.size(); ++f) {
            const auto& F = m.faces[f];
            for (size_t k = 0; k < F.size(); ++k) {
                int a = F[k], b = F[(k + 1) % F.size()];
                ef[{std::min(a, b), std::max(a, b)}].push_back((int)f);
            }
        }
        std::map<int, std::vector<int>> nb;
        for (const auto& [e, fs] : ef) {
            // An edge without exactly two faces has no pair of regions to compare.
            if (fs.size() != 2) continue;
            int g0 = m.faceGroup[fs[0]], g1 = m.faceGroup[fs[1]];
            // A negative gB accepts any neighbour of gA; otherwise both groups must match.
            if (g0 == g1 || (g0 != gA && g1 != gA) || (gB >= 0 && g0 != gB && g1 != gB)) continue;
            if (m.tag[e.first].part != Skin || m.tag[e.second].part != Skin) continue;
            nb[e.first].push_back(e.second);
            nb[e.second].push_back(e.first);
        }
        for (int it = 0; it < iterations; ++it) {
            // New positions are collected first, so each pass reads only the old ones and the
            // result doesn't depend on the order of vertices.
            std::vector<std::pair<int, P3>> moved;
            for (const auto& [v, n] : nb) {
                // Only a plain link of a chain moves; ends and junctions, with one or more than
                // two border neighbours, stay put.
                if (n.size() != 2 || v == pole || v == neckCentre) continue;
                P3 target = (m.p[n[0]] + m.p[n[1]]) * 0.5;
                moved.push_back({v, lerp(m.p[v], target, 0.5)});
            }
            for (auto& [v, p] : moved) {
                P3 o, dir;
                // Chooses the same kind of ray as skin_vertex: from the dome's centre above 3.2,
                // horizontal below.
                if (p.y > 3.2) { o = {0, 3.2, -0.9}; dir = unit(p - o); }
                else { o = {0, p.y, -0.9}; dir = unit(P3{p.x, 0, p.z + 0.9}); }
                P3 q = o + dir * cast(o, dir);
                // The cast finds only the base head, so the relief is put back here and the lids
                // in the next step. Lip volume is not, which suits borders away from the mouth.
                q = q + dir * (face_relief(q) + ear_relief(q));
                m.p[v] = lid_snap(q);
                // hair_volume moves vertices along this direction, so it has to match the new
                // position.
                rayDir[v] = dir;
            }
        }
    }

    // Loop of an opening: corner, upper copies, corner, lower copies.
    std::vector<int> slit_loop(int r, int c0, int c1) const {
        // Takes signed columns with c0 below c1. For -2 and 2 the loop has 8 entries: two corners
        // with three upper copies going one way and three lower ones coming back.
        std::vector<int> loop;
        loop.push_back(id[r][col(c0)]);
        for (int c = c0 + 1; c < c1; ++c) loop.push_back(id[r][col(c)]);
        loop.push_back(id[r][col(c1)]);
        for (int c = c1 - 1; c > c0; --c) loop.push_back(below_id(r, col(c)));
        return loop;
    }

    // Closes a loop of the slit layout (corner, n upper, corner, n lower) with quads.
    void zip_cap(const std::vector<int>& L, int g) {
        int nInner = ((int)L.size() - 2) / 2;
        // U(k) and D(k) count from the same corner, so they are the two copies of one column and
        // each quad spans the opening upright.
        auto U = [&](int k) { return L[1 + k]; };
        auto D = [&](int k) { return L[(int)L.size() - 1 - k]; };
        int c0 = L[0], c1 = L[nInner + 1];
        if (nInner == 0) return;
        face({c0, U(0), D(0)}, g);
        for (int k = 0; k + 1 < nInner; ++k) face({U(k), U(k + 1), D(k + 1), D(k)}, g);
        face({c1, D(nInner - 1), U(nInner - 1)}, g);
    }

    // ------------------------------------------------------------ [SECTION] inside

    void make_mouth_bag(int gLips, int gMouth) {
        Landmarks& lm = m.lm;
        std::vector<int> loop = slit_loop(rMouth, -mouthCol, mouthCol);
        // Read after the lips have their volume. Teeth and tongue are placed from this depth, so
        // the bag has to be made before them.
        lm.mouthZ = m.p[id[rMouth][0]].z;
        const double zc = lm.mouthZ, yc = lm.mouthY;
        // z is the depth behind the lips, hu and hd the reach up and down. A w of up to 1 scales
        // the lip's own x, a larger one is a half width. follow is 1 where the ring keeps the
        // curve of the lips and 0 where it is flat.
        struct Ring { double z, w, hu, hd, follow; };
        const std::vector<Ring> R = {
            {-0.32, 0.97, 0.17, 0.17, 1.0}, {-0.62, 0.93, 0.8, 0.9, 1.0}, {-1.15, 2.45, 1.55, 1.8, 0.35},
            {-2.0, 2.7, 1.8, 2.05, 0.0},    {-3.4, 2.65, 1.75, 2.0, 0.0}, {-4.8, 2.25, 1.5, 1.75, 0.0},
            {-6.0, 1.5, 1.05, 1.2, 0.0},    {-6.6, 0.8, 0.5, 0.55, 0.0}};
        std::vector<int> prev = loop;
        int depthRings = std::max(2, (int)R.size());
        for (int k = 0; k < depthRings; ++k) {
            std::vector<int> ring;
            for (size_t q = 0; q < loop.size(); ++q) {
                const P3& lp = m.p[loop[q]];
                const VTag& lt = m.tag[loop[q]];
                double s = std::max(-1.0, std::min(1.0, lt.mouthS));
                // Entry 0 and the one halfway round are the corners, which belong to neither lip.
                int up = q == 0 || q == loop.size() / 2 ? 0 : (q < loop.size() / 2 ? 1 : -1);
                // Gives each ring an elliptic outline, with height 0 at the corners.
                double c = std::sqrt(std::max(0.0, 1 - s * s));
                double w = R[k].w <= 1.0 ? R[k].w * std::fabs(lp.x) * (s < 0 ? -1 : 1) : R[k].w * s;
                double y = yc + (up > 0 ? R[k].hu * c : (up < 0 ? -R[k].hd * c : 0.0));
                double zBase = R[k].follow * lp.z + (1 - R[k].follow) * zc;
                P3 p = {w, y, zBase + R[k].z};
                // The first ring is measured from each lip vertex and not from the mouth's centre
                // line, so it stays close behind the lip edge.
                if (k == 0) p.y = lp.y + (up > 0 ? 0.17 * c : (up < 0 ? -0.17 * c : 0.0));
                VTag t;
                t.part = MouthBag;
                t.mouthS = s;
                t.mouthSide = up;
                t.ring = k + 1;
                // Remembers the lip vertex this one hangs behind.
                t.loopVertex = loop[q];
                ring.push_back(add(p, t));
            }
            // The first two bands keep the lip material, so the lip colour carries on inside when
            // the mouth opens.
            int g = k < 2 ? gLips : gMouth;
            for (size_t q = 0; q < loop.size(); ++q) {
                size_t q1 = (q + 1) % loop.size();
                face({prev[q], ring[q], ring[q1], prev[q1]}, g);
            }
            prev = ring;
        }
        zip_cap(prev, gMouth);
    }

    void make_lid_tubes(int gSkin, int gHidden) {
        for (int s = 0; s < 2; ++s) {
            int sign = s ? 1 : -1;
            // On the negative side the outer corner has the lower signed column, and slit_loop
            // needs its columns in rising order.
            std::vector<int> loop = sign > 0 ? slit_loop(rEye, eyeIn, eyeOut) : slit_loop(rEye, -eyeOut, -eyeIn);
            P3 E = m.lm.eye[s];
            std::vector<int> prev = loop;
            // 1.31 and 0.98 against an eyeball of 1.28: the first ring lies just outside the ball,
            // the second within it, so the cap that closes the tube is out of sight.
            const double radii[2] = {m.lm.eyeRadius + 0.03, m.lm.eyeRadius - 0.3};
            for (int k = 0; k < 2; ++k) {
                std::vector<int> ring;
                for (int v : loop) {
                    // Starts from the margin vertex's tag. Lid weights and angles don't exist yet,
                    // so build_head copies them over later.
                    VTag t = m.tag[v];
                    t.part = LidTube;
                    t.ring = k + 1;
                    t.loopVertex = v;
                    ring.push_back(add(E + unit(m.p[v] - E) * radii[k], t));
                }
                for (size_t q = 0; q < loop.size(); ++q) {
                    size_t q1 = (q + 1) % loop.size();
                    face({prev[q], ring[q], ring[q1], prev[q1]}, k == 0 ? gSkin : gHidden);
                }
                prev = ring;
            }
            zip_cap(prev, gHidden);
        }
    }

    // Closed tube of cross-section loops (sections along the first index), capped at
    // both ends with a fan around the section's centre.
    void tube(const std::vector<std::vector<P3>>& sec, const std::vector<VTag>& tags, int g) {
        // Needs at least one section, the same number of points in each, and one tag per section.
        std::vector<std::vector<int>> ids(sec.size());
        for (size_t a = 0; a < sec.size(); ++a)
            for (const P3& p : sec[a]) ids[a].push_back(add(p, tags[a]));
        size_t nL = sec[0].size();
        for (size_t a = 0; a + 1 < sec.size(); ++a)
            for (size_t b = 0; b < nL; ++b) {
                size_t b1 = (b + 1) % nL;
                face({ids[a][b], ids[a][b1], ids[a + 1][b1], ids[a + 1][b]}, g);
            }
        for (int end = 0; end < 2; ++end) {
            const std::vector<int>& L = end ? ids.back() : ids.front();
            P3 c;
            for (int v : L) c = c + m.p[v];
            c = c * (1.0 / (double)L.size());
            int cv = add(c, end ? tags.back() : tags.front());
            // Both ends use the same winding, although they face opposite ways; orient_and_check
            // turns faces that disagree with their neighbours.
            for (size_t b = 0; b < nL; ++b) face({cv, L[(b + 1) % nL], L[b]}, g);
        }
    }

    void make_teeth(int g) {
        const double zc = m.lm.mouthZ, yc = m.lm.mouthY;
        for (int jaw = 0; jaw < 2; ++jaw) {
            bool upper = jaw == 0;
            // The lower arch is a little smaller and set further back, so the lower teeth close
            // behind the upper ones.
            double a = upper ? 2.05 : 1.9, b = upper ? 2.75 : 2.6;
            double zf = zc + (upper ? -0.88 : -1.02), y0 = yc + (upper ? 0.03 : -0.07);
            double phiMax = deg(96);
            int NS = n(52);
            std::vector<std::vector<P3>> sec;
            std::vector<VTag> tags;
            for (int k = 0; k <= NS; ++k) {
                double u = -1 + 2.0 * k / NS;
                double phi = u * phiMax;
                P3 arc = {a * std::sin(phi), y0, zf - b * (1 - std::cos(phi))};
                // Outward normal of the ellipse in the horizontal plane: straight ahead at the
                // front teeth, sideways at the back ones.
                P3 nrm = unit(P3{b * std::sin(phi), 0, a * std::cos(phi)});
                double au = std::fabs(u);
                // From front to back the teeth grow from 0.3 to 0.8 thick, while the upper ones
                // drop from 1.05 to 0.7 high.
                double T = 0.3 + 0.5 * smooth(0.15, 0.7, au);
                double H = (upper ? 1.05 : 0.95) - 0.35 * smooth(0.1, 0.7, au);
                // A shallow notch between neighbouring teeth along the biting edge.
                static const double bounds[] = {0.0, 0.13, 0.24, 0.36, 0.48, 0.6, 0.78, 1.0};
                double notch = 0;
                // The strongest gap wins; adding them up would deepen the notches where two lie
                // close together.
                for (double bd : bounds) notch = std::max(notch, gauss((au - bd) * (au - bd), 0.018));
                double vs = upper ? 1.0 : -1.0;
                double e = 0.06 * notch;  // biting edge pulled back into the gum at a gap
                // Section of the arch in eight points: o runs from the front face at 0 to the back
                // at -1 in thicknesses, v from the biting edge at 0 to the root at 1.1 in heights.
                const double o[8] = {0.0, 0.02, -0.04, -0.5, -0.96, -1.0, -1.0, -0.5};
                const double v[8] = {1.0, 0.45, 0.04, 0.0, 0.04, 0.45, 1.0, 1.1};
                std::vector<P3> loop;
                for (int q = 0; q < 8; ++q) {
                    // Only the first three points, on the front face, are set back at a gap, so
                    // the inner side stays even.
                    double oq = o[q] * T - (q <= 2 ? 0.035 * notch : 0.0);
                    double vq = (v[q] <= 0.05 ? v[q] + e : v[q]) * H;
                    loop.push_back(arc + nrm * oq + P3{0, vs * vq, 0});
                }
                sec.push_back(loop);
                VTag t;
                t.part = upper ? TeethUpper : TeethLower;
                t.local = {u, 0, 0};
                tags.push_back(t);
            }
            tube(sec, tags, g);
        }
    }

    void make_tongue(int g) {
        const double zc = m.lm.mouthZ, yc = m.lm.mouthY;
        P3 c = {0, yc - 1.22, zc - 3.55};
        m.lm.tongueCentre = c;
        const double halfLen = 2.25, rx = 1.5, ry = 0.7;
        int NU = n(14), NV = 2 * n(8);
        std::vector<std::vector<P3>> sec;
        std::vector<VTag> tags;
        // Both ends are left out, as the radius would be 0 there; tube closes them with its fans.
        for (int k = 1; k < NU; ++k) {
            double u = (double)k / NU;             // 0 back .. 1 tip
            // The low power keeps the tongue full almost to its ends, and the second factor makes
            // it wider toward the tip.
            double r = std::pow(std::sin(kPi * u), 0.55) * (0.78 + 0.22 * u);
            std::vector<P3> loop;
            for (int j = 0; j < NV; ++j) {
                double a = 2 * kPi * j / NV;
                double ca = std::cos(a), sa = std::sin(a);
                double yy = sa > 0 ? ry * sa : 0.55 * ry * sa;   // domed top, flatter underside
                // A shallow furrow along the middle of the top, gone at both ends.
                double groove = sa > 0 ? -0.07 * gauss(ca * ca, 0.2) * std::sin(kPi * u) : 0;
                loop.push_back({c.x + rx * r * ca, c.y + r * yy + groove, c.z + halfLen * (2 * u - 1)});
            }
            sec.push_back(loop);
            VTag t;
            t.part = Tongue;
            t.local = {0, 0, 2 * u - 1};
            tags.push_back(t);
        }
        tube(sec, tags, g);
        // Local coordinates per vertex, for the tongue poses.
        for (size_t v = 0; v < m.p.size(); ++v)
            if (m.tag[v].part == Tongue) {
                // Replaces the value given per section with each vertex's own position, about -1
                // to 1 along each axis. It covers the cap centres too, which tube added itself.
                P3 q = m.p[v] - c;
                m.tag[v].local = {q.x / rx, q.y / ry, q.z / halfLen};
            }
    }

    void make_eyeballs(int g) {
        int NA = 2 * n(11), NB = n(13);
        for (int s = 0; s < 2; ++s) {
            P3 E = m.lm.eye[s];
            double R = m.lm.eyeRadius;
            VTag t;
            t.part = Eyeball;
            t.side = s ? 1 : -1;
            int front = add(E + P3{0, 0, R + 0.06}, t);
            std::vector<std::vector<int>> rings;
            for (int k = 1; k < NB; ++k) {
                // Rings closer together near the front, where iris and pupil are.
                double u = (double)k / NB;
                // Runs from 0 at the front to pi at the back. With 13 steps the first ring lies at
                // about 8 degrees, where even steps would put it at 14.
                double beta = kPi * (0.55 * u + 0.45 * u * u);
                // The bulge starts at 0.06, matching the front vertex, and reaches 0 at about 41
                // degrees. Without the angle test the cosine would turn positive again and raise a
                // second bulge at the back.
                double bulge = 0.06 * std::pow(std::max(0.0, std::cos(beta * 2.2)), 2) * (beta < deg(41) ? 1 : 0);
                std::vector<int> ring;
                for (int j = 0; j < NA; ++j) {
                    double a = 2 * kPi * j / NA;
                    P3 d = {std::sin(beta) * std::cos(a), std::sin(beta) * std::sin(a), std::cos(beta)};
                    ring.push_back(add(E + d * (R + bulge), t));
                }
                rings.push_back(ring);
            }
            int back = add(E + P3{0, 0, -R}, t);
            for (int j = 0; j < NA; ++j) face({front, rings[0][j], rings[0][(j + 1) % NA]}, g);
            for (size_t k = 0; k + 1 < rings.size(); ++k)
                for (int j = 0; j < NA; ++j) {
                    int j1 = (j + 1) % NA;
                    face({rings[k][j], rings[k + 1][j], rings[k + 1][j1], rings[k][j1]}, g);
                }
            for (int j = 0; j < NA; ++j) face({back, rings.back()[(j + 1) % NA], rings.back()[j]}, g);
        }
    }

    // ------------------------------------------------------------ [SECTION] groups

    // Brow band: centre height and thickness over |x| (front of the face only).
    static bool in_brow(P3 c) {
        double ax = std::fabs(c.x);
        if (ax < 0.75 || ax > 5.3 || c.z < 4.0) return false;
        double u = (ax - 0.75) / 4.55;
        double yc = 1.78 + 0.62 * std::sin(kPi * std::pow(u, 0.8) * 0.92) - 0.1 * u;
        // u runs from the inner end at 0.75 to the outer at 5.3, and the band thins from 0.78 to
        // 0.36 on the way.
        double th = 0.78 * (1 - u) + 0.36 * u;
        return std::fabs(c.y - yc) < 0.5 * th;
    }

    // Region of a skin vertex by position: brows over scalp over skin.
    int region_of(P3 p, int gSkin, int gScalp, int gBrows) const {
        if (in_brow(p)) return gBrows;
        double a = std::atan2(p.x, p.z) * 180.0 / kPi;
        // Ears rise above the hairline at their azimuth, so they are kept out of the scalp by the
        // ear ellipse with a small margin.
        bool ear = std::fabs(p.x) > 4.0 && ear_local(p).rho < 1.15 && p.z < 1.5;
        return !ear && p.y > hairline(a) ? gScalp : gSkin;
    }

    // Lips from the tags (exact, along grid rows); brows and scalp from the vertices,
    // with quads that straddle a border by one corner split along their diagonal, so
    // the borders run diagonally instead of in steps.
    void assign_groups(int gSkin, int gScalp, int gBrows, int gLips) {
        std::vector<std::vector<int>> faces;
        std::vector<int> groups;
        for (size_t f = 0; f < m.faces.size(); ++f) {
            const std::vector<int> F = m.faces[f];
            int g = m.faceGroup[f];
            bool allSkin = true;
            P3 c;
            double maxT = 0, maxS = 0;
            for (int v : F) {
                const VTag& t = m.tag[v];
                if (t.part != Skin) allSkin = false;
                c = c + m.p[v];
                maxT = std::max(maxT, t.lipT);
                maxS = std::max(maxS, std::fabs(t.mouthS));
            }
            c = c * (1.0 / (double)F.size());
            // Bag, teeth, eyes and other finished parts keep their group; faces touching a vertex
            // that isn't skin stay whole as well, so the seams are not cut.
            if (g != gSkin || !allSkin) { faces.push_back(F); groups.push_back(g); continue; }
            // All corners must lie on the lip, with some tolerance for rounding on its border. The
            // position limits are needed because rows of the dome carry no lip tags at all.
            if (maxT <= 1.0001 && maxS <= 1.0001 && c.z > 4 && c.y < -3.5 && c.y > -7.5) {
                faces.push_back(F); groups.push_back(gLips); continue;
            }
            std::vector<int> lab;
            for (int v : F) lab.push_back(region_of(m.p[v], gSkin, gScalp, gBrows));
            if (F.size() == 4) {
                int odd = -1;
                for (int k = 0; k < 4; ++k) {
                    int same = 0;
                    for (int j = 0; j < 4; ++j) same += lab[j] == lab[k];
                    // A corner is odd when the other three agree with each other and not with it.
                    // Two against two gives none, and the quad is decided by its centre.
                    if (same == 1 && lab[(k + 1) % 4] == lab[(k + 2) % 4] && lab[(k + 2) % 4] == lab[(k + 3) % 4]) odd = k;
                }
                if (odd >= 0) {
                    int a = F[odd], b = F[(odd + 1) % 4], cc = F[(odd + 2) % 4], d = F[(odd + 3) % 4];
                    // The corner triangle joins the odd corner's region when the diagonal's
                    // middle lies in that region too, so borders cut quads only where they run.
                    int mid = region_of((m.p[b] + m.p[d]) * 0.5, gSkin, gScalp, gBrows);
                    faces.push_back({a, b, d}); groups.push_back(mid == lab[odd] ? lab[odd] : lab[(odd + 2) % 4]);
                    // Both triangles share the diagonal and keep the quad's outer edges, so
                    // neighbouring faces still fit and the shell stays closed.
                    faces.push_back({b, cc, d}); groups.push_back(lab[(odd + 2) % 4]);
                    continue;
                }
            }
            faces.push_back(F);
            groups.push_back(region_of(c, gSkin, gScalp, gBrows));
        }
        m.faces.swap(faces);
        m.faceGroup.swap(groups);
    }

    // Hair has a little volume: scalp vertices move out along their ray.
    void hair_volume(int gScalp) {
        std::vector<int> scalpCount(m.p.size(), 0), count(m.p.size(), 0);
        for (size_t f = 0; f < m.faces.size(); ++f)
            for (int v : m.faces[f]) {
                ++count[v];
                if (m.faceGroup[f] == gScalp) ++scalpCount[v];
            }
        for (size_t v = 0; v < m.p.size(); ++v)
            if (m.tag[v].part == Skin && count[v] > 0 && scalpCount[v] > 0 && v < rayDir.size()) {
                // A vertex with three of its four faces on the scalp moves 0.225 and one well
                // inside 0.3, so the hair swells from its border without a step.
                double w = (double)scalpCount[v] / count[v];
                m.p[v] = m.p[v] + rayDir[v] * (0.3 * w);
            }
    }
};

}  // namespace

void build_head(HeadMesh& head, const BuildOptions& options) {
    // Whatever the mesh held before is discarded.
    head = HeadMesh{};
    head.groups = {"skin", "scalp", "brows", "lips", "mouth", "teeth", "tongue", "eyes"};
    // These numbers are positions in the name list above and must change with it.
    const int gSkin = 0, gScalp = 1, gBrows = 2, gLips = 3, gMouth = 4, gTeeth = 5, gTongue = 6, gEyes = 7;
    Builder b(head, options);
    b.make_rows();
    b.make_columns();
    b.make_skin();
    b.skin_faces();
    b.shape_details();
    b.make_mouth_bag(gLips, gMouth);
    b.make_lid_tubes(gSkin, gMouth);
    b.make_teeth(gTeeth);
    b.make_tongue(gTongue);
    b.make_eyeballs(gEyes);
    // Has to come before the smoothing, which finds its borders by comparing the groups of
    // neighbouring faces.
    b.assign_groups(gSkin, gScalp, gBrows, gLips);
    b.smooth_borders(gScalp, -1, 8);
    b.smooth_borders(gBrows, -1, 2);
    // Stays last of the shaping steps: a later smoothing would cast the border back onto the
    // surface and lose the added volume.
    b.hair_volume(gScalp);
    // Lid closing angles per eye-slit column (rotation about the eye's x axis).
    for (int s = 0; s < 2; ++s) {
        int sign = s ? 1 : -1;
        P3 E = head.lm.eye[s];
        // The corners are left out, since a shared vertex has no gap to close.
        for (int c = b.eyeIn + 1; c < b.eyeOut; ++c) {
            int i = b.col(sign * c);
            int up = b.id[b.rEye][i], dn = b.below_id(b.rEye, i);
            P3 qu = head.p[up] - E, qd = head.p[dn] - E;
            double au = std::atan2(qu.y, qu.z), ad = std::atan2(qd.y, qd.z);
            // The lids meet nearer the lower margin, 0.32 of the way up. With au = 0.4 and ad =
            // -0.3 they meet at -0.076, so the upper lid turns by -0.476 and the lower by 0.224.
            double meet = ad + 0.32 * (au - ad);
            // Every skin vertex of this column takes the column's angles.
            for (size_t r = 0; r < b.rows.size(); ++r) {
                // Outside the slit row both names give the same vertex, which just gets the same
                // values twice.
                for (int v : {b.id[r][i], b.below_id((int)r, i)}) {
                    head.tag[v].lidCloseU = meet - au;
                    head.tag[v].lidCloseL = meet - ad;
                }
            }
        }
    }
    // Lid weights: 1 at the margins, fading over the lid skin; tubes follow their margin.
    for (size_t v = 0; v < head.p.size(); ++v) {
        VTag& t = head.tag[v];
        if (t.part != Skin || t.lidSide == 0) continue;
        P3 E = head.lm.eye[t.side > 0 ? 1 : 0];
        P3 q = head.p[v] - E;
        // Lets the lid motion die out just past the corners, between 0.85 and 1.25.
        double lat = 1.0 - smooth(0.85, 1.25, std::fabs(t.lidS));
        if (t.lidSide > 0) {
            // Height above the resting margin: 0 on the margin gives full weight, and 1.1 higher
            // the skin no longer moves.
            double d = q.y - (Builder::lid_corner(std::clamp(t.lidS, -1.0, 1.0)) + Builder::lid_upper(std::clamp(t.lidS, -1.0, 1.0)));
            t.lidW = lat * (1.0 - smooth(0.0, 1.1, d));
        } else {
            double d = (Builder::lid_corner(std::clamp(t.lidS, -1.0, 1.0)) + Builder::lid_lower(std::clamp(t.lidS, -1.0, 1.0))) - q.y;
            t.lidW = lat * (1.0 - smooth(0.0, 0.8, d));
        }
    }
    // Runs as a loop of its own because it copies weights that the previous loop has to finish
    // first.
    for (size_t v = 0; v < head.p.size(); ++v) {
        VTag& t = head.tag[v];
        if (t.part == LidTube && t.loopVertex >= 0) {
            const VTag& lt = head.tag[t.loopVertex];
            t.lidW = lt.lidW;
            t.lidSide = lt.lidSide;
            t.lidCloseU = lt.lidCloseU;
            t.lidCloseL = lt.lidCloseL;
            t.side = lt.side;
            t.lidS = lt.lidS;
        }
    }
}

// ---------------------------------------------------------------- [SECTION] check

std::string orient_and_check(HeadMesh& m) {
    // Returns an empty string on success and a message at the first problem. By then some faces
    // may already have been turned.
    const size_t F = m.faces.size();
    std::map<std::pair<int, int>, std::vector<int>> edgeFaces;  // undirected edge -> faces
    for (size_t f = 0; f < F; ++f) {
        const auto& c = m.faces[f];
        for (size_t k = 0; k < c.size(); ++k) {
            int a = c[k], b = c[(k + 1) % c.size()];
            if (a == b) return "degenerate edge in face " + std::to_string(f);
            edgeFaces[{std::min(a, b), std::max(a, b)}].push_back((int)f);
        }
    }
    // Needed before the flood below: with exactly two faces per edge, each face has one clear
    // neighbour across each side.
    for (const auto& [e, fs] : edgeFaces)
        if (fs.size() != 2)
            return "edge " + std::to_string(e.first) + "-" + std::to_string(e.second) + " has " +
                   std::to_string(fs.size()) + " faces (not closed)";
    // Two neighbours agree when they run along their shared edge in opposite directions, so
    // finding the same direction in both means one must turn.
    auto hasDirected = [&](int f, int a, int b) {
        const auto& c = m.faces[f];
        for (size_t k = 0; k < c.size(); ++k)
            if (c[k] == a && c[(k + 1) % c.size()] == b) return true;
        return false;
    };
    std::vector<int> comp(F, -1);
    int nComp = 0;
    // Each face without a number starts a new shell, and the stack spreads from it across shared
    // edges until the shell is complete.
    for (size_t seed = 0; seed < F; ++seed) {
        if (comp[seed] >= 0) continue;
        std::vector<int> stack = {(int)seed};
        comp[seed] = nComp;
        std::vector<int> members;
        while (!stack.empty()) {
            int f = stack.back();
            stack.pop_back();
            members.push_back(f);
            const auto c = m.faces[f];
            for (size_t k = 0; k < c.size(); ++k) {
                int a = c[k], b = c[(k + 1) % c.size()];
                for (int g : edgeFaces[{std::min(a, b), std::max(a, b)}]) {
                    if (g == f) continue;
                    if (comp[g] < 0) {
                        // Turned only on first contact, before the face passes its own winding on
                        // to its neighbours.
                        if (hasDirected(g, a, b)) std::reverse(m.faces[g].begin(), m.faces[g].end());
                        comp[g] = nComp;
                        stack.push_back(g);
                    } else if (hasDirected(g, a, b)) {
                        // Both faces are already fixed by other paths and still disagree, so no
                        // choice of winding can work.
                        return "shell " + std::to_string(nComp) + " is not orientable";
                    }
                }
            }
        }
        // Sums signed volumes of tetrahedra from the origin, six times the real volume, but only
        // the sign counts. For a closed shell the place of the origin doesn't matter.
        double vol = 0;
        for (int f : members) {
            const auto& c = m.faces[f];
            for (size_t k = 1; k + 1 < c.size(); ++k)
                vol += dot(m.p[c[0]], cross(m.p[c[k]], m.p[c[k + 1]]));
        }
        // A negative sum means the faces agree with each other but all point inward, so the whole
        // shell is turned.
        if (vol < 0)
            for (int f : members) std::reverse(m.faces[f].begin(), m.faces[f].end());
        ++nComp;
    }
    return "";
}

}  // namespace sample
