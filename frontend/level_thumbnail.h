#pragma once
// A level's thumbnail on the level selection: the ground plan of the
// level's own scene file (field, castles, gates, spawn points, rocks,
// trees), drawn as UI shapes inside its object's rectangle, the field
// fitted and centred.
#include "platform/engine/behaviour.h"

namespace bf {

class LevelThumbnail : public Behaviour {
    BF_BEHAVIOUR(LevelThumbnail)
public:
    void fields(Fields& f) override { f.field("scene", sceneIndex); }
    void awake() override;
    int sceneIndex = -1;  // build index of the level drawn
    int shapes() const { return shapes_; }

private:
    int shapes_ = 0;
};

}  // namespace bf
