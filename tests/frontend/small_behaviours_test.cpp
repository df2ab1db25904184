// The small behaviours: the gradient's colours, the stats pop-up, the
// fading flash, spinning, and the effects that remove themselves.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/gradient.h"
#include "frontend/small_behaviours.h"
#include "platform/engine/input.h"
#include "platform/engine/templates.h"
#include "platform/render/light.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/world.h"

namespace bf {
namespace {

// A quad from -50 to 50 in both axes: bottom left, top left, top right,
// bottom right, all grey before the effect.
std::vector<UiVertex> quad(float height = 100) {
    const Color32 grey{90, 90, 90, 90};
    // Height 0 puts all four corners at y = 0, which leaves the vertical gradient no span to
    // measure along.
    const float h = height / 2;
    return {{{-50, -h}, grey, {}}, {{-50, h}, grey, {}}, {{50, h}, grey, {}}, {{50, -h}, grey, {}}};
}

TEST(GradientEffect, ColoursTheQuadFromEndToStart) {
    test::World world;
    GameObject* o = world.object("Panel");
    auto* g = o->add<Gradient>();
    g->StartColor = {255, 200, 100, 255};
    g->EndColor = {0, 0, 0, 255};
    // Halfway from 0 to 255 is 127.5, and the expected colour drops the fraction. The grey has
    // alpha 90, so a result with alpha 255 also shows that the effect replaces the vertex colour
    // rather than tinting it.
    const Color32 start = g->StartColor, end = g->EndColor, grey{90, 90, 90, 90}, mid{127, 100, 50, 255};
    struct Case {
        const char* what;
        int type;
        float offset;
        float height;
        Color32 bottomLeft, topLeft, topRight, bottomRight;
    };
    // Vertical runs from the end colour at the bottom to the start colour at the top, horizontal
    // from left to right. The offset moves the blend towards the end colour, and the bottom,
    // already at that colour, is held there.
    const Case cases[] = {
        {"vertical", Gradient::Vertical, 0, 100, end, start, start, end},
        {"offset 0.5: top halfway, bottom still the end colour", Gradient::Vertical, 0.5f, 100, end, mid, mid, end},
        {"horizontal", Gradient::Horizontal, 0, 100, end, end, start, start},
        {"unknown type leaves the mesh", 2, 0, 100, grey, grey, grey, grey},
        {"zero height: all the start colour", Gradient::Vertical, 0, 0, start, start, start, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g->GradientType = c.type;
        g->Offset = c.offset;
        auto v = quad(c.height);
        g->modifyMesh(v);
        EXPECT_EQ(v[0].color, c.bottomLeft);
        EXPECT_EQ(v[1].color, c.topLeft);
        EXPECT_EQ(v[2].color, c.topRight);
        EXPECT_EQ(v[3].color, c.bottomRight);
    }
    // With these settings a working effect would give the top left corner the start colour, so
    // grey there means that nothing ran.
    g->GradientType = Gradient::Vertical;
    g->Offset = 0;
    g->setEnabled(false);
    auto v = quad();
    g->modifyMesh(v);
    EXPECT_EQ(v[1].color, grey) << "a switched-off effect leaves the mesh";
}

// Goes through the mesh builder instead of calling the effect directly. The two corners checked
// are diagonal, so they get the same colours from a vertical and from a horizontal gradient, and
// the type needn't be set.
TEST(GradientEffect, ReachesTheElementsDrawnMesh) {
    test::World world;
    GameObject* canvas = world.object("Canvas");
    canvas->add<Canvas>();
    GameObject* o = world.scene().create("Panel", canvas);
    o->add<UiRect>()->sizeDelta = {200, 100};
    o->add<Image>();
    auto* g = o->add<Gradient>();
    g->StartColor = {255, 0, 0, 255};
    g->EndColor = {0, 0, 255, 255};
    auto v = buildUiMesh(*o);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].color, g->EndColor);    // bottom left
    EXPECT_EQ(v[2].color, g->StartColor);  // top right
}

class Stats : public ::testing::Test {
protected:
    Stats() {
        GameObject* canvas = world.object("Canvas");
        canvas->add<Canvas>();
        const Template* t = world.engine().templates().find("Troop button");
        EXPECT_NE(t, nullptr);
        button = world.scene().spawnLocal(*t, canvas);
        auto* r = button->get<UiRect>();
        // With anchors and pivot at zero, the position is the button's lower left corner. The
        // tests' point (150, 140) is then 50 right and 40 up from that corner, and (600, 600) is
        // well off the button.
        r->anchorMin = r->anchorMax = r->pivot = {0, 0};
        r->anchoredPosition = {100, 100};
        world.step();
    }
    // Plays one whole input frame: the state is set first, the step lets the button react to it,
    // and beginFrame then opens the next frame's input.
    void pointer(Vec2 p, bool down) {
        Input& in = world.engine().input();
        in.setPointer(p);
        in.setButton(PointerButton::Primary, down);
        world.step();
        in.beginFrame();
    }
    bool shown() { return button->child("Stats")->activeSelf(); }
    test::World world;
    GameObject* button = nullptr;
};

TEST_F(Stats, ShowWhileThePointerIsOverAndHideOnPress) {
    EXPECT_FALSE(shown()) << "hidden until the pointer comes";
    pointer({150, 140}, false);
    EXPECT_TRUE(shown());
    pointer({150, 140}, true);
    EXPECT_FALSE(shown()) << "a press hides it";
    // The first of these two frames is the release, the second plain hovering. Neither may bring
    // the pop-up back.
    pointer({150, 140}, false);
    pointer({150, 140}, false);
    EXPECT_FALSE(shown()) << "still over it: no new enter";
    pointer({600, 600}, false);
    pointer({150, 140}, false);
    EXPECT_TRUE(shown()) << "shown again on the next enter";
    pointer({600, 600}, false);
    EXPECT_FALSE(shown());
}

TEST(LightFade, HoldsThenFadesToZeroAndStaysThere) {
    test::World world;
    GameObject* o = world.object("Flash");
    auto* light = o->add<Light>();
    light->intensity = 2;
    auto* fade = o->add<csLightControl>();
    fade->Delay = 0.5f;
    fade->Down = 1;
    world.wake(o);
    // One light runs through all the cases, so the times are totals since the start. It holds 2
    // for 0.5 s and then loses 1 a second: at 1.5 s it is at 1, and at 2.5 s it reaches 0.
    struct Case {
        double until;
        float intensity, tolerance;
    };
    double t = 0;
    for (Case c : {Case{0.48, 2, 0}, Case{1.5, 1, 0.03f}, Case{2.6, 0, 0}, Case{4, 0, 0}}) {
        // The small margin absorbs rounding in the summed time. Without it, a sum just under 0.48
        // would run one more step and could start the fade.
        while (t < c.until - 1e-9) {
            world.step(1, 0.02);
            t += 0.02;
            ASSERT_GE(light->intensity, 0) << "at " << t;
        }
        EXPECT_NEAR(light->intensity, c.intensity, c.tolerance) << "at " << t;
    }
}

TEST(Spinning, PositiveSpeedTurnsTheNegativeWay) {
    struct Case {
        float speed, yaw;
    };
    // A second at speed 90 turns the object to -90 degrees, which reads back as 270.
    for (Case c : {Case{90, 270}, Case{-90, 90}}) {
        test::World world;
        GameObject* o = world.object("Castle");
        o->add<SimpleRotation>()->speed = c.speed;
        world.wake(o);
        world.run(1.0, 0.02);
        EXPECT_NEAR(o->localEulerAngles().y, c.yaw, 0.5f) << c.speed;
    }
}

TEST(SelfRemoval, ParticlesGoAfterTheirLifetimeAndEffectsOnZXOrC) {
    test::World world;
    GameObject* puff = world.object("Puff");
    puff->add<DeleteParticles>()->lifetime = 1;
    world.wake(puff);
    // A reference that can tell whether its object still exists. The plain pointer must not be
    // used once the object has removed itself.
    ObjectRef ref = puff->ref();
    world.run(0.9);
    EXPECT_TRUE(ref.live());
    world.run(0.2);
    EXPECT_FALSE(ref.live());

    // The last key, "a", is the control: the effect has to outlive it.
    for (const char* key : {"z", "x", "c", "a"}) {
        GameObject* fx = world.object("Effect");
        fx->add<DestroyEffect>();
        world.wake(fx);
        ObjectRef r = fx->ref();
        world.step();
        world.engine().input().setKey(key, true);
        world.step();
        world.engine().input().beginFrame();
        world.engine().input().setKey(key, false);
        // Made into a string because comparing the two char pointers would compare addresses, not
        // letters.
        EXPECT_EQ(r.live(), std::string(key) == "a") << key;
        // The survivor is taken out by hand, and the step after it lets the removal happen before
        // the next round.
        if (r.live()) world.scene().remove(r.get());
        world.step();
    }
}

}  // namespace
}  // namespace bf
