#pragma once
// The renderer's GLSL 3.30 programs. The lit and shadow vertex stages have
// two variants: one mesh per instance (a model matrix attribute), and
// troops, whose parts' matrices come from a buffer texture so that a whole
// figure is one instance.
#include <string>

namespace bf::shaders {

// `troop` selects the jointed-figure variant.
std::string litVertex(bool troop);
std::string shadowVertex(bool troop);
extern const char* const kLitFragment;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;

}  // namespace bf::shaders
