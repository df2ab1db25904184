// The settings menu on the real "Settings menu" template: every stored key
// reaches its widget and the engine, a first run seeds the store, a stored
// 0 camera speed is kept (and the level progress with it), and the menu
// pauses a single-player battle only.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/cam_controller.h"
#include "frontend/settings.h"
#include "platform/engine/backend.h"
#include "platform/engine/input.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/templates.h"
#include "platform/render/render_settings.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "tests/support/world.h"

namespace bf {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QualitySettings::reset();
        RenderSettings::reset();
    }
    void TearDown() override {
        QualitySettings::reset();
        RenderSettings::reset();
    }
    Preferences& prefs() { return w.engine().prefs(); }
    // The menu as a scene includes it; its start runs in the next frame.
    Settings* open(bool multiplayer = false) {
        if (menu) w.scene().remove(menu);
        w.step();
        const Template* t = w.engine().templates().find("Settings menu");
        EXPECT_NE(t, nullptr);
        menu = instantiateTemplate(w.scene(), *t, nullptr);
        Settings* s = menu->get<Settings>();
        s->multiplayer = multiplayer;
        w.wake(menu);
        w.step();
        return s;
    }
    // Hidden tabs included.
    GameObject* find(const std::string& name) { return menu->findInChildren(name); }
    Dropdown* dropdown(const std::string& name) { return find(name)->get<Dropdown>(); }
    Slider* slider(const std::string& name) { return find(name)->get<Slider>(); }

    test::World w;
    GameObject* menu = nullptr;
};

// Each key: its widget, what the engine holds, a value to choose on the
// widget and what that stores. The widget is used as the player uses it:
// its change runs the bound operation.
struct KeyCase {
    const char* key;
    const char* widget;
    bool isSlider;
    float choose;        // dropdown index or slider value
    float stored;        // what the store then holds
    std::function<float()> engine;
    float engineAfter;   // the engine's value after the choice
};

TEST_F(SettingsTest, EveryKeyIsSeededShownAppliedAndStored) {
    Settings* s = open();
    ASSERT_TRUE(s);
    Backend& backend = w.engine().backend();
    const KeyCase cases[] = {
        {"camMoveSpeed", "Camera move speed slider", true, 40, 40, [] { return CamController::movespeed; }, 40},
        {"camZoomSpeed", "Camera zoom speed slider", true, 900, 900, [] { return CamController::zoomSpeed; }, 900},
        {"camMouseSensitivity", "Camera sensitivity slider", true, 150, 150,
         [] { return CamController::mouseSensitivity; }, 150},
        {"camClampAngle", "Camera clamp angle slider", true, 60, 60, [] { return CamController::clampAngle; }, 60},
        {"QualityLevel", "Quality dropdown", false, 3, 3, [] { return float(QualitySettings::qualityLevel); }, 3},
        {"anisotropicFiltering", "Anisotropic filtering dropdown", false, 2, 2,
         [] { return float(QualitySettings::anisotropicFiltering); }, 2},
        {"blendWeights", "Blend weights dropdown", false, 2, 2, [] { return 0.0f; }, 0},
        {"AntiAliasing", "Anti-aliasing dropdown", false, 3, 8, [] { return float(QualitySettings::antiAliasing); }, 8},
        {"Vsync", "Vertical sync dropdown", false, 2, 2, [] { return float(QualitySettings::vSyncCount); }, 2},
        {"textureQuality", "Texture quality dropdown", false, 3, 3,
         [] { return float(QualitySettings::masterTextureLimit); }, 3},
        {"ambientLight", "Brightness slider", true, 0.8f, 0.8f, [] { return RenderSettings::ambientLight.g; }, 0.8f},
        {"volume", "Volume slider", true, 0.3f, 0.3f, [&] { return backend.masterVolume(); }, 0.3f},
        {"shadowDistance", "Shadow distance slider", true, 55, 55, [] { return QualitySettings::shadowDistance; }, 55},
        {"shadowCascades", "Shadow cascades dropdown", false, 2, 2,
         [] { return float(QualitySettings::shadowCascades); }, 4},
        {"shadowProjection", "Shadow projection dropdown", false, 0, 0,
         [] { return float(QualitySettings::shadowProjection); }, 0},
    };
    // First run: seeded from the engine's High level and the sliders' own values.
    const QualityPreset& high = QualitySettings::presets()[2];
    EXPECT_EQ(prefs().getInt("QualityLevel"), 2);
    EXPECT_EQ(prefs().getInt("AntiAliasing"), high.antiAliasing);
    EXPECT_EQ(prefs().getInt("Vsync"), high.vSyncCount);
    EXPECT_EQ(prefs().getInt("textureQuality"), high.masterTextureLimit);
    EXPECT_EQ(prefs().getInt("anisotropicFiltering"), high.anisotropicFiltering);
    EXPECT_EQ(prefs().getInt("shadowCascades"), high.shadowCascades / 2);
    EXPECT_EQ(prefs().getInt("shadowProjection"), high.shadowProjection);
    EXPECT_FALSE(prefs().hasKey("blendWeights"));
    // "shadowDistance" is the one whole-number key shown on a slider.
    auto storedOnSlider = [&](const std::string& key) {
        return key == "shadowDistance" ? static_cast<float>(prefs().getInt(key)) : prefs().getFloat(key);
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(prefs().hasKey(c.key), std::string(c.key) != "blendWeights");
        if (c.isSlider) {
            // The slider's editor value is the seed; the engine got it and it is shown.
            Slider* sl = slider(c.widget);
            const float seed = storedOnSlider(c.key);
            EXPECT_NEAR(sl->value, seed, 1e-4);
            EXPECT_NEAR(c.engine(), seed, 1e-4);
            EXPECT_GT(sl->minValue, std::string(c.key).starts_with("cam") ? 0.0f : -1.0f)
                << "a camera slider never reaches 0";
            sl->setValue(c.choose);
            EXPECT_NEAR(storedOnSlider(c.key), c.stored, 1e-4);
        } else {
            dropdown(c.widget)->setValue(static_cast<int>(c.choose));
            EXPECT_EQ(prefs().getInt(c.key), static_cast<int>(c.stored));
        }
        EXPECT_NEAR(c.engine(), c.engineAfter, 1e-4);
    }
    // The next start loads every choice back onto its widget and into the engine.
    QualitySettings::reset();
    RenderSettings::reset();
    CamController::movespeed = 0;
    backend.setMasterVolume(1);
    open();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_NEAR(c.engine(), c.engineAfter, 1e-4);
        if (c.isSlider) {
            EXPECT_NEAR(slider(c.widget)->value, c.stored, 1e-4);
        } else {
            EXPECT_EQ(dropdown(c.widget)->value, static_cast<int>(c.choose));
        }
    }
    // The slider labels speak the player's units.
    EXPECT_EQ(find("Volume slider")->child("Value")->get<Text>()->text, "30%");
    EXPECT_EQ(find("Shadow distance slider")->child("Value")->get<Text>()->text, "55 m");
}

TEST_F(SettingsTest, AQualityLevelKeepsTheIndividualChoices) {
    Settings* s = open();
    s->AntiAliasing(1);
    s->VSync(0);
    s->TextureQuality(2);
    s->SetAnisotropicFiltering(0);
    slider("Shadow distance slider")->setValue(33);
    s->SetShadowCascades(2);
    s->SetShadowProjection(0);
    dropdown("Quality dropdown")->setValue(0);  // Low
    EXPECT_EQ(QualitySettings::qualityLevel, 0);
    EXPECT_EQ(QualitySettings::shadowResolution, QualitySettings::presets()[0].shadowResolution)
        << "what only the level sets comes from the level";
    EXPECT_EQ(QualitySettings::antiAliasing, 2);
    EXPECT_EQ(QualitySettings::vSyncCount, 0);
    EXPECT_EQ(QualitySettings::masterTextureLimit, 2);
    EXPECT_EQ(QualitySettings::anisotropicFiltering, 0);
    EXPECT_FLOAT_EQ(QualitySettings::shadowDistance, 33);
    EXPECT_EQ(QualitySettings::shadowCascades, 4);
    EXPECT_EQ(QualitySettings::shadowProjection, 0);
    EXPECT_EQ(dropdown("Anti-aliasing dropdown")->value, 1);
    EXPECT_EQ(dropdown("Texture quality dropdown")->value, 2);
    EXPECT_FLOAT_EQ(slider("Shadow distance slider")->value, 33);
}

TEST_F(SettingsTest, OddValuesAreToleratedAsStored) {
    Settings* s = open();
    s->AntiAliasing(2);
    s->AntiAliasing(5);  // no such option: nothing stored, the old count re-applied
    EXPECT_EQ(prefs().getInt("AntiAliasing"), 4);
    EXPECT_EQ(QualitySettings::antiAliasing, 4);
    // A shadow distance with a fraction: the engine gets it, the store keeps 37.
    slider("Shadow distance slider")->setValue(37.8f);
    EXPECT_FLOAT_EQ(QualitySettings::shadowDistance, 37.8f);
    EXPECT_EQ(prefs().getInt("shadowDistance"), 37);
    // Out-of-range modes change nothing in the engine.
    s->SetAnisotropicFiltering(7);
    s->SetShadowProjection(3);
    EXPECT_EQ(QualitySettings::anisotropicFiltering, QualitySettings::presets()[2].anisotropicFiltering);
    EXPECT_EQ(QualitySettings::shadowProjection, 1);
    prefs().setInt("AntiAliasing", 3);  // written by hand: passed on, dropdown left alone
    open();
    EXPECT_FLOAT_EQ(QualitySettings::shadowDistance, 37);
    EXPECT_EQ(QualitySettings::antiAliasing, 3);
    EXPECT_EQ(dropdown("Anti-aliasing dropdown")->value, 2) << "the template's own index stays";
}

TEST_F(SettingsTest, MuteIsRememberedAsSilence) {
    Settings* s = open();
    slider("Volume slider")->setValue(0.6f);
    s->Mute();
    EXPECT_FLOAT_EQ(w.engine().backend().masterVolume(), 0);
    EXPECT_FLOAT_EQ(slider("Volume slider")->value, 0);
    w.engine().backend().setMasterVolume(1);
    open();
    EXPECT_FLOAT_EQ(w.engine().backend().masterVolume(), 0);
    EXPECT_FLOAT_EQ(prefs().getFloat("volume"), 0);
}

TEST_F(SettingsTest, TheResetRunsOnAFirstRunOrWhenAskedOnly) {
    // A camera speed stored as 0 is a choice, not a first run: the level progress stays.
    prefs().setFloat("camMoveSpeed", 0.0f);
    prefs().setInt("LevelOpen", 7);
    open();
    EXPECT_EQ(prefs().getInt("LevelOpen"), 7);
    EXPECT_FLOAT_EQ(CamController::movespeed, 0);
    EXPECT_FALSE(prefs().hasKey("QualityLevel")) << "nothing was seeded";
    // A store from before the settings existed: seeded (from the engine's
    // level as it stands), its progress kept.
    prefs().deleteKey("camMoveSpeed");
    QualitySettings::setQualityLevel(1);
    open();
    EXPECT_EQ(prefs().getInt("LevelOpen"), 7);
    EXPECT_FLOAT_EQ(prefs().getFloat("camMoveSpeed"), 25);
    EXPECT_TRUE(prefs().hasKey("QualityLevel"));
    EXPECT_EQ(prefs().getInt("QualityLevel"), 1);
    // deletePrefs clears everything at every start, and seeds again.
    const Template* t = w.engine().templates().find("Settings menu");
    w.scene().remove(menu);
    w.step();
    menu = instantiateTemplate(w.scene(), *t, nullptr);
    menu->get<Settings>()->deletePrefs = true;
    w.wake(menu);
    w.step();
    EXPECT_FALSE(prefs().hasKey("LevelOpen"));
    EXPECT_FLOAT_EQ(prefs().getFloat("camMoveSpeed"), 25);
    EXPECT_FLOAT_EQ(CamController::movespeed, 25);
}

TEST_F(SettingsTest, TheMenuPausesASinglePlayerBattleOnly) {
    for (bool multiplayer : {false, true}) {
        SCOPED_TRACE(multiplayer ? "two players" : "single player");
        Settings* s = open(multiplayer);
        w.engine().setTimeScale(1);
        EXPECT_FALSE(find("Settings menu content")->activeSelf()) << "closed after start";
        s->openSettingsMenu();
        EXPECT_TRUE(Settings::settingsMenu.get()->activeSelf());
        EXPECT_FLOAT_EQ(w.engine().timeScale(), multiplayer ? 1 : 0);
        // Escape closes it on the desktop.
        w.engine().input().beginFrame();
        w.engine().input().setKey("escape", true);
        w.step();
        w.engine().input().setKey("escape", false);
        EXPECT_FALSE(Settings::settingsMenu.get()->activeSelf());
        EXPECT_FLOAT_EQ(w.engine().timeScale(), 1);
    }
    // Opened over a paused or finished battle, closing leaves it stopped.
    Settings* s = open();
    w.engine().setTimeScale(0);
    s->openSettingsMenu();
    s->closeSettingsMenu();
    EXPECT_FLOAT_EQ(w.engine().timeScale(), 0);
}

TEST_F(SettingsTest, TabsShowOneAtATimeStartingWithGeneral) {
    Settings* s = open();
    const char* tabs[] = {"General panel", "Music panel", "Lighting panel", "Camera panel"};
    auto shown = [&] {
        std::string on;
        for (const char* t : tabs)
            if (find(t)->activeSelf()) on += t;
        return on;
    };
    EXPECT_EQ(shown(), "General panel");
    s->CameraPanelActive();
    EXPECT_EQ(shown(), "Camera panel");
    s->LightningPanelActive();
    EXPECT_EQ(shown(), "Lighting panel");
    s->MusicPanelActive();
    EXPECT_EQ(shown(), "Music panel");
    s->GeneralPanelActive();
    EXPECT_EQ(shown(), "General panel");
}

TEST_F(SettingsTest, AMenuWithMissingWidgetsStillAppliesTheStore) {
    prefs().setFloat("camMoveSpeed", 12);
    prefs().setInt("textureQuality", 2);
    prefs().setFloat("volume", 0.5f);
    GameObject* bare = w.object("Bare settings");
    bare->add<Settings>();
    w.wake(bare);
    w.step();
    EXPECT_FLOAT_EQ(CamController::movespeed, 12);
    EXPECT_EQ(QualitySettings::masterTextureLimit, 2);
    EXPECT_FLOAT_EQ(w.engine().backend().masterVolume(), 0.5f);
    EXPECT_TRUE(log::contains("field 'camMoveSpeedSlider': no slider"));
    EXPECT_TRUE(log::contains("'Settings menu content'"));
    bare->get<Settings>()->openSettingsMenu();  // nothing to show: only the pause
    EXPECT_FLOAT_EQ(w.engine().timeScale(), 0);
}

}  // namespace
}  // namespace bf
