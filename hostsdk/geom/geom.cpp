// Host SDK, geometry library: point products and the affine transform.
// Standard library only.
#include <cmath>

#include "hostsdk/geom/matrix3.h"

// Computes point products and builds, combines, applies and inverts affine transforms. Rows 0 to 2
// hold the images of the axes and row 3 the translation, a layout the functions below share. The
// builders start from the identity and overwrite just the rows they need, so their results chain
// with operator*, leftmost applied first.
Point3 CrossProd(const Point3& a, const Point3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float DotProd(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Matrix3::Matrix3() { IdentityMatrix(); }

void Matrix3::IdentityMatrix() {
    m[0] = {1, 0, 0};
    m[1] = {0, 1, 0};
    m[2] = {0, 0, 1};
    m[3] = {0, 0, 0};
}

Point3 operator*(const Matrix3& a, const Point3& p) {
    return a.GetRow(0) * p.x + a.GetRow(1) * p.y + a.GetRow(2) * p.z + a.GetRow(3);
}

Point3 operator*(const Point3& p, const Matrix3& a) { return a * p; }

Matrix3 Matrix3::operator*(const Matrix3& b) const {
    Matrix3 r;
    for (int i = 0; i < 3; ++i) {
        const Point3 row = m[i];
        // Axis images are directions, so b's translation is left out here; row 3 is a point and
        // takes all of b. Moving by (1, 0, 0), then scaling by 2, gives row 3 = (2, 0, 0).
        r.m[i] = b.m[0] * row.x + b.m[1] * row.y + b.m[2] * row.z;
    }
    r.m[3] = b * m[3];
    return r;
}

Matrix3 Matrix3::Inverse() const {
    // Rows are the images of the axes, so the linear part's inverse is its adjugate
    // divided by the determinant.
    const Point3 a = m[0], b = m[1], c = m[2];
    const double det = DotProd(a, CrossProd(b, c));
    Matrix3 r;
    if (det == 0.0) return r;
    const float s = static_cast<float>(1.0 / det);
    const Point3 bc = CrossProd(b, c) * s, ca = CrossProd(c, a) * s, ab = CrossProd(a, b) * s;
    // The scaled cross products become columns: for scale (2, 4, 5), det is 40 and bc.x is 20 / 40
    // = 0.5.
    r.m[0] = {bc.x, ca.x, ab.x};
    r.m[1] = {bc.y, ca.y, ab.y};
    r.m[2] = {bc.z, ca.z, ab.z};
    const Point3 t = m[3];
    // Sends the old translation back to the origin: scale 2 with t.x = 6 gives -3.
    r.m[3] = Point3{0, 0, 0} - (r.m[0] * t.x + r.m[1] * t.y + r.m[2] * t.z);
    return r;
}

Matrix3 ScaleMatrix(const Point3& s) {
    Matrix3 r;
    r.SetRow(0, {s.x, 0, 0});
    r.SetRow(1, {0, s.y, 0});
    r.SetRow(2, {0, 0, s.z});
    return r;
}

Matrix3 RotateXMatrix(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    Matrix3 r;
    // A quarter turn takes y to z.
    r.SetRow(1, {0, c, s});
    r.SetRow(2, {0, -s, c});
    return r;
}

Matrix3 RotateYMatrix(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    Matrix3 r;
    r.SetRow(0, {c, 0, -s});
    r.SetRow(2, {s, 0, c});
    return r;
}

Matrix3 RotateZMatrix(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    Matrix3 r;
    r.SetRow(0, {c, s, 0});
    r.SetRow(1, {-s, c, 0});
    return r;
}

Matrix3 TransMatrix(const Point3& t) {
    Matrix3 r;
    r.SetRow(3, t);
    return r;
}
