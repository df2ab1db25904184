#include "platform/render/mesh_renderer.h"

#include <mutex>
#include <unordered_map>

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

namespace {

// Every spawned copy is checked: a volley of two thousand arrows would build
// the arrow two thousand times only to learn that it exists.
bool isMesh(const std::string& name) {
    static std::mutex guard;
    static std::unordered_map<std::string, bool> known;
    std::lock_guard<std::mutex> lock(guard);
    auto it = known.find(name);
    if (it != known.end()) return it->second;
    MeshData scratch;
    const bool found = buildMesh(name, scratch);
    // Names come from data files: only so many are kept.
    if (known.size() < 256) known.emplace(name, found);
    return found;
}

}  // namespace

// Unknown meshes would only show as missing shapes in the window.
void MeshRenderer::checkData(std::vector<std::string>& problems) const {
    if (!troopKind(mesh) && !isMesh(mesh)) problems.push_back("field 'mesh': no mesh named '" + mesh + "'");
}

}  // namespace bf
