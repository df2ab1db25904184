#pragma once
// A two-colour gradient over a UI element's vertices: vertical (bottom
// EndColor, top StartColor) or horizontal (left EndColor, right
// StartColor). Offset shifts every vertex toward EndColor.
#include "platform/ui/vertex_effect.h"

namespace bf {

class Gradient : public VertexEffect {
    BF_BEHAVIOUR(Gradient)
public:
    enum Type { Vertical = 0, Horizontal = 1 };
    void fields(Fields& f) override;
    void modifyMesh(std::vector<UiVertex>& vertices) override;

    int GradientType = Vertical;
    float Offset = 0;
    Color32 StartColor{255, 255, 255, 255};
    Color32 EndColor{0, 0, 0, 255};
};

}  // namespace bf
