#include "platform/sdl/gl_renderer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/meshes.h"
#include "platform/render/particle_effect.h"
#include "platform/render/particle_sim.h"
#include "platform/render/render_settings.h"
#include "platform/render/troop_model.h"
#include "platform/sdl/gl_util.h"

namespace bf {

namespace {

const char* kLitVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aTintFacet;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vColor;
out float vAlpha;
out vec4 vLight;
out float vFacet;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    mat3 m = mat3(iModel);
    // Inverse-transpose for a rotation times a scale, without an inverse.
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vec3 n = normalize(m * (aNormal / max(s2, vec3(1e-8))));
    vNormal = n;
    vColor = aColor.rgb * mix(vec3(1.0), iColor.rgb, aTintFacet.x);
    vFacet = aTintFacet.y;
    vAlpha = iColor.a;
    vWorld = w.xyz;
    vLight = uLightViewProj * vec4(w.xyz + n * uNormalOffset, 1.0);
    gl_Position = uViewProj * w;
}
)";

const char* kLitFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vColor;
in float vAlpha;
in vec4 vLight;
in float vFacet;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform sampler2DShadow uShadow;
uniform int uShadowOn;
uniform int uLightCount;
uniform vec4 uLightPos[4];
uniform vec4 uLightColor[4];
uniform vec4 uLightDir[4];
out vec4 frag;
float sunShadow() {
    if (uShadowOn == 0) return 1.0;
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // One lookup: the sampler's linear filter compares four texels (2 x 2 PCF).
    return texture(uShadow, vec3(p.xy, p.z - 0.0006));
}
void main() {
    // Shared box corners: the face's own normal, from the screen-space slope
    // (the frame is left-handed, hence dFdy before dFdx).
    vec3 n = vFacet > 0.5 ? normalize(cross(dFdy(vWorld), dFdx(vWorld))) : normalize(vNormal);
    float diffuse = max(dot(n, -uSunDir), 0.0);
    float shadow = diffuse > 0.0 ? sunShadow() : 1.0;
    // Hemisphere ambient: bluish from the sky above, warm bounce from below.
    vec3 ambient = uAmbient * mix(vec3(0.72, 0.68, 0.6), vec3(1.08, 1.1, 1.2), n.y * 0.5 + 0.5);
    vec3 light = ambient + uSunColor * diffuse * mix(0.35, 1.0, shadow);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 L = uLightPos[i].xyz - vWorld;
        float d = length(L);
        L /= max(d, 1e-4);
        float k = clamp(d / uLightPos[i].w, 0.0, 1.0);
        float fall = (1.0 - k * k);
        float cone = 1.0;
        if (uLightColor[i].w > -1.5) cone = smoothstep(uLightColor[i].w, uLightDir[i].w, dot(-L, uLightDir[i].xyz));
        light += uLightColor[i].rgb * max(dot(n, L), 0.0) * fall * cone;
    }
    vec3 c = vColor * light;
    float dist = length(vWorld - uCamPos);
    float fog = 1.0 - exp(-uFogDensity * dist);
    c = mix(c, uFogColor, clamp(fog, 0.0, 1.0));
    frag = vec4(c, vAlpha);
}
)";

const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 iModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (iModel * vec4(aPos, 1.0)); }
)";

const char* kShadowFs = R"(#version 330 core
void main() {}
)";

const char* kSkyVs = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn only where nothing else is
}
)";

const char* kSkyFs = R"(#version 330 core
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

const char* kParticleVs = R"(#version 330 core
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

const char* kParticleFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 frag;
void main() {
    float r = length(vUv);
    if (r > 1.0) discard;
    frag = vec4(vColor.rgb, vColor.a * smoothstep(1.0, 0.15, r));
}
)";

constexpr int kShadowSize = 2048;
constexpr int kMaxLights = 4;

struct Instance {
    float model[16];
    float color[4];
};
static_assert(sizeof(Instance) == 80);

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
};

// A mesh to draw: the renderers of the scene, troops split into parts.
struct Item {
    std::array<int, kTroopDetails> mesh;  // by detail, near to far (the last also casts the shadow)
    Mat4 model;
    Color color;
    Vec3 center;  // bounding sphere, world space
    float radius;
    bool caster;
};

// The instances of one mesh kind in one pass: opaque first, then see-through.
struct Batch {
    std::vector<Instance> opaque, clear;
    size_t offset = 0;  // first instance in the shared buffer
};

// The six planes of a view volume (ax + by + cz + d >= 0 inside).
struct Frustum {
    float p[6][4];
    explicit Frustum(const Mat4& vp) {
        auto row = [&](int r, int c) { return vp.m[c * 4 + r]; };
        for (int i = 0; i < 3; ++i)
            for (int sign = 0; sign < 2; ++sign) {
                float* q = p[i * 2 + sign];
                float k = sign ? -1.0f : 1.0f;
                for (int c = 0; c < 4; ++c) q[c] = row(3, c) + k * row(i, c);
                float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                if (len > 0)
                    for (float& v : std::span(q, 4)) v /= len;
            }
    }
    bool sees(Vec3 c, float r) const {
        for (const auto& q : p)
            if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] < -r) return false;
        return true;
    }
};

struct GroundCache {
    int mesh = -1;
    double checksum = 0;
    bool seen = false;
};

struct EffectClock {
    uint64_t serial = 0;
    float lastElapsed = 0;
    float stoppedFor = 0;
    bool wasPlaying = false;
    bool seen = false;
};

struct SceneLight {
    Vec3 position, direction;
    Color color;
    float range = 10;
    float cosOuter = -2, cosInner = -2;  // -2: a point light
};

struct CameraView {
    Camera* camera;
    int depth;
    uint64_t serial;
};

// Bounding sphere of a mesh in its own space.
struct Bounds {
    Vec3 center;
    float radius = 0;
};

// Troops smaller than these on screen (pixels across the bounding sphere)
// are drawn with the coarser copies: the difference does not show.
constexpr float kDetailBelowPixels[kTroopDetails - 1] = {150, 80, 45};

Bounds boundsOf(const MeshData& data) {
    Vec3 lo, hi;
    data.bounds(lo, hi);
    Bounds b{(lo + hi) * 0.5f, 0};
    for (const MeshVertex& v : data.vertices) b.radius = std::max(b.radius, distance(v.position, b.center));
    return b;
}

float maxScale(const Mat4& m) {
    auto len = [&](int c) { return std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] + m.m[c * 4 + 2] * m.m[c * 4 + 2]); };
    return std::max({len(0), len(1), len(2)});
}

void put(Instance& inst, const Mat4& m, Color c) {
    std::memcpy(inst.model, m.m, sizeof inst.model);
    inst.color[0] = c.r;
    inst.color[1] = c.g;
    inst.color[2] = c.b;
    inst.color[3] = c.a;
}

Vec3 mul(Color c, float k) { return {c.r * k, c.g * k, c.b * k}; }

uint32_t hashSerial(uint64_t s) {
    uint64_t x = s * 0x9E3779B97F4A7C15ull;
    x ^= x >> 31;
    return static_cast<uint32_t>(x ^ (x >> 17));
}

}  // namespace

struct GlRenderer::Impl {
    GLuint lit = 0, shadow = 0, sky = 0, particle = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint emptyVao = 0;
    GLuint particleVao = 0, particleQuad = 0, particleVbo = 0;
    size_t particleCapacity = 0;

    std::vector<GpuMesh> meshes;
    std::vector<Bounds> bounds;          // per mesh
    std::vector<Batch> batches;          // per mesh, refilled for each pass
    std::vector<int> touched;            // meshes with instances in this pass
    std::unordered_map<std::string, int> meshIds;
    // Mesh of each troop kind, detail and part (-1: the part is empty).
    std::array<std::array<std::array<int, kTroopPartCount>, kTroopDetails>, 6> troopParts{};
    std::unordered_map<uint64_t, GroundCache> grounds;
    std::vector<int> freeGroundMeshes;  // slots of grounds no longer in the scene
    float shadowRadius = 0;
    std::unordered_map<const ParticleEffect*, EffectClock> clocks;

    std::vector<Item> items;
    std::vector<CameraView> cameras;
    std::vector<SceneLight> lights;
    const Light* sun = nullptr;
    Vec3 sunDir{0.35f, -0.8f, 0.45f};
    std::vector<Particle> particles;
    std::vector<float> particleData;
    std::vector<Instance> uploaded;
    RenderStats stats;

    ~Impl();
    int addMesh(const MeshData& data);
    void replaceMesh(int id, const MeshData& data);
    void collect(Engine& engine);
    void addRenderer(Engine& engine, GameObject& o, const MeshRenderer& mr);
    int groundMesh(GameObject& o, const GroundCollider& g);
    void addParticles(Engine& engine, GameObject& o, const ParticleEffect& fx);
    // Fills the batches with the items a view volume sees, and uploads them.
    void gather(const Frustum& f, bool shadowPass, const Camera* lodCamera);
    void bindInstances(const GpuMesh& m, size_t firstInstance) const;
    bool shadowPass(Camera& cam, Mat4& lightViewProj);
    void drawCamera(Engine& engine, Camera& cam, int w, int h, bool shadows, const Mat4& lightViewProj);
    void drawParticles(const Camera& cam, const Mat4& viewProj);
};

GlRenderer::Impl::~Impl() {
    for (GpuMesh& m : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    GLuint buffers[] = {instanceVbo, particleQuad, particleVbo};
    glDeleteBuffers(3, buffers);
    GLuint vaos[] = {emptyVao, particleVao};
    glDeleteVertexArrays(2, vaos);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    for (GLuint p : {lit, shadow, sky, particle})
        if (p) glDeleteProgram(p);
}

int GlRenderer::Impl::addMesh(const MeshData& data) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glEnableVertexAttribArray(3);  // tint and facet, side by side
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, tint)));
    for (GLuint a = 4; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(data.indices.size());
    meshes.push_back(m);
    batches.emplace_back();
    bounds.push_back(boundsOf(data));
    return static_cast<int>(meshes.size() - 1);
}

void GlRenderer::Impl::replaceMesh(int id, const MeshData& data) {
    // Same slot, new contents: the batch list keeps its indices.
    GpuMesh& m = meshes[static_cast<size_t>(id)];
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(data.indices.size());
    bounds[static_cast<size_t>(id)] = boundsOf(data);
}

void GlRenderer::Impl::bindInstances(const GpuMesh& m, size_t first) const {
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t base = first * sizeof(Instance);
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + 16 * i));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + 64));
}

int GlRenderer::Impl::groundMesh(GameObject& o, const GroundCollider& g) {
    const std::vector<float>& h = g.heights();
    double sum = g.size.x * 31 + g.size.y * 17 + g.cells;
    for (size_t i = 0; i < h.size(); i += 1) sum += h[i] * static_cast<double>((i % 97) + 1);
    GroundCache& c = grounds[o.serial()];
    c.seen = true;
    if (c.mesh >= 0 && c.checksum == sum) return c.mesh;
    MeshData data;
    buildGround(h, g.cells, g.size, data);
    if (data.empty()) {
        MeshBuilder b(data);
        b.paint(grassColor(0, -1, 1), 0);
        Vec2 s = g.size * 0.5f;
        b.quad({-s.x, 0, -s.y}, {-s.x, 0, s.y}, {s.x, 0, s.y}, {s.x, 0, -s.y});
    }
    if (c.mesh < 0 && !freeGroundMeshes.empty()) {
        c.mesh = freeGroundMeshes.back();
        freeGroundMeshes.pop_back();
    }
    if (c.mesh >= 0) replaceMesh(c.mesh, data);
    else c.mesh = addMesh(data);
    c.checksum = sum;
    return c.mesh;
}

void GlRenderer::Impl::addRenderer(Engine& engine, GameObject& o, const MeshRenderer& mr) {
    Mat4 world = Mat4::trs(o.position(), o.rotation(), o.lossyScale());
    const bool caster = mr.castShadows && mr.color.a >= 0.999f;
    // One mesh, its bounding sphere from the mesh's own.
    auto push = [&](int mesh, const Mat4& m) {
        const Bounds& b = bounds[static_cast<size_t>(mesh)];
        items.push_back({{mesh, mesh, mesh, mesh}, m, mr.color, m.transformPoint(b.center), b.radius * maxScale(m), caster});
    };
    if (mr.mesh == "ground") {
        if (auto* g = static_cast<const GroundCollider*>(o.get(GroundCollider::kTypeName))) {
            // The ground only takes shadows: its gentle relief casts none worth
            // filling the whole shadow map for.
            int mesh = groundMesh(o, *g);
            const Bounds& b = bounds[static_cast<size_t>(mesh)];
            items.push_back({{mesh, mesh, mesh, mesh}, world, mr.color, world.transformPoint(b.center),
                             b.radius * maxScale(world), false});
            return;
        }
    }
    Mat4 model = world * Mat4::trs(mr.offset, Quat::identity(), mr.size);
    if (auto kind = troopKind(mr.mesh)) {
        TroopMotion motion;
        motion.time = engine.time().time;
        motion.phase = static_cast<float>(hashSerial(o.serial()) % 1000) * 0.00628f;
        bool animated = false;
        for (GameObject* p = &o; p; p = p->parent()) {
            if (!animated)
                if (Animator* a = p->get<Animator>(); a && a->enabled()) {
                    // States are named by the game ("Attack", "Spawn"); the pose
                    // needs only which kind of motion it is.
                    const std::string& st = a->currentState();
                    if (st.find("Attack") != std::string::npos) motion.state = "Attacking";
                    else if (st.find("Spawn") != std::string::npos) motion.state = "Spawning";
                    motion.normalizedTime = a->normalizedTime();
                    animated = true;
                }
            if (motion.speed == 0)
                if (auto* agent = static_cast<const NavAgent*>(p->get(NavAgent::kTypeName)); agent && agent->enabled()) {
                    Vec3 v = agent->velocity();
                    motion.speed = std::sqrt(v.x * v.x + v.z * v.z);
                }
        }
        std::array<Mat4, kTroopPartCount> parts = troopPartMatrices(poseTroop(*kind, motion));
        const auto& ids = troopParts[static_cast<size_t>(*kind)];
        // The whole troop is culled and sized as one: a sphere around the
        // figure and the reach of its weapon.
        const Vec3 center = model.transformPoint({0, 1.0f, 0.3f});
        const float radius = 1.9f * maxScale(model);
        for (size_t p = 0; p < kTroopPartCount; ++p)
            if (ids[0][p] >= 0)
                items.push_back({{ids[0][p], ids[1][p], ids[2][p], ids[3][p]}, model * parts[p], mr.color, center, radius,
                                 caster});
        return;
    }
    auto it = meshIds.find(mr.mesh);
    if (it == meshIds.end()) {
        log::once("mesh:" + mr.mesh, "object '{}': MeshRenderer mesh '{}' is not a known mesh; drawn as a cube",
                  o.name(), mr.mesh);
        it = meshIds.find("cube");
    }
    push(it->second, model);
}

void GlRenderer::Impl::addParticles(Engine& engine, GameObject& o, const ParticleEffect& fx) {
    EffectClock& c = clocks[&fx];
    if (c.serial != o.serial()) c = EffectClock{o.serial()};
    c.seen = true;
    float elapsed, stoppedAt;
    if (fx.isPlaying()) {
        elapsed = stoppedAt = fx.playingTime();
        stoppedAt = std::numeric_limits<float>::infinity();
        c.lastElapsed = elapsed;
        c.stoppedFor = 0;
        c.wasPlaying = true;
    } else {
        if (c.wasPlaying) {
            c.lastElapsed = fx.playingTime();
            c.wasPlaying = false;
        } else {
            c.stoppedFor += engine.time().deltaTime;
        }
        elapsed = c.lastElapsed + c.stoppedFor;
        stoppedAt = c.lastElapsed;
        if (c.stoppedFor > fx.lifetime * 1.5f + 0.1f) return;  // every particle has died
    }
    ParticleSetup s;
    s.kind = fx.kind;
    s.color = fx.color;
    s.rate = fx.rate;
    s.lifetime = fx.lifetime;
    s.speed = fx.speed;
    s.size = fx.size;
    s.looping = fx.looping;
    s.seed = hashSerial(o.serial());
    size_t before = particles.size();
    simulateParticles(s, elapsed, stoppedAt, particles, 1500);
    Vec3 origin = o.position();
    for (size_t i = before; i < particles.size(); ++i) particles[i].position += origin;
}

void GlRenderer::Impl::collect(Engine& engine) {
    items.clear();
    for (auto& [k, g] : grounds) g.seen = false;
    for (auto& [k, c] : clocks) c.seen = false;
    cameras.clear();
    lights.clear();
    particles.clear();
    sun = nullptr;

    for (GameObject* o : engine.scene().allObjects()) {
        if (!o || o->removing() || !o->activeInHierarchy()) continue;
        for (const auto& bp : o->behaviours()) {
            Behaviour* b = bp.get();
            if (!b->enabled()) continue;
            const char* type = b->typeName();
            if (std::strcmp(type, MeshRenderer::kTypeName) == 0) {
                addRenderer(engine, *o, *static_cast<MeshRenderer*>(b));
            } else if (std::strcmp(type, Camera::kTypeName) == 0) {
                cameras.push_back({static_cast<Camera*>(b), static_cast<Camera*>(b)->depth, o->serial()});
            } else if (std::strcmp(type, Light::kTypeName) == 0) {
                auto* l = static_cast<const Light*>(b);
                if (l->type == "directional") {
                    if (!sun) sun = l;
                } else if (lights.size() < kMaxLights && l->intensity > 0) {
                    SceneLight s;
                    s.position = o->position();
                    s.direction = o->forward();
                    s.color = l->color;
                    s.color = {l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 1};
                    s.range = std::max(l->range, 0.01f);
                    if (l->type == "spot") {
                        float half = std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * kDeg2Rad;
                        s.cosOuter = std::cos(half);
                        s.cosInner = std::cos(half * 0.85f);
                    }
                    lights.push_back(s);
                }
            } else if (std::strcmp(type, ParticleEffect::kTypeName) == 0) {
                addParticles(engine, *o, *static_cast<ParticleEffect*>(b));
            }
        }
    }
    for (auto it = grounds.begin(); it != grounds.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        if (it->second.mesh >= 0) freeGroundMeshes.push_back(it->second.mesh);
        it = grounds.erase(it);
    }
    std::erase_if(clocks, [](const auto& kv) { return !kv.second.seen; });
    std::stable_sort(cameras.begin(), cameras.end(), [](const CameraView& a, const CameraView& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.serial < b.serial;
    });
}

void GlRenderer::Impl::gather(const Frustum& f, bool shadowPass, const Camera* lodCamera) {
    for (int m : touched) {
        batches[static_cast<size_t>(m)].opaque.clear();
        batches[static_cast<size_t>(m)].clear.clear();
    }
    touched.clear();
    // How many pixels a unit of size covers at distance 1 (or anywhere, orthographic).
    float pixelsPerUnit = 0;
    Vec3 eye, ahead;
    if (lodCamera) {
        Rect r = lodCamera->pixelRect();
        pixelsPerUnit = lodCamera->orthographic ? r.h / (2 * std::max(lodCamera->orthographicSize, 1e-3f))
                                                : r.h / (2 * std::tan(lodCamera->fieldOfView * 0.5f * kDeg2Rad));
        eye = lodCamera->gameObject().position();
        ahead = lodCamera->gameObject().forward();
    }
    for (const Item& it : items) {
        if (shadowPass && !it.caster) continue;
        if (!f.sees(it.center, it.radius)) continue;
        int mesh = it.mesh[0];
        if (shadowPass) {
            mesh = it.mesh[kTroopDetails - 1];
        } else if (it.mesh[1] != it.mesh[0] && lodCamera) {
            float across = 2 * it.radius * pixelsPerUnit;
            if (!lodCamera->orthographic) across /= std::max(dot(it.center - eye, ahead), lodCamera->nearClip);
            for (int d = 0; d < kTroopDetails - 1; ++d)
                if (across < kDetailBelowPixels[d]) mesh = it.mesh[static_cast<size_t>(d + 1)];
        }
        Batch& b = batches[static_cast<size_t>(mesh)];
        if (b.opaque.empty() && b.clear.empty()) touched.push_back(mesh);
        Instance inst;
        put(inst, it.model, it.color);
        (it.color.a < 0.999f ? b.clear : b.opaque).push_back(inst);
    }
    std::sort(touched.begin(), touched.end());
    uploaded.clear();
    for (int m : touched) {
        Batch& b = batches[static_cast<size_t>(m)];
        b.offset = uploaded.size();
        uploaded.insert(uploaded.end(), b.opaque.begin(), b.opaque.end());
        uploaded.insert(uploaded.end(), b.clear.begin(), b.clear.end());
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    size_t bytes = uploaded.size() * sizeof(Instance);
    // Fresh storage each pass (orphaning): the driver need not wait for the
    // draws still reading the last pass's instances.
    if (bytes > instanceCapacity) instanceCapacity = std::max(bytes, instanceCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uploaded.data());
    stats.instances += static_cast<int>(uploaded.size());
}

bool GlRenderer::Impl::shadowPass(Camera& cam, Mat4& lightViewProj) {
    const float reach = std::min(cam.farClip, QualitySettings::shadowDistance);
    if (!sun || !sun->shadows || reach <= cam.nearClip || sun->intensity <= 0) return false;
    // Bounding sphere of the camera's view out to the shadow distance.
    GameObject& co = cam.gameObject();
    Rect pr = cam.pixelRect();
    float aspect = pr.h > 0 ? pr.w / pr.h : 1;
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        float z = (i & 4) ? reach : cam.nearClip;
        float hh = cam.orthographic ? cam.orthographicSize : z * std::tan(cam.fieldOfView * 0.5f * kDeg2Rad);
        float hw = hh * aspect;
        Vec3 local{(i & 1) ? hw : -hw, (i & 2) ? hh : -hh, z};
        corners[i] = co.position() + co.rotation() * local;
    }
    Vec3 center;
    for (Vec3 c : corners) center += c * 0.125f;
    float radius = 0;
    for (Vec3 c : corners) radius = std::max(radius, distance(c, center));
    radius = std::ceil(radius);
    Quat lightRot = Quat::lookRotation(sunDir, std::fabs(sunDir.y) > 0.99f ? Vec3::forward() : Vec3::up());
    if (QualitySettings::shadowProjection == 1) {
        // Stable fit: move the centre in whole shadow texels, so that the
        // shadows' edges do not crawl as the camera moves.
        float texel = 2 * radius / kShadowSize;
        Vec3 ls = lightRot.inverse() * center;
        ls = {std::floor(ls.x / texel) * texel, std::floor(ls.y / texel) * texel, ls.z};
        center = lightRot * ls;
    }
    shadowRadius = radius;
    const float back = radius + 120;
    Mat4 view = Mat4::view(center - sunDir * back, lightRot);
    Mat4 proj = Mat4::orthographic(radius, radius, 0.5f, back + radius + 20);
    lightViewProj = proj * view;

    gather(Frustum(lightViewProj), true, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);  // thin shields and banners cast from both sides
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(shadow);
    gl::uniform(shadow, "uLightViewProj", lightViewProj);
    for (int i : touched) {
        const Batch& b = batches[static_cast<size_t>(i)];
        bindInstances(meshes[static_cast<size_t>(i)], b.offset);
        glDrawElementsInstanced(GL_TRIANGLES, meshes[static_cast<size_t>(i)].count, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.opaque.size()));
        ++stats.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    return true;
}

void GlRenderer::Impl::drawCamera(Engine& engine, Camera& cam, int w, int h, bool shadows, const Mat4& lightViewProj) {
    (void)engine;
    Rect r = cam.pixelRect();
    int x0 = std::clamp(static_cast<int>(std::lround(r.x)), 0, w), y0 = std::clamp(static_cast<int>(std::lround(r.y)), 0, h);
    int x1 = std::clamp(static_cast<int>(std::lround(r.x + r.w)), 0, w),
        y1 = std::clamp(static_cast<int>(std::lround(r.y + r.h)), 0, h);
    if (x1 <= x0 || y1 <= y0) return;
    glViewport(x0, y0, x1 - x0, y1 - y0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glDepthMask(GL_TRUE);
    Color bg = cam.background;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Mat4 viewProj = cam.projectionMatrix() * cam.viewMatrix();
    const Vec3 camPos = cam.gameObject().position();
    gather(Frustum(viewProj), false, &cam);
    // Sky: the camera's background at the horizon, deeper above.
    Vec3 horizon{std::min(1.0f, bg.r * 1.12f + 0.08f), std::min(1.0f, bg.g * 1.1f + 0.08f), std::min(1.0f, bg.b * 1.05f + 0.08f)};
    Vec3 zenith{bg.r * 0.62f, bg.g * 0.72f, std::min(1.0f, bg.b * 0.95f + 0.05f)};
    Vec3 below{bg.r * 0.55f + 0.15f, bg.g * 0.6f + 0.15f, bg.b * 0.45f + 0.1f};
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The game's frame is left-handed: outward faces wind clockwise on screen.
    glFrontFace(GL_CW);
    glUseProgram(lit);
    gl::uniform(lit, "uViewProj", viewProj);
    gl::uniform(lit, "uLightViewProj", lightViewProj);
    Color sunColor = sun ? sun->color : Color{1, 0.96f, 0.9f, 1};
    float sunIntensity = sun ? sun->intensity : 1.0f;
    gl::uniform(lit, "uSunDir", sunDir);
    gl::uniform(lit, "uSunColor", mul(sunColor, sunIntensity * 0.85f));
    Color amb = RenderSettings::ambientLight;
    gl::uniform(lit, "uAmbient", Vec3{amb.r, amb.g, amb.b});
    gl::uniform(lit, "uCamPos", camPos);
    gl::uniform(lit, "uFogColor", horizon);
    gl::uniform(lit, "uFogDensity", cam.orthographic ? 0.0f : RenderSettings::fogDensity);
    gl::uniform(lit, "uShadowOn", shadows ? 1 : 0);
    // Pushing the lookup out along the normal by about a texel keeps
    // surfaces from shadowing themselves (acne) without a large bias.
    gl::uniform(lit, "uNormalOffset", shadows ? shadowRadius * 2.0f / kShadowSize * 1.5f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    gl::uniform(lit, "uShadow", 0);
    gl::uniform(lit, "uLightCount", static_cast<int>(lights.size()));
    for (size_t i = 0; i < lights.size(); ++i) {
        const SceneLight& l = lights[i];
        std::string idx = "[" + std::to_string(i) + "]";
        glUniform4f(glGetUniformLocation(lit, ("uLightPos" + idx).c_str()), l.position.x, l.position.y, l.position.z, l.range);
        glUniform4f(glGetUniformLocation(lit, ("uLightColor" + idx).c_str()), l.color.r, l.color.g, l.color.b, l.cosOuter);
        glUniform4f(glGetUniformLocation(lit, ("uLightDir" + idx).c_str()), l.direction.x, l.direction.y, l.direction.z,
                    l.cosInner);
    }
    glDisable(GL_BLEND);
    for (int i : touched) {
        const Batch& b = batches[static_cast<size_t>(i)];
        if (b.opaque.empty()) continue;
        bindInstances(meshes[static_cast<size_t>(i)], b.offset);
        glDrawElementsInstanced(GL_TRIANGLES, meshes[static_cast<size_t>(i)].count, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.opaque.size()));
        ++stats.drawCalls;
    }
    // Sky last among the opaque: only the pixels nothing covers pay for it.
    if (!cam.orthographic) {
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glUseProgram(sky);
        gl::uniform(sky, "uInvViewProj", viewProj.inverse());
        gl::uniform(sky, "uHorizon", horizon);
        gl::uniform(sky, "uZenith", zenith);
        gl::uniform(sky, "uBelow", below);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        glUseProgram(lit);
        glEnable(GL_CULL_FACE);
    }
    // See-through meshes: blended over the opaque scene, not hiding each other.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (int i : touched) {
        const Batch& b = batches[static_cast<size_t>(i)];
        if (b.clear.empty()) continue;
        bindInstances(meshes[static_cast<size_t>(i)], b.offset + b.opaque.size());
        glDrawElementsInstanced(GL_TRIANGLES, meshes[static_cast<size_t>(i)].count, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.clear.size()));
        ++stats.drawCalls;
    }
    glDisable(GL_CULL_FACE);
    drawParticles(cam, viewProj);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::Impl::drawParticles(const Camera& cam, const Mat4& viewProj) {
    if (particles.empty()) return;
    const GameObject& co = cam.gameObject();
    Vec3 fwd = co.forward(), camPos = co.position();
    // Back to front, so that the blending layers right.
    std::sort(particles.begin(), particles.end(), [&](const Particle& a, const Particle& b) {
        return dot(a.position - camPos, fwd) > dot(b.position - camPos, fwd);
    });
    particleData.clear();
    particleData.reserve(particles.size() * 8);
    for (const Particle& p : particles)
        particleData.insert(particleData.end(), {p.position.x, p.position.y, p.position.z, p.size, p.color.r, p.color.g,
                                                 p.color.b, p.color.a});
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    size_t bytes = particleData.size() * sizeof(float);
    if (bytes > particleCapacity) particleCapacity = std::max(bytes, particleCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particleData.data());
    glUseProgram(particle);
    gl::uniform(particle, "uViewProj", viewProj);
    gl::uniform(particle, "uCamRight", co.right());
    gl::uniform(particle, "uCamUp", co.up());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glBindVertexArray(particleVao);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(particles.size()));
    ++stats.drawCalls;
}

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

const RenderStats& GlRenderer::stats() const { return impl_->stats; }

bool GlRenderer::init() {
    Impl& r = *impl_;
    r.lit = gl::program("lit", kLitVs, kLitFs);
    r.shadow = gl::program("shadow", kShadowVs, kShadowFs);
    r.sky = gl::program("sky", kSkyVs, kSkyFs);
    r.particle = gl::program("particle", kParticleVs, kParticleFs);
    if (!r.lit || !r.shadow || !r.sky || !r.particle) return false;

    glGenBuffers(1, &r.instanceVbo);
    glGenVertexArrays(1, &r.emptyVao);

    for (const char* name : {"cube", "sphere", "cylinder", "cone", "capsule", "plane", "ground", "castle", "castle_gate",
                             "castle_broken", "castle_gate_broken", "arrow", "bullet", "tree", "rock", "bomb_marker",
                             "selection_ring"}) {
        MeshData data;
        buildMesh(name, data);
        r.meshIds[name] = r.addMesh(data);
    }
    for (size_t k = 0; k < 6; ++k)
        for (size_t d = 0; d < kTroopDetails; ++d) {
            TroopModel t = buildTroop(static_cast<TroopKind>(k), static_cast<int>(d));
            // A part a coarser copy leaves out is drawn with the full one.
            for (size_t p = 0; p < kTroopPartCount; ++p)
                r.troopParts[k][d][p] = !t.parts[p].empty() ? r.addMesh(t.parts[p]) : (d ? r.troopParts[k][0][p] : -1);
        }

    // Shadow map: a depth texture compared in the sampler.
    glGenTextures(1, &r.shadowTex);
    glBindTexture(GL_TEXTURE_2D, r.shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &r.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, r.shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        log::error("the shadow map cannot be made; drawing without shadows");
        glDeleteFramebuffers(1, &r.shadowFbo);
        r.shadowFbo = 0;
    }

    // Particle billboards: one quad, instanced.
    glGenVertexArrays(1, &r.particleVao);
    glGenBuffers(1, &r.particleQuad);
    glGenBuffers(1, &r.particleVbo);
    glBindVertexArray(r.particleVao);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, r.particleQuad);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, r.particleVbo);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);
    return true;
}

void GlRenderer::draw(Engine& engine, int width, int height, uint32_t target) {
    Impl& r = *impl_;
    r.stats = {};
    r.collect(engine);
    if (r.sun) {
        Vec3 d = r.sun->gameObject().forward().normalized();
        if (d.sqrLength() > 0.5f) r.sunDir = d;
    } else {
        r.sunDir = Vec3{0.35f, -0.8f, 0.45f}.normalized();
    }
    r.stats.cameras = static_cast<int>(r.cameras.size());
    r.stats.particles = static_cast<int>(r.particles.size());

    // Shadows follow the main camera (or the first one drawn).
    Camera* main = Camera::main(engine.scene());
    if (!main && !r.cameras.empty()) main = r.cameras.front().camera;
    Mat4 lightViewProj;
    bool shadows = main && r.shadowFbo && r.shadowPass(*main, lightViewProj);
    r.stats.shadows = shadows;

    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    if (r.cameras.empty()) {
        // Nothing looks at the scene: a plain backdrop (menus draw their UI on it).
        glClearColor(0.12f, 0.13f, 0.16f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraView& v : r.cameras) r.drawCamera(engine, *v.camera, width, height, shadows, lightViewProj);
    glBindVertexArray(0);
    glUseProgram(0);
    glViewport(0, 0, width, height);
}

}  // namespace bf
