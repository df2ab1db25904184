/*
 * Turns the camera's fields into matrices and converts points between screen pixels and the world.
 * Both conversions and the projection start from pixelRect(), which scales the normalised viewport
 * by the current screen size. Nothing is cached, so a resize or a moved camera counts from the
 * next call.
 */
#include "platform/engine/camera.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"

namespace bf {

void Camera::fields(Fields& f) {
    f.field("fieldOfView", fieldOfView);
    f.field("nearClip", nearClip);
    f.field("farClip", farClip);
    f.field("orthographic", orthographic);
    f.field("orthographicSize", orthographicSize);
    // The viewport is shown as two vectors. They are copied out first and written back after the
    // visit, so values the visitor stored reach the rectangle and untouched ones stay as they
    // were.
    Vec2 vpPos{viewport.x, viewport.y}, vpSize{viewport.w, viewport.h};
    f.field("viewportPosition", vpPos);
    f.field("viewportSize", vpSize);
    viewport = {vpPos.x, vpPos.y, vpSize.x, vpSize.y};
    f.field("depth", depth);
    f.field("background", background);
}

Camera* Camera::main(Scene& scene) {
    std::vector<GameObject*> tagged;
    scene.findWithTag("MainCamera", tagged);
    for (GameObject* o : tagged)
        if (Camera* c = o->get<Camera>(); c && c->enabled()) return c;
    // Callers must be ready for null: tagged objects without a camera, or with one switched off,
    // are passed over.
    return nullptr;
}

Rect Camera::pixelRect() const {
    float w = static_cast<float>(engine().screenWidth());
    float h = static_cast<float>(engine().screenHeight());
    return {viewport.x * w, viewport.y * h, viewport.w * w, viewport.h * h};
}

Mat4 Camera::viewMatrix() const { return Mat4::view(gameObject().position(), gameObject().rotation()); }

Mat4 Camera::projectionMatrix() const {
    Rect r = pixelRect();
    // A full 1280x720 view gives 1.78, so an orthographicSize of 50 spans about 89 units to each
    // side. A viewport of no height falls back to 1 instead of dividing by zero.
    float aspect = r.h > 0 ? r.w / r.h : 1;
    if (orthographic) return Mat4::orthographic(orthographicSize * aspect, orthographicSize, nearClip, farClip);
    return Mat4::perspective(fieldOfView, aspect, nearClip, farClip);
}

Ray Camera::screenPointToRay(Vec2 pixel) const {
    Rect r = pixelRect();
    // Maps the pixel to -1..1 across the viewport: 960 of 1280 gives 0.5. An empty viewport yields
    // its centre.
    float nx = r.w > 0 ? (pixel.x - r.x) / r.w * 2 - 1 : 0;
    float ny = r.h > 0 ? (pixel.y - r.y) / r.h * 2 - 1 : 0;
    Mat4 inv = (projectionMatrix() * viewMatrix()).inverse();
    // Depth -1 is the near plane and 1 the far one. Joining the two points works for both
    // projections, and the ray starts on the near plane, not at the camera.
    Vec3 nearP = inv.transformPoint({nx, ny, -1});
    Vec3 farP = inv.transformPoint({nx, ny, 1});
    return {nearP, (farP - nearP).normalized()};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    Rect r = pixelRect();
    Vec3 clip = (projectionMatrix() * viewMatrix()).transformPoint(world);
    // Projected depth is not a distance, so z is taken from the point in the camera's own axes. It
    // is negative behind the camera, where x and y do not give a usable screen position.
    Vec3 local = gameObject().rotation().inverse() * (world - gameObject().position());
    return {r.x + (clip.x + 1) * 0.5f * r.w, r.y + (clip.y + 1) * 0.5f * r.h, local.z};
}

}  // namespace bf
