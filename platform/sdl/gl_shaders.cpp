/*
 * Holds GLSL source as string constants and assembles the mesh vertex stages from pieces. A model
 * snippet defines modelMatrix(), and a lit or shadow body calls it, so both passes place a vertex
 * by the same code. The lit stage hands world position, normal, colour, alpha and the facet flag
 * to kLitFragment, whose input names and types must match. Nothing here touches GL; the strings
 * still have to be compiled, and their uniforms set by name.
 */
#include "platform/sdl/gl_shaders.h"

namespace bf::shaders {

namespace {

// Where a vertex's model matrix comes from, in each variant.
const char* const kMeshModel = R"(
layout(location = 4) in mat4 iModel;
mat4 modelMatrix() { return iModel; }
)";

// Each matrix is four consecutive texels, one per column. With uFirst 2, instance 1 and part 3,
// the base is ((2 + 1) * 8 + 3) * 4 = 108, so texels 108 to 111 are read. The 0.5 rounds the float
// attribute to the nearest part index before truncation.
const char* const kTroopModel = R"(
uniform samplerBuffer uParts;  // 4 texels per matrix, 8 matrices per figure
uniform int uFirst;            // figure of instance 0 in the buffer
layout(location = 9) in float aPart;
mat4 modelMatrix() {
    int base = ((uFirst + gl_InstanceID) * 8 + int(aPart + 0.5)) * 4;
    return mat4(texelFetch(uParts, base), texelFetch(uParts, base + 1), texelFetch(uParts, base + 2),
                texelFetch(uParts, base + 3));
}
)";

// Dividing the normal by the squared column lengths and then multiplying by the matrix leaves a
// net division by the scale: a stretch of 2 along x gives 2 / 4 = 1/2. This holds while the
// columns are perpendicular, so a sheared matrix would bend the lighting. The 1e-8 floor avoids
// dividing by zero for a flattened axis. aTintFacet.x sets how far the instance colour tints the
// vertex: 0 keeps the vertex colour, 1 multiplies it fully.
const char* const kLitBody = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aTintFacet;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vColor;
out float vAlpha;
out float vFacet;
void main() {
    mat4 model = modelMatrix();
    vec4 w = model * vec4(aPos, 1.0);
    mat3 m = mat3(model);
    // Inverse-transpose for a rotation times a scale, without an inverse.
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vec3 n = normalize(m * (aNormal / max(s2, vec3(1e-8))));
    vNormal = n;
    vColor = aColor.rgb * mix(vec3(1.0), iColor.rgb, aTintFacet.x);
    vFacet = aTintFacet.y;
    vAlpha = iColor.a;
    vWorld = w.xyz;
    gl_Position = uViewProj * w;
}
)";

// Reads just the position at location 0, plus whatever modelMatrix() needs, so the same vertex
// layout serves both passes.
const char* const kShadowBody = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (modelMatrix() * vec4(aPos, 1.0)); }
)";

}  // namespace

// The version line has to come first, and the model snippet before the body that calls it. The
// string is returned by value, so keep it alive while its c_str() is in use.
std::string litVertex(bool troop) { return std::string("#version 330 core\n") + (troop ? kTroopModel : kMeshModel) + kLitBody; }

// Pass the same flag as for litVertex, or the shadow would read its matrices from a different
// source than the visible mesh.
std::string shadowVertex(bool troop) {
    return std::string("#version 330 core\n") + (troop ? kTroopModel : kMeshModel) + kShadowBody;
}

// Shadow lookup takes the first cascade whose end is not nearer than the fragment: with ends at 10
// and 30, depth 20 uses layer 1. With shadows on, uCascadeCount must be 1 to 4, as it indexes the
// arrays. Full shadow still leaves 35% of the sun's diffuse light. A local light falls off as 1 -
// k * k, so at half its range it keeps 0.75. No cosine is below -1, which lets -2 mark a point
// light. Grain of 0.5 gives 0.78 + 0.22 = 1, leaving the colour unchanged.
const char* const kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vColor;
in float vAlpha;
in float vFacet;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform sampler2DArrayShadow uShadow;  // one layer per cascade
uniform int uShadowOn;
uniform int uCascadeCount;
uniform mat4 uLightViewProj[4];
uniform vec4 uCascadeFar;     // view depth where each cascade ends
uniform vec4 uNormalOffset;   // per cascade: about a texel, against self-shadowing (acne)
uniform vec3 uShadowEye;      // the camera the cascades were fitted to (the main one)
uniform vec3 uShadowForward;
uniform sampler2D uDetail;    // ground grain, seen from above
uniform float uDetailStrength;
uniform int uLightCount;
uniform vec4 uLightPos[4];    // position, range
uniform vec4 uLightColor[4];  // colour times intensity, cosine of the cone's edge (-2: a point light)
uniform vec4 uLightDir[4];    // direction, cosine where the cone is at full strength
out vec4 frag;
float sunShadow(vec3 n) {
    if (uShadowOn == 0) return 1.0;
    float depth = dot(vWorld - uShadowEye, uShadowForward);
    float reach = uCascadeFar[uCascadeCount - 1];
    if (depth >= reach) return 1.0;
    int c = 0;
    while (c < uCascadeCount - 1 && depth > uCascadeFar[c]) ++c;
    vec4 l = uLightViewProj[c] * vec4(vWorld + n * uNormalOffset[c], 1.0);
    vec3 p = l.xyz / l.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // One lookup: the sampler's linear filter compares four texels (2 x 2 PCF).
    float s = texture(uShadow, vec4(p.xy, float(c), p.z - 0.0006));
    // Shadows fade out over the last tenth of their reach rather than end on a line.
    return mix(s, 1.0, smoothstep(reach * 0.9, reach, depth));
}
void main() {
    // Shared box corners: the face's own normal, from the screen-space slope
    // (the frame is left-handed, hence dFdy before dFdx).
    vec3 n = vFacet > 0.5 ? normalize(cross(dFdy(vWorld), dFdx(vWorld))) : normalize(vNormal);
    float diffuse = max(dot(n, -uSunDir), 0.0);
    float shadow = diffuse > 0.0 ? sunShadow(n) : 1.0;
    // Hemisphere ambient: bluish from the sky above, warm bounce from below.
    vec3 ambient = uAmbient * mix(vec3(0.72, 0.68, 0.6), vec3(1.08, 1.1, 1.2), n.y * 0.5 + 0.5);
    vec3 light = ambient + uSunColor * diffuse * mix(0.35, 1.0, shadow);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 L = uLightPos[i].xyz - vWorld;
        float d = length(L);
        L /= max(d, 1e-4);
        float k = clamp(d / uLightPos[i].w, 0.0, 1.0);
        float fall = 1.0 - k * k;
        float cone = 1.0;
        if (uLightColor[i].w > -1.5) cone = smoothstep(uLightColor[i].w, uLightDir[i].w, dot(-L, uLightDir[i].xyz));
        light += uLightColor[i].rgb * max(dot(n, L), 0.0) * fall * cone;
    }
    float grain = texture(uDetail, vWorld.xz * 0.03).r;
    vec3 c = vColor * light * mix(1.0, 0.78 + 0.44 * grain, uDetailStrength * abs(n.y));
    float fog = 1.0 - exp(-uFogDensity * length(vWorld - uCamPos));
    frag = vec4(mix(c, uFogColor, clamp(fog, 0.0, 1.0)), vAlpha);
}
)";

// Depth is written by the fixed pipeline, so the stage needs no outputs.
const char* const kShadowFragment = R"(#version 330 core
void main() {}
)";

// Needs no vertex buffer: IDs 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), one triangle that
// covers the whole screen. Its depth is exactly 1, so against a buffer cleared to 1 the depth test
// must accept equal values.
const char* const kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn only where nothing else is
}
)";

// Unprojects the pixel at the near and far planes and uses the direction between them, so the
// camera position is not needed. Below the horizon the blend reaches uBelow in full at d.y = -0.2.
const char* const kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uBelow;
out vec4 frag;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = d.y > 0.0 ? mix(uHorizon, uZenith, pow(d.y, 0.55)) : mix(uHorizon, uBelow, min(1.0, -d.y * 5.0));
    frag = vec4(c, 1.0);
}
)";

// Offsets the corner along the camera's right and up axes, so the quad faces the view. With
// corners at -1 and 1, the halving makes iPosSize.w the full width.
const char* const kParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aCorner;
    vColor = iColor;
    vec3 p = iPosSize.xyz + (uCamRight * aCorner.x + uCamUp * aCorner.y) * iPosSize.w * 0.5;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Cuts the quad to a disc: a corner at (1, 1) has length 1.41 and is discarded, writing neither
// colour nor depth.
const char* const kParticleFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 frag;
void main() {
    float r = length(vUv);
    if (r > 1.0) discard;
    frag = vec4(vColor.rgb, vColor.a * smoothstep(1.0, 0.15, r));
}
)";

}  // namespace bf::shaders
