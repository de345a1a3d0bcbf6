// Host SDK, geometry library: the host's 4 x 3 transform (three axis rows and a
// translation row, applied to row vectors). Depends on point3.h only.
#pragma once

#include "hostsdk/geom/point3.h"

class Matrix3 {
public:
    Matrix3();  // identity
    void IdentityMatrix();
    Point3 GetRow(int i) const { return m[i]; }
    void SetRow(int i, const Point3& p) { m[i] = p; }
    // The inverse of the affine transform; a singular matrix gives the identity.
    Matrix3 Inverse() const;
    // Row-vector product: this transform applied first, then b.
    Matrix3 operator*(const Matrix3& b) const;

private:
    Point3 m[4];
};

// The transform applied to a point: p.x row 0 + p.y row 1 + p.z row 2 + row 3.
Point3 operator*(const Matrix3& a, const Point3& p);
Point3 operator*(const Point3& p, const Matrix3& a);

Matrix3 ScaleMatrix(const Point3& s);
Matrix3 RotateXMatrix(float radians);
Matrix3 RotateYMatrix(float radians);
Matrix3 RotateZMatrix(float radians);
Matrix3 TransMatrix(const Point3& t);
