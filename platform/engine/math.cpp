/*
 * Builds rotations from angles or directions, converts them back to angles, and combines them with
 * position and scale into matrices for cameras and rendering. Products of quaternions and of
 * matrices both apply the right operand first, so a chain reads projection * view * model.
 * Rotating a vector, trs and view expect unit quaternions and do not check for them; normalized()
 * restores unit length. Zero directions, near-zero quaternions and near-singular matrices give
 * identity instead of dividing by almost nothing.
 */
#include "platform/engine/math.h"

#include <algorithm>

namespace bf {

// The half angle is needed because rotating a vector applies the quaternion twice: 90 degrees
// about up gives (0, 0.707, 0, 0.707), which turns +z to +x.
Quat Quat::angleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.normalized();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
    // The rightmost factor acts first. eulerAngles() is derived from this exact order, so the two
    // must change together.
    return angleAxis(yDeg, Vec3::up()) * angleAxis(xDeg, Vec3::right()) * angleAxis(zDeg, Vec3::forward());
}

Quat Quat::operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w,
            w * o.w - x * o.x - y * o.y - z * o.z};
}

// Expands q * v * q^-1 into two cross products. This holds only for unit quaternions; any other
// length distorts the result.
Vec3 Quat::operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

Quat Quat::normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) return {};
    return {x / l, y / l, z / l, w / l};
}

Quat Quat::lookRotation(Vec3 dir, Vec3 up) {
    Vec3 f = dir.normalized();
    if (f.sqrLength() < 1e-12f) return {};
    Vec3 r = cross(up, f);
    // A zero up hint also lands here, since its cross product vanishes too.
    if (r.sqrLength() < 1e-10f) {  // looking straight up or down: pick any right axis
        r = cross(Vec3::forward(), f);
        // Reached when dir and the up hint both lie along z; +x is then certain to be
        // perpendicular to f.
        if (r.sqrLength() < 1e-10f) r = Vec3::right();
    }
    r = r.normalized();
    Vec3 u = cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times the component it takes from the square root, chosen so
    // that it is not near zero. For dir = -z the diagonal is (-1, 1, -1) and the trace -1, so the
    // m11 branch runs with s = 4 and gives (0, 1, 0, 0).
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

static float wrap360(float deg) {
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 on the next line.
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    // Snap tiny negatives that round to 360 back to 0.
    if (r > 359.9999f) r = 0;
    return r;
}

// Pitch comes from asin and so lies within 90 degrees of level, which means other inputs return as
// an equivalent triple: euler(120, 0, 0) reads back as about (60, 180, 180).
Vec3 Quat::eulerAngles() const {
    Quat q = normalized();
    // Rotation matrix entries needed for the yaw * pitch * roll order.
    float r02 = 2 * (q.x * q.z + q.w * q.y);
    float r12 = 2 * (q.y * q.z - q.w * q.x);
    float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float r10 = 2 * (q.x * q.y + q.w * q.z);
    float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float r20 = 2 * (q.x * q.z - q.w * q.y);
    float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    // Rounding can push the entry slightly past 1, where asin would return NaN.
    float sx = std::clamp(-r12, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey, ez;
    // Within about 0.26 degrees of straight up or down, yaw and roll turn about the same axis and
    // cannot be separated. Roll is set to 0 and yaw takes the combined turn: (90, 30, 10) reads
    // back as (90, 20, 0).
    if (std::fabs(sx) < 0.99999f) {
        ey = std::atan2(r02, r22);
        ez = std::atan2(r10, r11);
    } else {
        ey = std::atan2(-r20, r00);
        ez = 0;
    }
    return {wrap360(ex * kRad2Deg), wrap360(ey * kRad2Deg), wrap360(ez * kRad2Deg)};
}

// Each of the first three columns is a rotated axis times its scale, so scale acts first, then
// rotation, then translation.
Mat4 Mat4::trs(Vec3 t, Quat q, Vec3 s) {
    Mat4 r;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r.m[0] = (1 - 2 * (yy + zz)) * s.x;
    r.m[1] = (2 * (xy + wz)) * s.x;
    r.m[2] = (2 * (xz - wy)) * s.x;
    r.m[3] = 0;
    r.m[4] = (2 * (xy - wz)) * s.y;
    r.m[5] = (1 - 2 * (xx + zz)) * s.y;
    r.m[6] = (2 * (yz + wx)) * s.y;
    r.m[7] = 0;
    r.m[8] = (2 * (xz + wy)) * s.z;
    r.m[9] = (2 * (yz - wx)) * s.z;
    r.m[10] = (1 - 2 * (xx + yy)) * s.z;
    r.m[11] = 0;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    r.m[15] = 1;
    return r;
}

// Clip space follows GL (-1..1 depth). The camera looks along +z, so the
// projection maps view-space +z to the far plane directly.
Mat4 Mat4::perspective(float fovYDeg, float aspect, float n, float f) {
    Mat4 r;
    float t = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
    // A default Mat4 is identity; m[15] in particular must be 0 so that w is the view depth alone.
    for (float& v : r.m) v = 0;
    r.m[0] = t / aspect;
    r.m[5] = t;
    // With m[14], z = n yields clip z = -n and w = n, so depth -1; z = f yields depth +1. n and f
    // must differ.
    r.m[10] = (f + n) / (f - n);
    r.m[11] = 1;
    r.m[14] = -2 * f * n / (f - n);
    return r;
}

Mat4 Mat4::orthographic(float halfW, float halfH, float n, float f) {
    Mat4 r;
    // The identity's last row stays, so w remains 1 and depth is linear.
    r.m[0] = 1 / halfW;
    r.m[5] = 1 / halfH;
    r.m[10] = 2 / (f - n);
    r.m[14] = -(f + n) / (f - n);
    return r;
}

Mat4 Mat4::view(Vec3 pos, Quat rot) {
    Mat4 r = trs(Vec3{}, rot.inverse(), Vec3::one());
    // Undoes the camera's position after its rotation, so pos itself maps to the origin.
    Vec3 t = rot.inverse() * (-pos);
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

Vec3 Mat4::transformPoint(Vec3 v, float* wOut) const {
    float x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12];
    float y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13];
    float z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14];
    float w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15];
    if (wOut) *wOut = w;
    // Points on the camera plane come back undivided; callers can tell by wOut, which under
    // perspective() is negative behind the camera.
    if (std::fabs(w) < 1e-12f) return {x, y, z};
    return {x / w, y / w, z / w};
}

Mat4 Mat4::inverse() const {
    const float* a = m;
    float inv[16];
    // inv holds the transposed cofactors, so dividing by the determinant gives the inverse.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 r;
    // The threshold is absolute, so tiny scales count as singular: a uniform 1e-7 has determinant
    // 1e-21 and returns identity.
    if (std::fabs(det) < 1e-20f) return r;
    det = 1.0f / det;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * det;
    return r;
}

}  // namespace bf
