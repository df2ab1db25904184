#include "platform/render/mesh_renderer.h"

#include "platform/render/mesh_data.h"
#include "platform/render/meshes.h"
#include "platform/render/troop_model.h"

namespace bf {

void MeshRenderer::fields(Fields& f) {
    f.field("mesh", mesh);
    f.field("color", color);
    f.field("size", size);
    f.field("offset", offset);
    f.field("castShadows", castShadows);
}

// Unknown meshes would only show as missing shapes in the window.
void MeshRenderer::checkData(std::vector<std::string>& problems) const {
    MeshData scratch;
    if (!troopKind(mesh) && !buildMesh(mesh, scratch)) problems.push_back("field 'mesh': no mesh named '" + mesh + "'");
}

}  // namespace bf
