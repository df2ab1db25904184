#pragma once
// A light: directional (the sun, casts the shadows), point or spot.
#include <string>

#include "platform/engine/behaviour.h"

namespace bf {

class Light : public Behaviour {
    BF_BEHAVIOUR(Light)
public:
    void fields(Fields& f) override;
    std::string type = "directional";  // directional, point, spot
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;  // full cone angle, degrees
    bool shadows = false;
};

}  // namespace bf
