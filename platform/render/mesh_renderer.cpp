#include "platform/render/mesh_renderer.h"

namespace bf {

void MeshRenderer::fields(Fields& f) {
    f.field("mesh", mesh);
    f.field("color", color);
    f.field("size", size);
    f.field("offset", offset);
    f.field("castShadows", castShadows);
}

}  // namespace bf
