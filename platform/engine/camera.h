#pragma once
// A camera: perspective (or orthographic for top-down views), drawing into
// a normalised viewport of the screen. The main camera is the first active
// camera on an object tagged "MainCamera".
#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"

namespace bf {

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
};

class Camera : public Behaviour {
    BF_BEHAVIOUR(Camera)
public:
    void fields(Fields& f) override;

    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    bool orthographic = false;
    float orthographicSize = 50;   // half height in world units
    Rect viewport{0, 0, 1, 1};     // normalised, origin bottom left
    int depth = 0;                 // drawing order: higher on top
    Color background{0.45f, 0.62f, 0.82f, 1};

    static Camera* main(Scene& scene);

    // Pixel rectangle of the viewport, origin bottom left.
    Rect pixelRect() const;
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    // Screen point in pixels (origin bottom left) to a ray into the world.
    Ray screenPointToRay(Vec2 pixel) const;
    // World point to (pixel x, pixel y, distance in front of the camera).
    Vec3 worldToScreenPoint(Vec3 world) const;
};

}  // namespace bf
