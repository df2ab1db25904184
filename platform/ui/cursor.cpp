/*
 * Checks a cursor texture's name against the engine's templates and passes it to the backend, as
 * an empty name if unknown, with hotspot and mode unchanged.
 */
#include "platform/ui/cursor.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/templates.h"

namespace bf {

void Cursor::setCursor(Engine& engine, const SpriteRef& texture, Vec2 hotspot, CursorMode mode) {
    std::string name = texture.name;
    if (!name.empty() && !engine.templates().hasSprite(name)) {
        log::once("cursor:" + name, "cursor texture '{}' is not among the assets; showing the system pointer", name);
        name.clear();
    }
    engine.backend().setCursor(name, hotspot, mode);
}

}  // namespace bf
