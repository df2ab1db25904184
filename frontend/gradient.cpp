#include "frontend/gradient.h"

#include <algorithm>

namespace bf {

void Gradient::fields(Fields& f) {
    f.field("GradientType", GradientType);
    f.field("Offset", Offset);
    // Scene data gives colours from 0 to 1; the vertices keep 8 bits.
    Color start = StartColor.toColor(), end = EndColor.toColor();
    f.field("StartColor", start);
    f.field("EndColor", end);
    StartColor = Color32::from(start);
    EndColor = Color32::from(end);
}

void Gradient::modifyMesh(std::vector<UiVertex>& vertices) {
    if (!activeAndEnabled() || vertices.empty()) return;
    if (GradientType != Vertical && GradientType != Horizontal) return;
    auto coord = [this](const UiVertex& v) { return GradientType == Vertical ? v.position.y : v.position.x; };
    float lo = coord(vertices.front()), hi = lo;
    for (size_t i = vertices.size() - 1; i >= 1; --i) {
        float c = coord(vertices[i]);
        if (c > hi) hi = c;
        else if (c < lo) lo = c;
    }
    // An element with no extent along the axis is all StartColor: there is
    // no bottom (or left) end for EndColor to sit at.
    const bool flat = hi == lo;
    auto blend = [](uint8_t e, uint8_t s, float t) {
        return static_cast<uint8_t>(static_cast<float>(e) + (static_cast<float>(s) - static_cast<float>(e)) * t);
    };
    for (UiVertex& v : vertices) {
        float t = flat ? 1.0f : std::clamp((coord(v) - lo) * (1 / (hi - lo)) - Offset, 0.0f, 1.0f);
        v.color = {blend(EndColor.r, StartColor.r, t), blend(EndColor.g, StartColor.g, t),
                   blend(EndColor.b, StartColor.b, t), blend(EndColor.a, StartColor.a, t)};
    }
}

}  // namespace bf
