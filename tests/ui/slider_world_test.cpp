// A slider in the world (a unit's health bar) shows its value by the width
// of its fill mesh, flush with the bar's left end.
#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/slider.h"
#include "tests/support/world.h"

namespace bf {
namespace {

TEST(WorldSlider, FillMeshWidthFollowsTheValue) {
    test::World w;
    GameObject* bar = w.object("Healthbar");
    auto* s = bar->add<Slider>();
    s->minValue = 0;
    s->maxValue = 200;
    s->value = 200;
    GameObject* fill = w.scene().create("Fill", bar);
    auto* m = fill->add<MeshRenderer>();
    m->size = {1.2f, 0.1f, 0.05f};
    w.wake(bar);
    EXPECT_FLOAT_EQ(m->size.x, 1.2f);
    s->setValue(50);
    EXPECT_FLOAT_EQ(m->size.x, 0.3f);
    EXPECT_FLOAT_EQ(m->offset.x - m->size.x * 0.5f, -0.6f);  // left end stays put
    s->setValue(0);
    EXPECT_FLOAT_EQ(m->size.x, 0.0f);
}

}  // namespace
}  // namespace bf
