#pragma once
// A scene file's ground plan, read without loading the scene: the field,
// the castles and gates of both sides, the enemy spawn points, rocks and
// trees, as seen from above. The level selection draws its thumbnails
// from it.
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace bf {

struct OutlineShape {
    enum class Kind { PlayerCastle, EnemyCastle, Gate, Spawn, Rock, Tree };
    Kind kind;
    Vec2 position;  // world x and z
    Vec2 size;      // world extent along x and z
};

struct SceneOutline {
    bool ok = false;     // the file was read and had a field
    std::string error;   // why not, when not
    Vec2 fieldCenter;    // world x and z
    Vec2 fieldSize{0, 0};
    Color fieldColor{0.36f, 0.58f, 0.28f, 1};
    std::vector<OutlineShape> shapes;
};

SceneOutline readSceneOutline(const std::string& path);

}  // namespace bf
