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
#include <SDL2/SDL.h>
#include <stb/stb_image.h>

#include "platform/ads/ad_sdk.h"
#include "platform/engine/input.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/gui.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

#include "platform/sdl/audio_mixer.h"
#include "platform/sdl/cursor_image.h"
#include "platform/sdl/window_backend.h"
#endif

namespace bf {
namespace {

#if BF_HAVE_WINDOW

// Opens a hidden window, draws small scenes through the engine's backend and judges the frames by
// reading their screenshots back as pixels. A test sets up its objects, wakes them, steps the
// world, presents and only then takes the screenshot, since that needs a frame already shown. The
// checks use colour counts, averages over bands and single pixels rather than a stored reference
// picture, so shading may vary a little. Render and quality settings are static and outlive a
// test, so a test that changes them resets them at its end. Without a display the window tests
// skip themselves.
constexpr Color kBlue{0.2f, 0.4f, 0.9f, 1};
constexpr Color kRed{0.9f, 0.2f, 0.15f, 1};

// Puts the object in the scene without waking it; the caller does that once everything is in
// place. The yaw is in degrees about the vertical axis, and the colour is the side colour for
// troops and castles.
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
    // From 14 up and tilted 30 degrees down, the middle of the view meets the ground 14 / tan 30 =
    // about 24 units ahead, close to the origin between the two armies.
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
    // 120 units in 60 cells makes cells 2 units wide. The collider and the renderer of the
    // "ground" mesh sit on the same object.
    g->size = {120, 120};
    g->cells = 60;
    g->relief = 0.6f;
    ground->add<MeshRenderer>()->mesh = "ground";

    const char* troops[] = {"soldier", "spearman", "archer", "gunner", "wizard", "skeleton"};
    for (int i = 0; i < 6; ++i) {
        // The rows run from z = -6 to z = 5. Both armies use the same depths, so neither side is
        // nearer to the camera.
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
    // Waking comes last, so whatever a component reads when it wakes already has its final value.
    for (GameObject* o : w.scene().allObjects()) w.wake(o);
}

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    bool load(const std::string& path) {
        int n = 0;
        // The final 3 makes stb_image deliver three bytes per pixel whatever the file holds; n
        // only receives the file's own channel count. Rows run from the top down without padding.
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
        if (!data) return false;
        // The pixels are copied so that stb's buffer can be freed at once and the Picture owns its
        // data.
        rgb.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        stbi_image_free(data);
        return true;
    }
};

std::unique_ptr<Backend> openWindow() {
    // A null result means there is no display. Callers must test for it before use and skip.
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
    // Stepping advances the world, and presenting draws the frame that the screenshot then saves.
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
            // Keeps the top four bits of each channel, so (200, 100, 50) becomes 0xC63.
            // Differences within a step of 16 mostly vanish, and the count reflects real variety
            // in the picture.
            colours.insert((r >> 4) << 8 | (g >> 4) << 4 | (bl >> 4));
            // Saturated side colours; the sky's blue is far paler than this.
            if (bl > 110 && r * 10 < bl * 4 && g * 10 < bl * 7) ++blue, blueX += x;
            // The ratios tell a side colour from grey in light and shade alike: kRed at full light
            // is about (229, 51, 38) and passes easily. The comma keeps the count and the sum of
            // columns under the one condition.
            if (r > 110 && g * 2 < r && bl * 2 < r) ++red, redX += x;
            if (g > 70 && g > r + 15 && g > bl + 15) ++green;
        }
    EXPECT_GT(colours.size(), 60u) << "a flat picture";
    EXPECT_GT(green, pic.w * pic.h / 5) << "the grass should cover much of the view";
    // These two must be ASSERTs, because the counts are divisors below.
    ASSERT_GT(blue, 400) << "blue troops and castle";
    ASSERT_GT(red, 400) << "red troops and castle";
    // Left and right on screen are the camera's left and right (no mirroring).
    EXPECT_LT(blueX / blue, pic.w * 0.5);
    // blueX and redX are sums of columns, so dividing by the counts gives each colour's mean
    // column.
    EXPECT_GT(redX / red, pic.w * 0.5);
}

TEST(WindowBackend, NoScreenshotBeforeTheFirstFrameNorIntoAMissingFolder) {
    test::World w;
    auto backend = openWindow();
    if (!backend) GTEST_SKIP() << "no display";
    EXPECT_FALSE(backend->screenshot(test::World::tempDir() + "/none.png"));
    EXPECT_TRUE(log::contains("no frame has been shown yet"));
    backend->present(w.engine());
    // The frame exists by now, so only the path can fail: the backend does not create the folder.
    EXPECT_FALSE(backend->screenshot(test::World::tempDir() + "/no such folder/shot.png"));
    EXPECT_TRUE(log::contains("cannot write the screenshot"));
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
    // The mesh is looked up in a drawn frame, so three frames show that the report is not
    // repeated.
    for (int i = 0; i < 3; ++i) w.engine().backend().present(w.engine());
    int lines = 0;
    for (const std::string& l : log::captured()) lines += l.find("'teapot'") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(w.engine().backend().screenshot(test::World::tempDir() + "/empty.png"));
}

// A window over a scene with a camera on the sky and the grass, drawn
// and read back.
class WindowScene : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, so the bodies may use the backend without
    // asking again. The objects are left asleep for the test to add its own before calling
    // wakeAll().
    void SetUp() override {
        auto backend = openWindow();
        if (!backend) GTEST_SKIP() << "no display";
        w.engine().setBackend(std::move(backend));
        GameObject* cam = w.object("Main Camera", {0, 3, -10});
        cam->setTag("MainCamera");
        cam->add<Camera>();
        GameObject* ground = w.object("Battle ground");
        ground->add<GroundCollider>()->size = {60, 60};
        ground->add<MeshRenderer>()->mesh = "ground";
    }
    void wakeAll() {
        for (GameObject* o : w.scene().allObjects()) w.wake(o);
    }
    // Steps once so that changes made since the last picture take effect, then presents and reads
    // the frame back. A second call in one test overwrites the file, but the earlier Picture keeps
    // its own pixels.
    Picture draw() {
        w.step(1);
        w.engine().backend().present(w.engine());
        const std::string path = test::World::tempDir() + "/" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
        Picture pic;
        // EXPECT rather than ASSERT, because an ASSERT can only be used in a function returning
        // void.
        EXPECT_TRUE(w.engine().backend().screenshot(path));
        EXPECT_TRUE(pic.load(path));
        return pic;
    }
    // A UI rectangle in canvas units (pixels on a 720-high screen), origin bottom left.
    GameObject* panel(GameObject* parent, Rect r, Color c) {
        GameObject* o = w.scene().create("panel", parent);
        auto* ui = o->add<UiRect>();
        // With anchors and pivot all at zero, the anchored position is the panel's lower left
        // corner measured from that of its parent.
        ui->anchorMin = ui->anchorMax = {0, 0};
        ui->pivot = {0, 0};
        ui->anchoredPosition = {r.x, r.y};
        ui->sizeDelta = {r.w, r.h};
        o->add<Image>()->color = c;
        return o;
    }
    test::World w;
};

// The colour at a pixel given with its origin at the bottom left, as the game counts.
Color pixel(const Picture& p, int x, int yFromBottom) {
    // The rows are stored from the top, so in a picture 720 high a height of 60 reads row 659.
    // Both coordinates must lie inside the picture.
    const unsigned char* c = &p.rgb[(static_cast<size_t>(p.h - 1 - yFromBottom) * p.w + x) * 3];
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1};
}

void expectColor(Color got, Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 0.03f) << what;
    EXPECT_NEAR(got.g, want.g, 0.03f) << what;
    EXPECT_NEAR(got.b, want.b, 0.03f) << what;
}

TEST_F(WindowScene, DrawsCanvasImagesInOrderAndHidesWhatIsScaledAwayOrTransparent) {
    GameObject* canvas = w.scene().create("Canvas");
    canvas->add<Canvas>();
    // Red covers x from 20 to 220 and blue from 120 to 320. A pixel at 60 is therefore red alone,
    // while one at 200 lies in the overlap and shows which was drawn last.
    panel(canvas, {20, 20, 200, 100}, {1, 0, 0, 1});
    GameObject* top = panel(canvas, {120, 20, 200, 100}, {0, 0, 1, 1});  // later sibling: on top
    panel(top, {0, 0, 40, 40}, {1, 1, 0, 1});  // child of a zero-scaled panel: hidden with it
    GameObject* ghost = panel(canvas, {400, 20, 100, 100}, {0, 1, 0, 1});
    ghost->add<CanvasGroup>()->alpha = 0;
    GameObject* label = w.scene().create("label", canvas);
    auto* lr = label->add<UiRect>();
    lr->anchorMin = lr->anchorMax = {0, 0};
    lr->pivot = {0, 0};
    lr->anchoredPosition = {600, 20};
    lr->sizeDelta = {300, 100};
    auto* text = label->add<Text>();
    text->text = "WWWW";
    text->fontSize = 60;
    text->color = {1, 1, 1, 1};
    wakeAll();

    Picture pic = draw();
    expectColor(pixel(pic, 60, 60), {1, 0, 0, 1}, "first image");
    expectColor(pixel(pic, 200, 60), {0, 0, 1, 1}, "the later sibling covers the first");
    Color under = pixel(pic, 450, 60);
    // The panel's own green would read 1.0 here; the scene behind it is darker.
    EXPECT_LT(under.g, 0.9f) << "a group at alpha 0 shows nothing";
    int white = 0;
    for (int x = 600; x < 900; ++x)
        for (int y = 20; y < 120; ++y) white += pixel(pic, x, y).r > 0.95f && pixel(pic, x, y).b > 0.95f;
    EXPECT_GT(white, 500) << "the label's letters";

    // A zero in x alone is enough to hide the panel. The point (130, 30) lay inside the yellow
    // child, so finding red there shows that the child went with its parent.
    top->setLocalScale({0, 1, 1});
    Picture gone = draw();
    expectColor(pixel(gone, 200, 60), {1, 0, 0, 1}, "a panel scaled to nothing is not drawn");
    expectColor(pixel(gone, 130, 30), {1, 0, 0, 1}, "nor its children");
}

// A box in GUI coordinates (origin top left), drawn each GUI pass.
class Boxer : public Behaviour {
    BF_BEHAVIOUR(Boxer)
public:
    void onGUI() override {
        GuiStyle st;
        st.background = {0, 1, 0, 1};
        engine().gui().box({1000, 10, 200, 100}, "", st);
    }
};

TEST_F(WindowScene, DrawsGuiBoxesAndTheAdvertisementsOnScreen) {
    w.object("boxer")->add<Boxer>();
    wakeAll();
    AdSdk& ads = w.engine().ads();
    auto banner = ads.createBanner("ca-app-pub-5302841967730468/4187306129", AdSize::banner(), AdPosition::TopLeft);
    banner->loadAd(AdRequest::Builder().build());
    w.run(1.0);
    ASSERT_TRUE(banner->loaded());
    const std::vector<AdView> views = ads.onScreen();
    ASSERT_EQ(views.size(), 1u);
    Picture pic = draw();
    // The box spans 10 to 110 from the top, so 60 is its middle; pixel() counts from the bottom,
    // hence 720 - 60.
    expectColor(pixel(pic, 1100, 720 - 60), {0, 1, 0, 1}, "the GUI box, 10 pixels below the top");
    const AdView& v = views.front();
    // The view's rectangle counts from the bottom left as pixel() does. The sample is taken 3
    // pixels above its lower edge, halfway along.
    expectColor(pixel(pic, static_cast<int>(v.rect.x + v.rect.w * 0.5f), static_cast<int>(v.rect.y + 3)), v.background,
                "the banner's background");

    auto inter = ads.createInterstitial("ca-app-pub-5302841967730468/8630592714");
    inter->loadAd(AdRequest::Builder().build());
    w.run(1.0);
    ASSERT_TRUE(inter->isLoaded());
    inter->show();
    w.step(2);
    std::vector<AdView> now = ads.onScreen();
    ASSERT_FALSE(now.empty());
    ASSERT_EQ(now.back().kind, AdView::Kind::Interstitial);
    Picture full = draw();
    expectColor(pixel(full, 640, 40), now.back().background, "the interstitial covers the battle");
    expectColor(pixel(full, 20, 300), now.back().background, "edge to edge");
}

TEST_F(WindowScene, FeedsDeviceEventsIntoTheInput) {
    wakeAll();
    Engine& e = w.engine();
    // SDL copies the event into its queue and returns 1 on success, so the caller may change and
    // reuse the same struct for the next key.
    auto push = [](SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError(); };
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.state = SDL_PRESSED;
    for (SDL_Keycode code : {SDLK_a, SDLK_SPACE, SDLK_LEFT, SDLK_ESCAPE}) {
        k.key.keysym.sym = code;
        push(k);
    }
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 100;
    m.motion.y = 20;
    push(m);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_RIGHT;
    b.button.x = 100;
    b.button.y = 20;
    push(b);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    wheel.wheel.preciseY = 2;
    push(wheel);
    // The input frame is opened before the queue is drained, so the presses count as made in this
    // frame.
    e.input().beginFrame();
    e.backend().pollEvents(e);
    const Input& in = e.input();
    for (const char* key : {"a", "space", "left", "escape"}) EXPECT_TRUE(in.keyPressed(key)) << key;
    EXPECT_EQ(in.pointer().x, 100);
    EXPECT_EQ(in.pointer().y, 700) << "20 pixels below the top of a 720-high window";
    EXPECT_TRUE(in.buttonPressed(PointerButton::Secondary));
    EXPECT_FALSE(in.button(PointerButton::Primary));
    // Two wheel notches give 0.2, so each one is worth 0.1.
    EXPECT_NEAR(in.axis("Mouse ScrollWheel"), 0.2f, 1e-6f);
    // Escape was among the keys sent, and it must not ask to quit by itself.
    EXPECT_FALSE(e.quitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    e.backend().pollEvents(e);
    EXPECT_TRUE(e.quitRequested());
}

TEST_F(WindowScene, FollowsTheWindowsSizeAndShootsAtIt) {
    wakeAll();
    // SDL gives back the window whose GL context is current on this thread, so the backend need
    // not expose it.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 800, 600);
    Engine& e = w.engine();
    // The window system may apply the new size late, so the loop polls for up to about a second
    // and stops as soon as the backend reports it.
    for (int i = 0; i < 100 && e.backend().width() != 800; ++i) {
        SDL_Delay(10);
        e.backend().pollEvents(e);
    }
    ASSERT_EQ(e.backend().width(), 800);
    EXPECT_EQ(e.backend().height(), 600);
    EXPECT_EQ(e.screenWidth(), 800) << "the cameras and the UI see the new size";
    Picture pic = draw();
    EXPECT_EQ(pic.w, 800);
    EXPECT_EQ(pic.h, 600);
}

TEST_F(WindowScene, AmbientLightAndQualitySettingsTakeEffect) {
    wakeAll();
    // Mean of r + g + b, from 0 to 3, over the lowest 200 rows. Every fourth column is read, which
    // is why the divisor is a quarter of the width.
    auto groundBrightness = [](const Picture& p) {
        double sum = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < p.w; x += 4) {
                Color c = pixel(p, x, y);
                sum += c.r + c.g + c.b;
            }
        return sum / (200.0 * p.w / 4);
    };
    RenderSettings::ambientLight = {0.1f, 0.1f, 0.1f, 1};
    const double dim = groundBrightness(draw());
    RenderSettings::ambientLight = {1, 1, 1, 1};
    const double bright = groundBrightness(draw());
    EXPECT_GT(bright, dim + 0.15) << "the brightness setting lights the field";
    // Multisampling and no shadows: another path through the frame, same picture.
    QualitySettings::antiAliasing = 4;
    QualitySettings::shadowDistance = 0;
    const double smooth = groundBrightness(draw());
    // The ambient light is still at full, so this frame is comparable with `bright` and not with
    // `dim`.
    EXPECT_NEAR(smooth, bright, 0.05);
    RenderSettings::reset();
    QualitySettings::reset();
}

TEST(CursorImages, TheGamesPointersAreDrawnAndOthersAreNot) {
    CursorImage arrow, select, none;
    ASSERT_TRUE(cursorImage("cursor", arrow));
    ASSERT_EQ(arrow.rgba.size(), static_cast<size_t>(arrow.size * arrow.size));
    // Reads the fourth byte in memory, so the answer does not depend on the machine's byte order.
    auto alpha = [](const CursorImage& c, int x, int y) {
        return reinterpret_cast<const unsigned char*>(&c.rgba[static_cast<size_t>(y * c.size + x)])[3];
    };
    EXPECT_GT(alpha(arrow, 1, 2), 200) << "the arrow's tip is at the hotspot (0, 0)";
    EXPECT_EQ(alpha(arrow, arrow.size - 2, 2), 0);
    ASSERT_TRUE(cursorImage("Cursor_Select", select)) << "names are matched without case";
    EXPECT_GT(alpha(select, 16, 10), 200) << "a crosshair around the middle";
    EXPECT_NE(arrow.rgba, select.rgba);
    EXPECT_FALSE(cursorImage("flower", none));
    EXPECT_FALSE(cursorImage("", none));
}

// The mixer on SDL's dummy driver: sounds play for real time, so the
// voices of a clip are still sounding right after it was started.
TEST(AudioMixer, CapsTheVoicesOfOneSourcePlayingOneClip) {
    test::World w;  // quiet, fresh log
    // SDL reads the variable when its audio starts, so it must be set before open().
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioMixer mixer;
    ASSERT_TRUE(mixer.open());
    for (int i = 0; i < 10; ++i) mixer.play("explosion", 1, 1.0f);
    EXPECT_EQ(mixer.voices(), AudioMixer::kVoicesPerClip);
    mixer.play("explosion", 2, 1.0f);  // another source
    mixer.play("strike", 1, 1.0f);     // another clip
    // The cap counts each pair of source and clip on its own, so both of these sounds add a voice
    // although the first pair is full.
    EXPECT_EQ(mixer.voices(), AudioMixer::kVoicesPerClip + 2);
    mixer.play("no such clip", 3, 1.0f);
    mixer.play("no such clip", 3, 1.0f);
    // An unknown name still sounds: both plays add a voice, and the log names the clip only once.
    EXPECT_EQ(mixer.voices(), AudioMixer::kVoicesPerClip + 4);
    int lines = 0;
    for (const std::string& l : log::captured()) lines += l.find("'no such clip'") != std::string::npos;
    EXPECT_EQ(lines, 1);
    mixer.setMasterVolume(1.7f);
    EXPECT_FLOAT_EQ(mixer.masterVolume(), 1.0f);
}

TEST_F(WindowScene, ShadowsFallNearAndFarWithEveryCascadeCountAndFit) {
    GameObject* sun = w.object("Sun");
    // Light falling 60 degrees down toward +z shifts a shadow forward by height / tan 60: about
    // 0.7 for the near slab at 1.2 and 2.9 for the far one at 5.
    sun->setRotation(Quat::euler(60, 0, 0));
    sun->add<Light>()->shadows = true;
    // Two floating slabs: one near the camera, low enough not to hide the
    // far one's shadow, which falls far down the field.
    for (auto [at, size] : {std::pair{Vec3{0, 1.2f, -2}, Vec3{3, 0.3f, 3}}, {Vec3{0, 5, 20}, Vec3{8, 0.5f, 8}}}) {
        GameObject* slab = w.object("slab", at);
        auto* mr = slab->add<MeshRenderer>();
        mr->mesh = "cube";
        mr->size = size;
    }
    wakeAll();
    // Mean brightness of a band of rows (from the bottom): where each slab's shadow lands.
    auto band = [](const Picture& p, int y0, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = p.w / 2 - 100; x < p.w / 2 + 100; ++x) {
                Color c = pixel(p, x, y);
                sum += c.r + c.g + c.b;
            }
        return sum / ((y1 - y0) * 200.0);
    };
    // A shadow distance of 0 turns shadows off. This frame is the baseline, with the slabs
    // themselves in the same places as in the later ones.
    QualitySettings::shadowDistance = 0;
    const Picture lit = draw();
    const double nearLit = band(lit, 120, 200), farLit = band(lit, 285, 320);
    for (int cascades : {0, 2, 4})
        for (int fit : {0, 1}) {
            SCOPED_TRACE("cascades " + std::to_string(cascades) + (fit ? ", stable fit" : ", close fit"));
            QualitySettings::shadowDistance = 120;
            QualitySettings::shadowCascades = cascades;
            QualitySettings::shadowProjection = fit;
            const Picture shaded = draw();
            EXPECT_LT(band(shaded, 120, 200), nearLit - 0.08) << "the near slab's shadow";
            EXPECT_LT(band(shaded, 285, 320), farLit - 0.08) << "the far slab's shadow";
        }
    // Shadows end at the shadow distance: the far slab's shadow goes first.
    QualitySettings::shadowDistance = 20;
    // The near shadow lies about 9 units from the camera and the far one about 33, so a reach of
    // 20 falls between them.
    const Picture shortReach = draw();
    EXPECT_NEAR(band(shortReach, 285, 320), farLit, 0.03);
    EXPECT_LT(band(shortReach, 120, 200), nearLit - 0.08);
    QualitySettings::reset();
}

#else

// Keeps the suite's name in the results as a skip when the window code is not compiled in.
TEST(WindowBackend, NotBuilt) { GTEST_SKIP() << "built without the window"; }

#endif

}  // namespace
}  // namespace bf
