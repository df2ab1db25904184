/*
 * Holds the stateless helpers behind both touch panels. The flags and sprites stay in the panel,
 * which passes them in on each call.
 */
#include "controls/touch_panel.h"

#include "platform/engine/game_object.h"
#include "platform/ui/image.h"

namespace bf::touch {

// Returns a pointer to the caller's own flag, so the same lookup serves both press and release.
bool* directionFlag(const std::string& direction, bool& moveRight, bool& moveLeft, bool& moveUp, bool& moveDown) {
    if (direction == "right") return &moveRight;
    if (direction == "left") return &moveLeft;
    if (direction == "up") return &moveUp;
    if (direction == "down") return &moveDown;
    return nullptr;
}

void pan(GameObject& camera, float step, bool moveLeft, bool moveRight, bool moveUp, bool moveDown,
         const HeightBand* band) {
    if (moveLeft) camera.translate({-step, 0, 0});
    if (moveRight) camera.translate({step, 0, 0});
    if (moveUp) {
        // Only the edge being moved toward is checked. With a band of 19 to 40, a camera at 45 is
        // first set to 40, then moved a step; one at 10 climbs from where it is.
        if (band && camera.position().y > band->highest) {
            const Vec3 p = camera.position();
            camera.setPosition({p.x, band->highest, p.z});
        }
        camera.translate({0, step, 0});
    }
    if (moveDown) {
        if (band && camera.position().y < band->lowest) {
            const Vec3 p = camera.position();
            camera.setPosition({p.x, band->lowest, p.z});
        }
        camera.translate({0, -step, 0});
    }
}

bool showMoveMode(GameObject* button, bool moveOn, const SpriteRef& moveUnits, const SpriteRef& selectUnits) {
    Image* image = button ? button->get<Image>() : nullptr;
    if (!image) return false;
    image->sprite = moveOn ? moveUnits : selectUnits;
    return true;
}

}  // namespace bf::touch
