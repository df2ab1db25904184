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

struct QualitySettings {
    // Index into names(); choosing a level sets the values below to its own.
    static int qualityLevel;
    static int antiAliasing;          // multisample count: 0, 2, 4 or 8
    static int vSyncCount;            // 0 no sync, 1 every vertical blank, 2 every second one
    static int masterTextureLimit;    // mip levels dropped (the game's textures are procedural)
    static int anisotropicFiltering;  // 0 off, 1 per texture, 2 forced on
    static float shadowDistance;      // world units from the camera that get shadows; 0 none
    static int shadowCascades;        // 0, 2 or 4
    static int shadowProjection;      // 0 close fit, 1 stable fit

    static const std::vector<std::string>& names();
    // Out-of-range levels are clamped.
    static void setQualityLevel(int level);
    static void reset();
};

}  // namespace bf
