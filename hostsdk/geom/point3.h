// Host SDK, geometry library: the host's three-float point and the products the
// plug-ins use on it. Plain value type; depends on nothing.
#pragma once

class Point3 {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Point3() = default;
    Point3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    Point3 operator+(const Point3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Point3 operator-(const Point3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Point3 operator*(float s) const { return {x * s, y * s, z * s}; }
    bool operator==(const Point3& b) const { return x == b.x && y == b.y && z == b.z; }
};

Point3 CrossProd(const Point3& a, const Point3& b);
float DotProd(const Point3& a, const Point3& b);
