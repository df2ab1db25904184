/*
 * Builds the quad of a UI element from its screen rectangle, in units relative to its pivot, and
 * passes the one vertex list through its enabled effects in turn.
 */
#include "platform/ui/vertex_effect.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

namespace bf {

namespace {
// NaN is replaced by 0 before the clamp, since comparisons with NaN cannot bring it into range.
// 0.5 gives lround(127.5) = 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clampf(std::isnan(v) ? 0 : v, 0, 1) * 255.0f)); }
}  // namespace

Color32 Color32::from(Color c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

Color Color32::toColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

std::vector<UiVertex> buildUiMesh(const GameObject& element) {
    UiRect* ui = element.get<UiRect>();
    if (!ui) return {};
    Rect sr = ui->screenRect();
    // Local units: without the canvas scale, the UI parents' and its own.
    Vec2 per = ui->screenUnitsPerCanvasUnit();
    Vec3 own = element.localScale();
    float kx = per.x * own.x, ky = per.y * own.y;
    // A zero scale gives an empty quad instead of a division by zero. A rectangle 200 pixels wide
    // with per.x 2 and own.x 0.5 has kx 1 and w 200.
    float w = kx != 0 ? sr.w / kx : 0, h = ky != 0 ? sr.h / ky : 0;
    float x0 = -ui->pivot.x * w, y0 = -ui->pivot.y * h;
    Color c{1, 1, 1, 1};
    if (Image* img = element.get<Image>()) c = img->color;
    else if (Text* t = element.get<Text>()) c = t->color;
    Color32 col = Color32::from(c);
    std::vector<UiVertex> v = {
        {{x0, y0}, col, {0, 0}},
        {{x0, y0 + h}, col, {0, 1}},
        {{x0 + w, y0 + h}, col, {1, 1}},
        {{x0 + w, y0}, col, {1, 0}},
    };
    for (const auto& b : element.behaviours())
        if (auto* fx = dynamic_cast<VertexEffect*>(b.get()); fx && fx->enabled()) fx->modifyMesh(v);
    return v;
}

}  // namespace bf
