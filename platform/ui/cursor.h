#pragma once
// The pointer image. Behaviours switch it between textures (selection mode
// shows its own); the backend draws it, the headless one records it.
#include "platform/engine/backend.h"
#include "platform/engine/fields.h"
#include "platform/engine/math.h"

namespace bf {

class Engine;

class Cursor {
public:
    // Shows the texture with its hotspot (pixels from its top-left corner).
    // No texture, or one the assets do not know, means the system pointer;
    // an unknown one is reported once.
    static void setCursor(Engine& engine, const SpriteRef& texture, Vec2 hotspot = {0, 0},
                          CursorMode mode = CursorMode::Auto);
};

}  // namespace bf
