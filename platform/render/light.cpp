/*
 * Lists a light's settings by name for Fields, with `type` under the key lightType.
 */
#include "platform/render/light.h"

namespace bf {

void Light::fields(Fields& f) {
    f.field("lightType", type);
    f.field("color", color);
    f.field("intensity", intensity);
    f.field("range", range);
    f.field("spotAngle", spotAngle);
    f.field("shadows", shadows);
}

}  // namespace bf
