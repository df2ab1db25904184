// Level 1 in a hidden window: anti-aliasing, shadow cascades, texture
// quality and the quality level switched on the settings menu while the
// game runs. Every frame
// still draws, each switch changes the picture, and no GL error is logged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frontend/settings.h"
#include "platform/engine/backend.h"
#include "platform/engine/log.h"
#include "platform/render/render_settings.h"
#include "platform/ui/dropdown.h"
#include "tests/support/world.h"

#if BF_READ_PNG && BF_HAVE_WINDOW
#include <stb_image.h>

#include "platform/sdl/window_backend.h"
#endif

namespace bf {
namespace {

TEST(SettingsInTheWindow, GraphicsChoicesTakeEffectWhileTheBattleRuns) {
#if !BF_READ_PNG || !BF_HAVE_WINDOW
    GTEST_SKIP() << "built without the window";
#else
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    test::World w;
    WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    auto backend = makeWindowBackend(o);
    ASSERT_TRUE(backend);
    w.engine().setBackend(std::move(backend));
    ASSERT_TRUE(w.engine().loadSceneNow(3));
    w.step(90, 1.0 / 30);  // past the opening fade
    GameObject* menu = w.scene().find("Settings menu");
    ASSERT_TRUE(menu);
    Settings* s = menu->get<Settings>();
    ASSERT_TRUE(s);
    Backend& b = w.engine().backend();

    struct Picture {
        std::vector<unsigned char> rgb;
        size_t colours = 0;
    };
    int shot = 0;
    auto draw = [&] {
        w.step(1, 1.0 / 30);
        b.present(w.engine());
        const std::string path = test::World::tempDir() + "/settings-" + std::to_string(shot++) + ".png";
        Picture p;
        EXPECT_TRUE(b.screenshot(path));
        int pw = 0, ph = 0, n = 0;
        unsigned char* px = stbi_load(path.c_str(), &pw, &ph, &n, 3);
        if (!px) {
            ADD_FAILURE() << "no PNG at " << path;
            return p;
        }
        p.rgb.assign(px, px + static_cast<size_t>(pw) * ph * 3);
        stbi_image_free(px);
        std::set<int> colours;
        for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
            colours.insert((p.rgb[i] >> 4) << 8 | (p.rgb[i + 1] >> 4) << 4 | (p.rgb[i + 2] >> 4));
        p.colours = colours.size();
        return p;
    };
    // Pixels that differ noticeably between two pictures.
    auto changed = [](const Picture& a, const Picture& c) {
        long n = 0;
        for (size_t i = 0; i + 2 < std::min(a.rgb.size(), c.rgb.size()); i += 3) {
            int d = std::abs(a.rgb[i] - c.rgb[i]) + std::abs(a.rgb[i + 1] - c.rgb[i + 1]) +
                    std::abs(a.rgb[i + 2] - c.rgb[i + 2]);
            if (d > 12) ++n;
        }
        return n;
    };
    auto choose = [](const ObjectRef& dropdown, int index) { dropdown.get()->get<Dropdown>()->setValue(index); };

    // Start plain: no anti-aliasing, one shadow map, full textures.
    choose(s->antiAliasingDropdown, 0);
    choose(s->shadowCascadesDropdown, 0);
    choose(s->textureQualityDropdown, 0);
    const Picture plain = draw();
    const long still = changed(plain, draw());  // nothing switched: what time alone changes

    struct Step {
        const char* what;
        const ObjectRef& dropdown;
        int index;
        std::function<int()> applied;
        int expect;
    };
    const Step steps[] = {
        {"8x anti-aliasing", s->antiAliasingDropdown, 3, [&] { return b.appliedQuality().antiAliasing; }, 8},
        {"four shadow cascades", s->shadowCascadesDropdown, 2, [&] { return b.appliedQuality().shadowCascades; }, 4},
        {"eighth-size textures", s->textureQualityDropdown, 3,
         [&] { return b.appliedQuality().masterTextureLimit; }, 3},
        // Low draws the battlefield smaller and stretches it under the interface.
        {"the Low level", s->qualityDropdown, 0,
         [&] { return static_cast<int>(std::lround(b.appliedQuality().renderScale * 100)); }, 75},
    };
    Picture before = draw();
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        choose(st.dropdown, st.index);
        const Picture after = draw();
        // A driver with fewer samples gives its best and says so.
        if (st.applied() != st.expect) {
            EXPECT_TRUE(st.applied() > 0 && log::contains("this driver allows")) << st.applied();
        }
        EXPECT_GT(after.colours, 60u) << "a flat picture";
        EXPECT_GT(changed(before, after), still + 200) << "the switch shows in the picture";
        before = after;
    }
    EXPECT_FALSE(log::contains("OpenGL error"));
    EXPECT_FALSE(log::contains("cannot be made"));
    QualitySettings::reset();
#endif
}

}  // namespace
}  // namespace bf
