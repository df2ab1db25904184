// The windowed backend drawing a small battle under a real GL context
// (Xvfb in CI): the picture must show the ground, both sides' troops on
// their own sides of the screen, and the castles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/engine/camera.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_effect.h"
#include "platform/render/render_settings.h"
#include "tests/support/world.h"

#if BF_HAVE_WINDOW
#include <stb/stb_image.h>

#include "platform/sdl/audio_mixer.h"
#include "platform/sdl/window_backend.h"
#endif

namespace bf {
namespace {

#if BF_HAVE_WINDOW

constexpr Color kBlue{0.2f, 0.4f, 0.9f, 1};
constexpr Color kRed{0.9f, 0.2f, 0.15f, 1};

GameObject* withMesh(test::World& w, const std::string& name, const std::string& mesh, Vec3 at, Color c,
                     float yaw = 0) {
    GameObject* o = w.object(name, at);
    o->setRotation(Quat::euler(0, yaw, 0));
    auto* mr = o->add<MeshRenderer>();
    mr->mesh = mesh;
    mr->color = c;
    return o;
}

// Ground, a camera looking over it toward +z, the sun, and a blue army
// on the left facing a red army on the right.
void buildBattle(test::World& w) {
    GameObject* cam = w.object("Main Camera", {0, 14, -24});
    cam->setTag("MainCamera");
    cam->setRotation(Quat::euler(30, 0, 0));
    cam->add<Camera>()->fieldOfView = 55;

    GameObject* sun = w.object("Sun");
    sun->setRotation(Quat::euler(50, -30, 0));
    auto* light = sun->add<Light>();
    light->shadows = true;

    GameObject* ground = w.object("Battle ground");
    auto* g = ground->add<GroundCollider>();
    g->size = {120, 120};
    g->cells = 60;
    g->relief = 0.6f;
    ground->add<MeshRenderer>()->mesh = "ground";

    const char* troops[] = {"soldier", "spearman", "archer", "gunner", "wizard", "skeleton"};
    for (int i = 0; i < 6; ++i) {
        float z = -6.0f + static_cast<float>(i) * 2.2f;
        withMesh(w, "blue", troops[i], {-7, 0, z}, kBlue, 90);
        withMesh(w, "red", troops[i], {7, 0, z}, kRed, -90);
    }
    withMesh(w, "Player castle", "castle", {-22, 0, 14}, kBlue, 90);
    withMesh(w, "Enemy castle", "castle", {22, 0, 14}, kRed, -90);
    withMesh(w, "gate", "castle_gate", {0, 0, 22}, kRed);
    withMesh(w, "tree", "tree", {-3, 0, 10}, {1, 1, 1, 1});
    withMesh(w, "rock", "rock", {3, 0, 4}, {0.7f, 0.7f, 0.7f, 1});
    GameObject* fx = w.object("Dust", {0, 0.2f, -2});
    auto* p = fx->add<ParticleEffect>();
    p->kind = "explosion";
    p->looping = true;
    for (GameObject* o : w.scene().allObjects()) w.wake(o);
}

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    bool load(const std::string& path) {
        int n = 0;
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
        if (!data) return false;
        rgb.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        stbi_image_free(data);
        return true;
    }
};

std::unique_ptr<Backend> openWindow() {
    if (!std::getenv("DISPLAY")) return nullptr;
    WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    return makeWindowBackend(o);
}

TEST(WindowBackend, DrawsBothArmiesOnTheirSidesOfTheBattlefield) {
    test::World w;
    auto backend = openWindow();
    if (!backend) GTEST_SKIP() << "no display";
    w.engine().setBackend(std::move(backend));
    buildBattle(w);
    w.step(5);
    Backend& b = w.engine().backend();
    EXPECT_EQ(b.width(), 1280);
    EXPECT_EQ(b.height(), 720);
    b.present(w.engine());
    const std::string path = test::World::tempDir() + "/battle.png";
    ASSERT_TRUE(b.screenshot(path));

    Picture pic;
    ASSERT_TRUE(pic.load(path));
    ASSERT_EQ(pic.w, 1280);
    ASSERT_EQ(pic.h, 720);
    std::set<int> colours;
    long blue = 0, red = 0, green = 0;
    double blueX = 0, redX = 0;
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            const unsigned char* p = &pic.rgb[(static_cast<size_t>(y) * pic.w + x) * 3];
            int r = p[0], g = p[1], bl = p[2];
            colours.insert((r >> 4) << 8 | (g >> 4) << 4 | (bl >> 4));
            // Saturated side colours; the sky's blue is far paler than this.
            if (bl > 110 && r * 10 < bl * 4 && g * 10 < bl * 7) ++blue, blueX += x;
            if (r > 110 && g * 2 < r && bl * 2 < r) ++red, redX += x;
            if (g > 70 && g > r + 15 && g > bl + 15) ++green;
        }
    EXPECT_GT(colours.size(), 60u) << "a flat picture";
    EXPECT_GT(green, pic.w * pic.h / 5) << "the grass should cover much of the view";
    ASSERT_GT(blue, 400) << "blue troops and castle";
    ASSERT_GT(red, 400) << "red troops and castle";
    // Left and right on screen are the camera's left and right (no mirroring).
    EXPECT_LT(blueX / blue, pic.w * 0.5);
    EXPECT_GT(redX / red, pic.w * 0.5);
}

TEST(WindowBackend, NoScreenshotBeforeTheFirstFrame) {
    test::World w;
    auto backend = openWindow();
    if (!backend) GTEST_SKIP() << "no display";
    EXPECT_FALSE(backend->screenshot(test::World::tempDir() + "/none.png"));
    EXPECT_TRUE(log::contains("no frame has been shown yet"));
}

TEST(WindowBackend, AnEmptySceneStillPresentsAndUnknownMeshesAreReportedOnce) {
    test::World w;
    auto backend = openWindow();
    if (!backend) GTEST_SKIP() << "no display";
    w.engine().setBackend(std::move(backend));
    w.engine().backend().present(w.engine());  // no camera at all
    GameObject* cam = w.object("Main Camera", {0, 2, -5});
    cam->setTag("MainCamera");
    cam->add<Camera>();
    withMesh(w, "odd", "teapot", {0, 0, 0}, kRed);
    for (GameObject* o : w.scene().allObjects()) w.wake(o);
    w.step(1);
    for (int i = 0; i < 3; ++i) w.engine().backend().present(w.engine());
    int lines = 0;
    for (const std::string& l : log::captured()) lines += l.find("'teapot'") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(w.engine().backend().screenshot(test::World::tempDir() + "/empty.png"));
}

// The mixer on SDL's dummy driver: sounds play for real time, so the
// voices of a clip are still sounding right after it was started.
TEST(AudioMixer, CapsTheVoicesOfOneSourcePlayingOneClip) {
    test::World w;  // quiet, fresh log
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioMixer mixer;
    ASSERT_TRUE(mixer.open());
    for (int i = 0; i < 10; ++i) mixer.play("explosion", 1, 1.0f);
    EXPECT_EQ(mixer.voices(), AudioMixer::kVoicesPerClip);
    mixer.play("explosion", 2, 1.0f);  // another source
    mixer.play("strike", 1, 1.0f);     // another clip
    EXPECT_EQ(mixer.voices(), AudioMixer::kVoicesPerClip + 2);
    mixer.play("no such clip", 3, 1.0f);
    mixer.play("no such clip", 3, 1.0f);
    EXPECT_EQ(mixer.voices(), AudioMixer::kVoicesPerClip + 4);
    int lines = 0;
    for (const std::string& l : log::captured()) lines += l.find("'no such clip'") != std::string::npos;
    EXPECT_EQ(lines, 1);
    mixer.setMasterVolume(1.7f);
    EXPECT_FLOAT_EQ(mixer.masterVolume(), 1.0f);
}

#else

TEST(WindowBackend, NotBuilt) { GTEST_SKIP() << "built without the window"; }

#endif

}  // namespace
}  // namespace bf
