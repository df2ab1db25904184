#include "platform/render/render_settings.h"

#include <algorithm>

namespace bf {

Color RenderSettings::ambientLight{0.42f, 0.42f, 0.42f, 1};
float RenderSettings::fogDensity = 0.0035f;

void RenderSettings::reset() {
    ambientLight = {0.42f, 0.42f, 0.42f, 1};
    fogDensity = 0.0035f;
}

int QualitySettings::qualityLevel = 3;
int QualitySettings::antiAliasing = 0;
int QualitySettings::vSyncCount = 1;
int QualitySettings::masterTextureLimit = 0;
int QualitySettings::anisotropicFiltering = 1;
float QualitySettings::shadowDistance = 90;
int QualitySettings::shadowCascades = 2;
int QualitySettings::shadowProjection = 1;

namespace {
struct Level {
    int antiAliasing;
    int anisotropic;
    float shadowDistance;
    int cascades;
};
// Fastest to fantastic. Shadows go first on the slow levels: they cost a
// second pass over the scene.
constexpr Level kLevels[] = {{0, 0, 0, 0}, {0, 0, 40, 0}, {0, 1, 70, 2}, {0, 1, 90, 2}, {2, 1, 120, 2}, {4, 2, 150, 4}};
}  // namespace

const std::vector<std::string>& QualitySettings::names() {
    static const std::vector<std::string> n = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    return n;
}

void QualitySettings::setQualityLevel(int level) {
    level = std::clamp(level, 0, static_cast<int>(std::size(kLevels)) - 1);
    qualityLevel = level;
    antiAliasing = kLevels[level].antiAliasing;
    anisotropicFiltering = kLevels[level].anisotropic;
    shadowDistance = kLevels[level].shadowDistance;
    shadowCascades = kLevels[level].cascades;
}

void QualitySettings::reset() {
    qualityLevel = 3;
    antiAliasing = 0;
    vSyncCount = 1;
    masterTextureLimit = 0;
    anisotropicFiltering = 1;
    shadowDistance = 90;
    shadowCascades = 2;
    shadowProjection = 1;
}

}  // namespace bf
