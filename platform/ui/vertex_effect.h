#pragma once
// UI mesh effects: behaviours that post-process the vertices of their
// element's graphic before it is drawn (a colour gradient, say). The
// renderer builds an element's mesh with buildUiMesh(), which runs every
// switched-on effect of the object, in the order they were added.
#include <cstdint>
#include <vector>

#include "platform/engine/behaviour.h"

namespace bf {

// 8 bits per channel, as vertex colours are stored.
struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    static Color32 from(Color c);
    Color toColor() const;
    bool operator==(const Color32&) const = default;
};

struct UiVertex {
    Vec2 position;  // canvas units, relative to the element's pivot
    Color32 color;
    Vec2 uv;
};

class VertexEffect : public Behaviour {
public:
    virtual void modifyMesh(std::vector<UiVertex>& vertices) = 0;
};

// The element's quad (bottom left, top left, top right, bottom right) in
// the colour of its Image or Text (white without one, alpha left to the
// renderer's group opacity), after its effects. Empty without a UiRect.
std::vector<UiVertex> buildUiMesh(const GameObject& element);

}  // namespace bf
