#pragma once
// Scene lighting and the engine's quality settings, which the renderer
// follows every frame. Engine state, shared by every scene; reset() puts
// back the start-up values (tests, a fresh engine).
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace bf {

struct RenderSettings {
    // Light that reaches every surface, shadowed or not (the brightness setting).
    static Color ambientLight;
    // Distance fog toward the sky's horizon colour; 0 switches it off.
    static float fogDensity;
    static void reset();
};

// A named quality level: every individual setting, plus what only a level
// sets (shadow map size, troop detail, particle and light budgets).
struct QualityPreset {
    std::string name;
    int antiAliasing;
    int vSyncCount;
    int masterTextureLimit;
    int anisotropicFiltering;
    float shadowDistance;
    int shadowCascades;
    int shadowProjection;
    int shadowResolution;  // texels along a side of each shadow map
    float lodBias;         // above 1 keeps troops detailed further away
    int particleBudget;    // particles drawn per effect
    int pixelLightCount;   // point and spot lights drawn
    float renderScale;     // the battlefield's drawn size, of the window's (the interface stays sharp)
};

struct QualitySettings {
    // Index into presets(); choosing a level sets the values below to its own.
    static int qualityLevel;
    static int antiAliasing;          // multisample count: 0, 2, 4 or 8
    static int vSyncCount;            // 0 no sync, 1 every vertical blank, 2 every second one
    static int masterTextureLimit;    // top mip levels dropped from every texture
    static int anisotropicFiltering;  // 0 off, 1 per texture, 2 forced on
    static float shadowDistance;      // world units from the camera that get shadows; 0 none
    static int shadowCascades;        // 0 (one map), 2 or 4
    static int shadowProjection;      // 0 close fit, 1 stable fit
    static int shadowResolution;
    static float lodBias;
    static int particleBudget;
    static int pixelLightCount;
    static float renderScale;

    // Low, Medium, High, Ultra.
    static const std::vector<QualityPreset>& presets();
    static std::vector<std::string> names();
    // Out-of-range levels are clamped.
    static void setQualityLevel(int level);
    static void reset();
};

// The quality settings as a backend has put them into effect: what the
// driver allowed (a window) or simply what was asked (headless).
struct AppliedQuality {
    int qualityLevel = 0;
    int antiAliasing = 0;
    int vSyncCount = 0;
    int masterTextureLimit = 0;
    int anisotropicFiltering = 0;
    float shadowDistance = 0;
    int shadowCascades = 0;
    int shadowProjection = 0;
    int shadowResolution = 0;
    float renderScale = 1;
    // The settings as they stand, unchanged.
    static AppliedQuality requested();
};

}  // namespace bf
