#pragma once
// The game's rigid meshes, built in code from simple shapes. A MeshRenderer
// names one; its `size` scales it and its colour multiplies the tinted parts.
//
// Primitives, unit sized and centred on the object:
//   "cube" 1 x 1 x 1, "sphere" 1 across, "cylinder" and "capsule" 1 across
//   and 2 tall, "cone" 1 across and 1 tall (apex up), "plane" 1 x 1 facing up.
//   All of them take the whole MeshRenderer colour.
// Game meshes, at their natural size, standing on the object's position
// (base at y = 0) and facing +z:
//   "castle" keep, four corner towers and walls, about 13 x 13 and 10 tall;
//     stone grey, roofs and banners in the object's colour.
//   "castle_gate" a gate wall between two towers, about 9 wide (x), 2 deep, 7 tall.
//   "castle_broken", "castle_gate_broken" the rubble of the two, same footprints.
//   "arrow" 0.8 long along +z, centred; "bullet" 0.12 across.
//   "tree" about 5 tall; "rock" about 1.8 x 1.2 x 1.6.
//   "bomb_marker" a flat ring of radius 1, "selection_ring" a flat ring of
//     radius 0.62 just above the ground; both take the object's colour.
//   "ground" a 1 x 1 grass plane; an object with a GroundCollider draws the
//     collider's heightfield instead (see buildGround), and then neither
//     size nor offset apply: the picture matches what units walk on.
// The troop meshes ("soldier", ...) are in troop_model.h.
#include <string_view>
#include <vector>

#include "platform/render/mesh_data.h"

namespace bf {

// False, leaving `out` empty, when the name is not a rigid mesh.
bool buildMesh(std::string_view name, MeshData& out);

// The battle ground from a heightfield: (cells+1)^2 heights, row by row
// along z, x fastest, centred on the origin, size.x wide and size.y deep.
// Grass is darker in the hollows and lighter on the rises. A flat meadow
// continues from the edges far out, just below the field (scenery only).
void buildGround(const std::vector<float>& heights, int cells, Vec2 size, MeshData& out);

// The colour of the grass at a height, for a ground whose heights span lo..hi.
Color grassColor(float height, float lo, float hi);

}  // namespace bf
