#pragma once
// The settings menu: graphics, sound and camera options, each applied at
// once and written to the stored preferences under its key, and loaded
// again at every scene's start. Opening the menu pauses a single-player
// battle; Escape closes it.
#include "platform/engine/behaviour.h"
#include "platform/engine/object_ref.h"

namespace bf {

class Dropdown;
class Slider;

class Settings : public Behaviour {
    BF_BEHAVIOUR(Settings)
public:
    // The menu's content: shown exactly while the settings menu is open.
    static ObjectRef settingsMenu;
    static void declareValues();

    void fields(Fields& f) override;
    void operations(Operations& o) override;
    void start() override;
    void update() override;

    bool multiplayer = false;  // two-player scene: the menu does not pause
    bool deletePrefs = false;  // reset the store at every start
    // Objects carrying the dropdowns.
    ObjectRef qualityDropdown, antiAliasingDropdown, VsyncDropdown, textureQualityDropdown, blendWeightsDropdown,
        anisotropicFilteringDropdown, shadowCascadesDropdown, shadowProjectionDropdown;
    // Objects carrying the sliders.
    ObjectRef brightnessSlider, volumeSlider, shadowDistanceSlider, camMoveSpeedSlider, camZoomSpeedSlider,
        camMouseSensitivitySlider, camClampAngleSlider;
    // The four tabs, found by name at start.
    ObjectRef generalPanel, musicPanel, lightingPanel, cameraPanel;

    void SetQuality(int qualityLevel);
    void AntiAliasing(int antiAliasingOptions);
    void VSync(int vsync);
    void TextureQuality(int textureQuality);
    void SetBlendWeights(int weights);
    void SetAnisotropicFiltering(int filtering);
    void SetShadowCascades(int cascades);
    void SetShadowProjection(int projection);
    void SetAmbientLight();
    void SetVolume();
    void Mute();
    void SetShadowDistance();
    void SetCamMoveSpeed();
    void SetCamZoomSpeed();
    void SetCamMouseSensitivity();
    void SetCamClampAngle();
    void GeneralPanelActive();
    void MusicPanelActive();
    void LightningPanelActive();
    void CameraPanelActive();
    void openSettingsMenu();
    void closeSettingsMenu();

private:
    void DeletePrefs();
    void showTab(const ObjectRef& tab);
    void showStoredGraphics();
    Slider* slider(const ObjectRef& o, const char* field);
    Dropdown* dropdown(const ObjectRef& o, const char* field);
    // The slider's value, 0 when it is missing.
    float sliderValue(const ObjectRef& o, const char* field);
    void showValue(const ObjectRef& o, const char* field, float v);
    void refreshValueLabels();
    float resumeScale_ = 1;  // the time scale when the menu opened
};

}  // namespace bf
