/*
 * Moves options between the stored preferences, the live engine and camera values, and the menu's
 * widgets. At start the store is seeded if needed, then read, applied and shown; afterwards each
 * change made in a widget arrives through an operation that writes it to the store. Dropdown
 * operations receive the value as an int, while slider operations read their slider themselves.
 * Values are shown without notification, so displaying one does not count as a change by the
 * player. Opening and closing the menu also stops and restores the time scale, unless multiplayer
 * is set.
 */
#include "frontend/settings.h"

#include <cmath>
#include <string>
#include <vector>

#include "controls/cam_controller.h"
#include "platform/engine/backend.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/scene.h"
#include "platform/render/render_settings.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace bf {

namespace {

// Dropdown index to anti-aliasing samples and back.
constexpr int kSamples[] = {0, 2, 4, 8};

// The inverse of kSamples: 4 samples give index 2. A count that is not in the table gives -1, and
// the caller then leaves the dropdown as it is.
int samplesIndex(int samples) {
    for (int i = 0; i < 4; ++i)
        if (kSamples[i] == samples) return i;
    return -1;
}

// A mode outside 0 to 2 is ignored and the current one stays, so an odd number in the store does
// not reach the engine.
void applyAnisotropic(int mode) {
    if (mode >= 0 && mode <= 2) QualitySettings::anisotropicFiltering = mode;
}

// Only 0 and 1 are taken; any other number leaves the current projection in place.
void applyProjection(int projection) {
    if (projection == 0 || projection == 1) QualitySettings::shadowProjection = projection;
}

}  // namespace

void Settings::fields(Fields& f) {
    f.field("multiplayer", multiplayer);
    f.field("deletePrefs", deletePrefs);
    f.field("qualityDropdown", qualityDropdown);
    f.field("antiAliasingDropdown", antiAliasingDropdown);
    f.field("VsyncDropdown", VsyncDropdown);
    f.field("textureQualityDropdown", textureQualityDropdown);
    f.field("blendWeightsDropdown", blendWeightsDropdown);
    f.field("anisotropicFilteringDropdown", anisotropicFilteringDropdown);
    f.field("shadowCascadesDropdown", shadowCascadesDropdown);
    f.field("shadowProjectionDropdown", shadowProjectionDropdown);
    f.field("brightnessSlider", brightnessSlider);
    f.field("volumeSlider", volumeSlider);
    f.field("shadowDistanceSlider", shadowDistanceSlider);
    f.field("camMoveSpeedSlider", camMoveSpeedSlider);
    f.field("camZoomSpeedSlider", camZoomSpeedSlider);
    f.field("camMouseSensitivitySlider", camMouseSensitivitySlider);
    f.field("camClampAngleSlider", camClampAngleSlider);
    // start() replaces these four references with objects looked up by name, so a value given here
    // does not last beyond it.
    f.field("generalPanel", generalPanel);
    f.field("musicPanel", musicPanel);
    f.field("lightingPanel", lightingPanel);
    f.field("cameraPanel", cameraPanel);
}

void Settings::operations(Operations& o) {
    o.opInt("SetQuality", [this](int v) { SetQuality(v); });
    o.opInt("AntiAliasing", [this](int v) { AntiAliasing(v); });
    o.opInt("VSync", [this](int v) { VSync(v); });
    o.opInt("TextureQuality", [this](int v) { TextureQuality(v); });
    o.opInt("SetBlendWeights", [this](int v) { SetBlendWeights(v); });
    o.opInt("SetAnisotropicFiltering", [this](int v) { SetAnisotropicFiltering(v); });
    o.opInt("SetShadowCascades", [this](int v) { SetShadowCascades(v); });
    o.opInt("SetShadowProjection", [this](int v) { SetShadowProjection(v); });
    o.op("SetAmbientLight", [this] { SetAmbientLight(); });
    o.op("SetVolume", [this] { SetVolume(); });
    o.op("Mute", [this] { Mute(); });
    o.op("SetShadowDistance", [this] { SetShadowDistance(); });
    o.op("SetCamMoveSpeed", [this] { SetCamMoveSpeed(); });
    o.op("SetCamZoomSpeed", [this] { SetCamZoomSpeed(); });
    o.op("SetCamMouseSensitivity", [this] { SetCamMouseSensitivity(); });
    o.op("SetCamClampAngle", [this] { SetCamClampAngle(); });
    o.op("GeneralPanelActive", [this] { GeneralPanelActive(); });
    o.op("MusicPanelActive", [this] { MusicPanelActive(); });
    o.op("LightningPanelActive", [this] { LightningPanelActive(); });
    o.op("CameraPanelActive", [this] { CameraPanelActive(); });
    o.op("openSettingsMenu", [this] { openSettingsMenu(); });
    o.op("closeSettingsMenu", [this] { closeSettingsMenu(); });
}

// A missing widget is a scene error, reported once; the setting itself is
// still applied and stored, only its widget is not shown.
Slider* Settings::slider(const ObjectRef& o, const char* field) {
    // An empty reference and an object without a slider both end as nullptr, so callers have one
    // case to check. The log key joins the object's name and the field, which gives every missing
    // widget its own single report.
    GameObject* go = o.get();
    Slider* s = go ? go->get<Slider>() : nullptr;
    if (!s) log::once(log::format("settings-{}-{}", gameObject().name(), field), "object '{}', Settings, field '{}': no slider",
                      gameObject().name(), field);
    return s;
}

Dropdown* Settings::dropdown(const ObjectRef& o, const char* field) {
    GameObject* go = o.get();
    Dropdown* d = go ? go->get<Dropdown>() : nullptr;
    if (!d) log::once(log::format("settings-{}-{}", gameObject().name(), field),
                      "object '{}', Settings, field '{}': no dropdown", gameObject().name(), field);
    return d;
}

float Settings::sliderValue(const ObjectRef& o, const char* field) {
    Slider* s = slider(o, field);
    return s ? s->value : 0.0f;
}

void Settings::showValue(const ObjectRef& o, const char* field, float v) {
    if (Slider* s = slider(o, field)) s->setValueWithoutNotify(v);
}

// The order matters. The store is seeded before anything is read from it, and the quality level is
// set before the single graphics choices, which would otherwise be overwritten by the level's
// values. The menu is hidden only after its parts have been looked up.
void Settings::start() {
    Preferences& p = engine().prefs();
    // A first run has no camera speed stored. A stored 0 is the player's own
    // value: only its absence seeds the store.
    if (deletePrefs || !p.hasKey("camMoveSpeed")) DeletePrefs();

    // The camera values are static members of CamController, so they can be set here without
    // looking for a camera object in the scene.
    CamController::movespeed = p.getFloat("camMoveSpeed");
    showValue(camMoveSpeedSlider, "camMoveSpeedSlider", CamController::movespeed);
    CamController::zoomSpeed = p.getFloat("camZoomSpeed");
    showValue(camZoomSpeedSlider, "camZoomSpeedSlider", CamController::zoomSpeed);
    CamController::mouseSensitivity = p.getFloat("camMouseSensitivity");
    showValue(camMouseSensitivitySlider, "camMouseSensitivitySlider", CamController::mouseSensitivity);
    CamController::clampAngle = p.getFloat("camClampAngle");
    showValue(camClampAngleSlider, "camClampAngleSlider", CamController::clampAngle);

    const int level = p.getInt("QualityLevel");
    QualitySettings::setQualityLevel(level);
    if (Dropdown* d = dropdown(qualityDropdown, "qualityDropdown")) d->setValueWithoutNotify(level);
    // The individual choices override the level's own values.
    showStoredGraphics();

    const float ambient = p.getFloat("ambientLight");
    // The same number for red, green and blue makes the ambient light a neutral grey.
    RenderSettings::ambientLight = {ambient, ambient, ambient, 1};
    showValue(brightnessSlider, "brightnessSlider", ambient);
    const float volume = p.getFloat("volume");
    engine().backend().setMasterVolume(volume);
    showValue(volumeSlider, "volumeSlider", volume);

    // Shown objects of the scene, else this menu's own, hidden ones included.
    auto named = [this](const char* name) {
        GameObject* o = scene().find(name);
        return o ? o : gameObject().findInChildren(name);
    };
    generalPanel = named("General panel");
    musicPanel = named("Music panel");
    lightingPanel = named("Lighting panel");
    cameraPanel = named("Camera panel");
    // The general panel is left out of this list, so it is the tab seen when the menu first opens.
    for (ObjectRef* tab : {&musicPanel, &lightingPanel, &cameraPanel})
        if (GameObject* t = tab->get()) t->setActive(false);
    // This reference is static and shared: the Settings object that started last decides which
    // content it points to.
    settingsMenu = named("Settings menu content");
    if (GameObject* m = settingsMenu.get()) m->setActive(false);
    else log::once("settings-menu-content", "no object named 'Settings menu content': the settings menu cannot open");
    // update() refreshes the labels only while the menu is open, so they are filled once here to
    // be right from the first frame shown.
    refreshValueLabels();
}

// The stored graphics choices, applied over the quality level and shown.
void Settings::showStoredGraphics() {
    // Called by start() and again by SetQuality(), because a quality level brings its own values
    // for these options.
    Preferences& p = engine().prefs();
    if (Dropdown* d = dropdown(blendWeightsDropdown, "blendWeightsDropdown"))
        d->setValueWithoutNotify(p.getInt("blendWeights"));

    // The store holds the sample count, not the dropdown index: a stored 4 selects entry 2. A
    // count outside the table is still applied, but the dropdown keeps its entry.
    const int aa = p.getInt("AntiAliasing");
    QualitySettings::antiAliasing = aa;
    if (int i = samplesIndex(aa); i >= 0)
        if (Dropdown* d = dropdown(antiAliasingDropdown, "antiAliasingDropdown")) d->setValueWithoutNotify(i);

    const int vsync = p.getInt("Vsync");
    QualitySettings::vSyncCount = vsync;
    if (Dropdown* d = dropdown(VsyncDropdown, "VsyncDropdown")) d->setValueWithoutNotify(vsync);

    const int texture = p.getInt("textureQuality");
    QualitySettings::masterTextureLimit = texture;
    if (Dropdown* d = dropdown(textureQualityDropdown, "textureQualityDropdown")) d->setValueWithoutNotify(texture);

    const int aniso = p.getInt("anisotropicFiltering");
    applyAnisotropic(aniso);
    if (Dropdown* d = dropdown(anisotropicFilteringDropdown, "anisotropicFilteringDropdown"))
        d->setValueWithoutNotify(aniso);

    // The store has whole units only. A slider left at 42.7 was saved as 42, so after a quality
    // change or a new start both the engine and the slider take 42.
    const int distance = p.getInt("shadowDistance");
    QualitySettings::shadowDistance = static_cast<float>(distance);
    showValue(shadowDistanceSlider, "shadowDistanceSlider", static_cast<float>(distance));

    // The store keeps the dropdown index, and the engine gets twice that: index 2 means 4
    // cascades.
    const int cascades = p.getInt("shadowCascades");
    QualitySettings::shadowCascades = 2 * cascades;
    if (Dropdown* d = dropdown(shadowCascadesDropdown, "shadowCascadesDropdown")) d->setValueWithoutNotify(cascades);

    const int projection = p.getInt("shadowProjection");
    applyProjection(projection);
    if (Dropdown* d = dropdown(shadowProjectionDropdown, "shadowProjectionDropdown"))
        d->setValueWithoutNotify(projection);
}

// Seeds the store from what is live: the graphics values from QualitySettings, the rest from the
// positions the sliders have in the scene. It therefore has to run before start() writes stored
// values into those sliders, or the scene's defaults would be lost.
void Settings::DeletePrefs() {
    Preferences& p = engine().prefs();
    // Only when asked is everything cleared: a first run may find the level
    // progress of an older store, which must not be lost.
    if (deletePrefs) p.deleteAll();
    using Q = QualitySettings;
    // These keys must match, letter for letter, the ones read in start() and showStoredGraphics()
    // and written by the operations below; "Vsync", for example, is spelled differently from the
    // VSync operation.
    p.setInt("QualityLevel", Q::qualityLevel);
    p.setInt("AntiAliasing", Q::antiAliasing);
    p.setInt("Vsync", Q::vSyncCount);
    p.setInt("textureQuality", Q::masterTextureLimit);
    p.setFloat("ambientLight", sliderValue(brightnessSlider, "brightnessSlider"));
    p.setFloat("volume", sliderValue(volumeSlider, "volumeSlider"));
    p.setInt("shadowDistance", static_cast<int>(sliderValue(shadowDistanceSlider, "shadowDistanceSlider")));
    // Undoes the doubling used when the value is applied: 4 live cascades are stored as index 2.
    p.setInt("shadowCascades", Q::shadowCascades / 2);
    // Writing this key also marks the store as seeded, since start() tests for it. Without it
    // every start would overwrite the player's settings with the defaults.
    p.setFloat("camMoveSpeed", sliderValue(camMoveSpeedSlider, "camMoveSpeedSlider"));
    p.setFloat("camZoomSpeed", sliderValue(camZoomSpeedSlider, "camZoomSpeedSlider"));
    p.setFloat("camMouseSensitivity", sliderValue(camMouseSensitivitySlider, "camMouseSensitivitySlider"));
    p.setFloat("camClampAngle", sliderValue(camClampAngleSlider, "camClampAngleSlider"));
    // Written only when the value is one that applyAnisotropic() would accept; the shadow
    // projection below follows the same rule.
    if (Q::anisotropicFiltering >= 0 && Q::anisotropicFiltering <= 2)
        p.setInt("anisotropicFiltering", Q::anisotropicFiltering);
    if (Q::shadowProjection == 0 || Q::shadowProjection == 1) p.setInt("shadowProjection", Q::shadowProjection);
}

// The new level replaces the single graphics values, so the stored choices are applied again on
// top and the player's own settings survive a change of level.
void Settings::SetQuality(int qualityLevel) {
    engine().prefs().setInt("QualityLevel", qualityLevel);
    QualitySettings::setQualityLevel(qualityLevel);
    showStoredGraphics();
}

// The index is translated through kSamples, so index 3 stores 8. Any other index stores nothing,
// and the engine is set again from the value already stored.
void Settings::AntiAliasing(int index) {
    Preferences& p = engine().prefs();
    if (index >= 0 && index < 4) p.setInt("AntiAliasing", kSamples[index]);
    QualitySettings::antiAliasing = p.getInt("AntiAliasing");
}

// The dropdown index serves directly as the sync count, with no table between them, so the order
// of the entries carries meaning.
void Settings::VSync(int vsync) {
    engine().prefs().setInt("Vsync", vsync);
    QualitySettings::vSyncCount = vsync;
}

void Settings::TextureQuality(int textureQuality) {
    engine().prefs().setInt("textureQuality", textureQuality);
    QualitySettings::masterTextureLimit = textureQuality;
}

void Settings::SetBlendWeights(int weights) { engine().prefs().setInt("blendWeights", weights); }

void Settings::SetAnisotropicFiltering(int filtering) {
    Preferences& p = engine().prefs();
    p.setInt("anisotropicFiltering", filtering);
    applyAnisotropic(p.getInt("anisotropicFiltering"));
}

void Settings::SetShadowCascades(int cascades) {
    engine().prefs().setInt("shadowCascades", cascades);
    QualitySettings::shadowCascades = 2 * cascades;
}

void Settings::SetShadowProjection(int projection) {
    Preferences& p = engine().prefs();
    p.setInt("shadowProjection", projection);
    applyProjection(p.getInt("shadowProjection"));
}

void Settings::SetAmbientLight() {
    const float v = sliderValue(brightnessSlider, "brightnessSlider");
    RenderSettings::ambientLight = {v, v, v, 1};
    engine().prefs().setFloat("ambientLight", v);
}

void Settings::SetVolume() {
    const float v = sliderValue(volumeSlider, "volumeSlider");
    engine().backend().setMasterVolume(v);
    engine().prefs().setFloat("volume", v);
}

// Mute is stored as a volume of 0 and not as a separate flag, so the sound stays off in later
// scenes until the slider is moved. The earlier volume is not remembered. The slider is moved
// without notification because the 0 is already applied and stored.
void Settings::Mute() {
    engine().backend().setMasterVolume(0);
    engine().prefs().setFloat("volume", 0.0f);
    showValue(volumeSlider, "volumeSlider", 0);
}

void Settings::SetShadowDistance() {
    // The engine gets the fraction; the store keeps whole units.
    const float v = sliderValue(shadowDistanceSlider, "shadowDistanceSlider");
    // Between this call and the next load the engine may run with 42.7 while the store holds 42.
    QualitySettings::shadowDistance = v;
    engine().prefs().setInt("shadowDistance", static_cast<int>(v));
}

// This and the three camera operations after it read the slider into the static camera value first
// and store that same value, so the camera and the store agree.
void Settings::SetCamMoveSpeed() {
    CamController::movespeed = sliderValue(camMoveSpeedSlider, "camMoveSpeedSlider");
    engine().prefs().setFloat("camMoveSpeed", CamController::movespeed);
}

void Settings::SetCamZoomSpeed() {
    CamController::zoomSpeed = sliderValue(camZoomSpeedSlider, "camZoomSpeedSlider");
    engine().prefs().setFloat("camZoomSpeed", CamController::zoomSpeed);
}

void Settings::SetCamMouseSensitivity() {
    CamController::mouseSensitivity = sliderValue(camMouseSensitivitySlider, "camMouseSensitivitySlider");
    engine().prefs().setFloat("camMouseSensitivity", CamController::mouseSensitivity);
}

void Settings::SetCamClampAngle() {
    CamController::clampAngle = sliderValue(camClampAngleSlider, "camClampAngleSlider");
    engine().prefs().setFloat("camClampAngle", CamController::clampAngle);
}

// All four tabs are hidden before the wanted one is shown, because tab refers to one of those
// four; the other order would hide it again. If the wanted panel was not found, no tab is left
// showing.
void Settings::showTab(const ObjectRef& tab) {
    for (ObjectRef* t : {&generalPanel, &musicPanel, &lightingPanel, &cameraPanel})
        if (GameObject* o = t->get()) o->setActive(false);
    if (GameObject* o = tab.get()) o->setActive(true);
}

void Settings::GeneralPanelActive() { showTab(generalPanel); }
void Settings::MusicPanelActive() { showTab(musicPanel); }
void Settings::LightningPanelActive() { showTab(lightingPanel); }
void Settings::CameraPanelActive() { showTab(cameraPanel); }

void Settings::openSettingsMenu() {
    GameObject* m = settingsMenu.get();
    // The state is taken before the content is activated, as it decides whether the time scale
    // below may be recorded.
    const bool wasOpen = m && m->activeSelf();
    if (!multiplayer) {
        // Only a real opening records the scale. A second call while the menu is open would find
        // the 0 set below, and closing would then leave the battle stopped.
        if (!wasOpen) resumeScale_ = engine().timeScale();
        engine().setTimeScale(0);
    }
    if (m) m->setActive(true);
}

void Settings::closeSettingsMenu() {
    // Back to the time scale the menu found: a battle paused or already
    // over (its result shown) stays stopped.
    if (!multiplayer) engine().setTimeScale(resumeScale_);
    // A remembered scale belongs to one opening; the next opening records its own.
    resumeScale_ = 1;
    if (GameObject* m = settingsMenu.get()) m->setActive(false);
}

// The open state is read once at the top, so Escape does nothing here while the menu is closed.
void Settings::update() {
    GameObject* menu = settingsMenu.get();
    const bool open = menu && menu->activeSelf();
    if (open && engine().input().keyPressed("escape")) {
        // An open list closes first, then the menu.
        bool listOpen = false;
        // Every dropdown under the menu content is checked. If two lists are expanded, one press
        // hides both, and it takes another press to close the menu and restore the time scale.
        std::vector<Dropdown*> lists;
        menu->getAllInChildren<Dropdown>(lists);
        for (Dropdown* d : lists)
            if (d->expanded) {
                d->hide();
                listOpen = true;
            }
        if (!listOpen) closeSettingsMenu();
    }
    // Refreshing each frame lets the labels follow a slider while it is dragged, without any help
    // from the change operations.
    if (open) refreshValueLabels();
}

// Each slider's "Value" child shows its value in the player's terms.
void Settings::refreshValueLabels() {
    // The scale turns the slider's own value into the number shown, and the unit is appended to
    // it. A brightness of 0.756 times 100 is 75.6, which rounds to 76 and reads "76%".
    struct Label {
        const ObjectRef* slider;
        float scale;
        const char* unit;
    };
    const Label labels[] = {{&brightnessSlider, 100, "%"},   {&volumeSlider, 100, "%"},  {&shadowDistanceSlider, 1, " m"},
                            {&camMoveSpeedSlider, 1, ""},    {&camZoomSpeedSlider, 1, ""},
                            {&camMouseSensitivitySlider, 1, ""}, {&camClampAngleSlider, 1, "\u00b0"}};
    for (const Label& l : labels) {
        GameObject* o = l.slider->get();
        // The slider is looked up directly and not through slider(), so a missing slider, "Value"
        // child or text only leaves that label out and logs nothing.
        Slider* s = o ? o->get<Slider>() : nullptr;
        GameObject* v = o ? o->child("Value") : nullptr;
        Text* t = v ? v->get<Text>() : nullptr;
        if (s && t) t->text = std::to_string(static_cast<int>(std::lround(s->value * l.scale))) + l.unit;
    }
}

}  // namespace bf
