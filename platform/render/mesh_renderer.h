#pragma once
// What an object looks like: a procedural mesh by name, its size and its
// material colour. The renderer builds the meshes; headless runs keep the data.
#include <string>

#include "platform/engine/behaviour.h"

namespace bf {

class MeshRenderer : public Behaviour {
    BF_BEHAVIOUR(MeshRenderer)
public:
    void fields(Fields& f) override;
    void checkData(std::vector<std::string>& problems) const override;
    std::string mesh = "cube";  // cube, sphere, cylinder, cone, capsule, ground, or a troop/castle mesh name
    Color color{0.8f, 0.8f, 0.8f, 1};
    Vec3 size{1, 1, 1};         // mesh scale before the object's own
    Vec3 offset;                // in the object's own axes
    bool castShadows = true;
};

}  // namespace bf
