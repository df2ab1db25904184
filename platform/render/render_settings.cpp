/*
 * Holds the lighting and quality settings as plain static values that can be read and changed one
 * by one. setQualityLevel copies a preset into them, reset() picks the default level, and
 * AppliedQuality::requested() takes a snapshot. At load time the quality values are zero until the
 * initialiser at the end of the code runs reset(), so static initialisers elsewhere cannot count
 * on them.
 */
#include "platform/render/render_settings.h"

#include <algorithm>

namespace bf {

// These start values are repeated in reset(), so a change must be made in both places.
Color RenderSettings::ambientLight{0.42f, 0.42f, 0.42f, 1};
float RenderSettings::fogDensity = 0.0035f;

void RenderSettings::reset() {
    ambientLight = {0.42f, 0.42f, 0.42f, 1};
    fogDensity = 0.0035f;
}

namespace {
constexpr int kDefaultLevel = 2;  // High
}  // namespace

int QualitySettings::qualityLevel;
int QualitySettings::antiAliasing;
int QualitySettings::vSyncCount;
int QualitySettings::masterTextureLimit;
int QualitySettings::anisotropicFiltering;
float QualitySettings::shadowDistance;
int QualitySettings::shadowCascades;
int QualitySettings::shadowProjection;
int QualitySettings::shadowResolution;
float QualitySettings::lodBias;
int QualitySettings::particleBudget;
int QualitySettings::pixelLightCount;
float QualitySettings::renderScale;

// Built on the first call, which lets the start-up initialiser use it whatever the order of static
// construction.
const std::vector<QualityPreset>& QualitySettings::presets() {
    // Shadows go first on the slow levels: they cost a second pass over the
    // scene (one per cascade).
    static const std::vector<QualityPreset> p = {
        //  name     AA vsync tex aniso dist casc proj  res   lod  particles lights scale
        {"Low", 0, 1, 1, 0, 0, 0, 1, 1024, 0.6f, 300, 1, 0.75f},
        {"Medium", 0, 1, 0, 1, 70, 0, 1, 2048, 0.8f, 800, 2, 1},
        {"High", 4, 1, 0, 1, 120, 2, 1, 2048, 1.0f, 1500, 4, 1},
        {"Ultra", 8, 1, 0, 2, 200, 4, 1, 2048, 1.5f, 3000, 4, 1},
    };
    return p;
}

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> n;
    for (const QualityPreset& p : presets()) n.push_back(p.name);
    return n;
}

void QualitySettings::setQualityLevel(int level) {
    // Clamped first, as the level is used as an index: -1 becomes 0 and 9 becomes 3.
    level = std::clamp(level, 0, static_cast<int>(presets().size()) - 1);
    const QualityPreset& p = presets()[static_cast<size_t>(level)];
    qualityLevel = level;
    antiAliasing = p.antiAliasing;
    vSyncCount = p.vSyncCount;
    masterTextureLimit = p.masterTextureLimit;
    anisotropicFiltering = p.anisotropicFiltering;
    shadowDistance = p.shadowDistance;
    shadowCascades = p.shadowCascades;
    shadowProjection = p.shadowProjection;
    shadowResolution = p.shadowResolution;
    lodBias = p.lodBias;
    particleBudget = p.particleBudget;
    pixelLightCount = p.pixelLightCount;
    renderScale = p.renderScale;
}

void QualitySettings::reset() { setQualityLevel(kDefaultLevel); }

AppliedQuality AppliedQuality::requested() {
    using Q = QualitySettings;
    // Filled by position, so the order must match the struct's members; lodBias and the particle
    // and light budgets are not part of the snapshot.
    return {Q::qualityLevel,     Q::antiAliasing,   Q::vSyncCount,       Q::masterTextureLimit, Q::anisotropicFiltering,
            Q::shadowDistance,   Q::shadowCascades, Q::shadowProjection, Q::shadowResolution, Q::renderScale};
}

// The start-up level, before any scene runs.
static const bool kStartLevel = [] {
    QualitySettings::reset();
    return true;
}();

}  // namespace bf
