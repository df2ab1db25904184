/*
 * Draws the scene with OpenGL, one frame per call to draw. First collect flattens the active
 * objects into lists of rigid items, troops, lights, cameras and particles; then shadowPass
 * renders the casters into one depth layer per cascade, and drawCamera paints each camera in depth
 * order. Both passes go through gather, which refills the shared batches and instance buffers with
 * what one view volume sees, so its results must be drawn before the next gather. Rigid meshes are
 * instanced with a matrix each, troops as whole figures whose part matrices sit in a buffer
 * texture. init has to succeed before the first draw.
 */
#include "platform/sdl/gl_renderer.h"

#include <algorithm>
#include <array>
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
#include "platform/sdl/gl_shaders.h"
#include "platform/sdl/gl_util.h"

namespace bf {

namespace {

// Four is also the width of a vec4: setLit sends the slice ends and the normal offsets as one vec4
// each, one component per cascade. A higher limit needs another uniform layout.
constexpr int kMaxCascades = 4;
// Sizes the uniform arrays in setLit. collect clamps the light list to it, which keeps the writes
// there in bounds.
constexpr int kMaxLights = 4;
constexpr int kDetailSize = 512;
// init casts 0 to 5 to TroopKind, and a troop's kind indexes the batches directly, so this has to
// cover each kind that troopKind can return.
constexpr size_t kTroopKinds = 6;
constexpr size_t kTroopMeshes = kTroopDetails + 1;  // the details and the shadow stand-in
constexpr size_t kTroopBatches = kTroopKinds * kTroopMeshes;

// Troops smaller than these on screen (pixels across the bounding sphere)
// are drawn with the coarser copies: the difference does not show.
constexpr float kDetailBelowPixels[kTroopDetails - 1] = {260, 160, 100};

// One mesh drawn once: its model matrix and colour.
struct Instance {
    // Column by column, as Mat4 stores it; bindInstances feeds the columns to attributes 4 to 7.
    float model[16];
    float color[4];
};
// bindInstances uses fixed byte offsets: 16 floats of matrix are 64 bytes, then 16 bytes of
// colour. Padding or a new field would shift what the shader reads.
static_assert(sizeof(Instance) == 80);

// Plain GL names with no ownership of their own: a copy refers to the same buffers, and ~Impl
// deletes them once from the vectors. partVbo stays 0 for rigid meshes.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0, partVbo = 0;
    GLsizei count = 0;
};

// Bounding sphere of a mesh in its own space.
struct Bounds {
    Vec3 center;
    float radius = 0;
};

// A rigid mesh to draw (a MeshRenderer that is not a troop).
struct Item {
    // Index shared by meshes, batches and bounds.
    int mesh;
    Mat4 model;
    Color color;
    Vec3 center;  // bounding sphere, world space
    float radius;
    bool caster;
};

// A troop to draw: one figure, its parts placed in the world.
struct Troop {
    size_t kind;
    // World-space matrices, already multiplied by the object's own, so gather copies them
    // unchanged.
    std::array<Mat4, kTroopPartCount> parts;
    Color color;
    Vec3 center;
    float radius;
    bool caster;
};

// The instances of one mesh kind in one pass: opaque first, then see-through.
struct Batch {
    // In the shared buffer the see-through instances follow the opaque ones directly, starting at
    // offset + opaque.size().
    std::vector<Instance> opaque, clear;
    size_t offset = 0;  // first instance in the shared buffer
};

// The figures of one troop kind and detail in one pass.
struct TroopBatch {
    // Pointers into Impl::troops, valid until the next collect clears that vector.
    std::vector<const Troop*> troops;
    // Counted in figures, not matrices: the matrices of figure n begin at n * kTroopPartCount.
    int first = 0;  // first figure in the part-matrix buffer
};

// The six planes of a view volume (ax + by + cz + d >= 0 inside).
struct Frustum {
    float p[6][4];
    // Takes the planes from the clip test -w <= x, y, z <= w: the fourth row plus or minus row i.
    // With an identity matrix, plane 0 is (1, 0, 0, 1), meaning x >= -1, and plane 1 is (-1, 0, 0,
    // 1), meaning x <= 1.
    explicit Frustum(const Mat4& vp) {
        auto row = [&](int r, int c) { return vp.m[c * 4 + r]; };
        for (int i = 0; i < 3; ++i)
            for (int sign = 0; sign < 2; ++sign) {
                float* q = p[i * 2 + sign];
                float k = sign ? -1.0f : 1.0f;
                for (int c = 0; c < 4; ++c) q[c] = row(3, c) + k * row(i, c);
                // With normals of unit length the plane value is a distance in world units, which
                // sees compares with a radius.
                float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                if (len > 0)
                    for (float& v : std::span(q, 4)) v /= len;
            }
    }
    // Rejects a sphere only when it lies wholly behind one plane. A sphere just outside a corner
    // may pass, which costs a draw but loses nothing visible.
    bool sees(Vec3 c, float r) const {
        for (const auto& q : p)
            if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] < -r) return false;
        return true;
    }
};

// What was last uploaded for one ground object, found by its serial. mesh is -1 until a slot is
// assigned; collect uses seen to find grounds that have left the scene.
struct GroundCache {
    int mesh = -1;
    double checksum = 0;
    bool seen = false;
};

// Keeps an effect's time running after it stops. lastElapsed is the playing time at the stop, and
// stoppedFor the seconds added since.
struct EffectClock {
    // The map key is an address, which a later effect may reuse; a different serial shows that the
    // clock belongs to another object.
    uint64_t serial = 0;
    float lastElapsed = 0;
    float stoppedFor = 0;
    bool wasPlaying = false;
    bool seen = false;
};

struct SceneLight {
    Vec3 position, direction;
    // Already multiplied by the light's intensity.
    Color color;
    float range = 10;
    // No cosine is below -1, so -2 cannot be mistaken for a real cone.
    float cosOuter = -2, cosInner = -2;  // -2: a point light
};

struct CameraView {
    Camera* camera;
    int depth;
    // Breaks ties between cameras of equal depth, so their order stays the same from frame to
    // frame.
    uint64_t serial;
};

// The uniforms of the lit program that change per camera.
struct LitUniforms {
    GLint viewProj, lightViewProj, normalOffset, cascadeCount, cascadeFar, shadowEye, shadowForward, detail, detailStrength, sunDir,
        sunColor, ambient, camPos, fogColor, fogDensity, shadow, shadowOn, lightCount, lightPos, lightColor, lightDir,
        parts, first;
    // Locations belong to one linked program, so each lit program needs its own set. A name the
    // program does not use gives -1, which the glUniform calls ignore.
    void find(GLuint p) {
        viewProj = glGetUniformLocation(p, "uViewProj");
        lightViewProj = glGetUniformLocation(p, "uLightViewProj");
        normalOffset = glGetUniformLocation(p, "uNormalOffset");
        cascadeCount = glGetUniformLocation(p, "uCascadeCount");
        cascadeFar = glGetUniformLocation(p, "uCascadeFar");
        shadowEye = glGetUniformLocation(p, "uShadowEye");
        shadowForward = glGetUniformLocation(p, "uShadowForward");
        detail = glGetUniformLocation(p, "uDetail");
        detailStrength = glGetUniformLocation(p, "uDetailStrength");
        sunDir = glGetUniformLocation(p, "uSunDir");
        sunColor = glGetUniformLocation(p, "uSunColor");
        ambient = glGetUniformLocation(p, "uAmbient");
        camPos = glGetUniformLocation(p, "uCamPos");
        fogColor = glGetUniformLocation(p, "uFogColor");
        fogDensity = glGetUniformLocation(p, "uFogDensity");
        shadow = glGetUniformLocation(p, "uShadow");
        shadowOn = glGetUniformLocation(p, "uShadowOn");
        lightCount = glGetUniformLocation(p, "uLightCount");
        lightPos = glGetUniformLocation(p, "uLightPos");
        lightColor = glGetUniformLocation(p, "uLightColor");
        lightDir = glGetUniformLocation(p, "uLightDir");
        parts = glGetUniformLocation(p, "uParts");
        first = glGetUniformLocation(p, "uFirst");
    }
};

// Sphere around the centre of the bounding box, reaching to the farthest vertex. A unit cube about
// the origin gives radius 0.87. Without vertices the radius stays 0.
Bounds boundsOf(const MeshData& data) {
    Vec3 lo, hi;
    data.bounds(lo, hi);
    Bounds b{(lo + hi) * 0.5f, 0};
    for (const MeshVertex& v : data.vertices) b.radius = std::max(b.radius, distance(v.position, b.center));
    return b;
}

// Length of the longest axis column. Scaling a radius by it keeps the sphere around the mesh under
// uneven scale: a scale of (1, 3, 2) gives 3.
float maxScale(const Mat4& m) {
    auto len = [&](int c) {
        return std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] + m.m[c * 4 + 2] * m.m[c * 4 + 2]);
    };
    return std::max({len(0), len(1), len(2)});
}

void put(Instance& inst, const Mat4& m, Color c) {
    std::memcpy(inst.model, m.m, sizeof inst.model);
    inst.color[0] = c.r;
    inst.color[1] = c.g;
    inst.color[2] = c.b;
    inst.color[3] = c.a;
}

Vec3 rgb(Color c, float k = 1) { return {c.r * k, c.g * k, c.b * k}; }

// Scatters neighbouring serials: the multiplication spreads the bits upwards and the shifts fold
// the high ones back down. The result depends on the serial alone, so an object keeps its walking
// phase and particle seed from frame to frame.
uint32_t hashSerial(uint64_t s) {
    uint64_t x = s * 0x9E3779B97F4A7C15ull;
    x ^= x >> 31;
    return static_cast<uint32_t>(x ^ (x >> 17));
}

// Ground grain: a few octaves of value noise, tiling, grey. The ground's
// only texture: what texture quality and anisotropic filtering act on.
std::vector<unsigned char> detailPixels() {
    constexpr int n = kDetailSize;
    std::vector<float> v(n * n, 0.0f);
    // A fixed start makes the same grain on each run.
    uint32_t seed = 12345;
    // Six octaves, with 8, 16, 32, 64, 128 and 256 cells across the tile. Each count divides 512,
    // so cell borders fall on whole texels.
    for (int cells = 8, oct = 0; cells <= n / 2; cells *= 2, ++oct) {
        std::vector<float> lattice(static_cast<size_t>(cells * cells));
        for (float& f : lattice) {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits, which a float holds exactly: the value lies in 0 to 1, never
            // reaching 1. The low bits of such a generator are its least random.
            f = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        }
        // Weights run 1, 0.8, 0.64 and so on, down to 0.33 for the sixth octave.
        const float amp = std::pow(0.8f, static_cast<float>(oct));  // fine grain kept strong
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Position in lattice cells. With 8 cells, x = 100 gives 1.5625: cell 1, fraction
                // 0.5625, which the smoothing below turns into about 0.593.
                float fx = static_cast<float>(x) * cells / n, fy = static_cast<float>(y) * cells / n;
                int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
                float tx = fx - x0, ty = fy - y0;
                // Smoothstep: the slope is zero at both ends of a cell, so the lattice does not
                // show as creases.
                tx = tx * tx * (3 - 2 * tx);
                ty = ty * ty * (3 - 2 * ty);
                // The modulo wraps the last column and row to the first, which is what makes the
                // texture tile without a seam.
                auto at = [&](int i, int j) { return lattice[static_cast<size_t>((j % cells) * cells + i % cells)]; };
                float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
                float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
                v[static_cast<size_t>(y * n + x)] += (a + (b - a) * ty) * amp;
            }
    }
    float lo = *std::min_element(v.begin(), v.end()), hi = *std::max_element(v.begin(), v.end());
    std::vector<unsigned char> rgba(static_cast<size_t>(n * n * 4));
    for (size_t i = 0; i < v.size(); ++i) {
        // Stretches the sum of the octaves to the full 0 to 255; the lower bound on the divisor
        // covers a flat field.
        auto g = static_cast<unsigned char>(std::lround((v[i] - lo) / std::max(hi - lo, 1e-6f) * 255));
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = g;
        rgba[i * 4 + 3] = 255;
    }
    return rgba;
}

// One shadow cascade: the light's view of a slice of the camera's view.
struct Cascade {
    Mat4 viewProj;
    float far = 0;     // view depth where the slice ends
    float offset = 0;  // normal offset: about a texel and a half in world units
};

// Streams data into a buffer, with fresh storage each time (orphaning), so
// that the driver need not wait for draws still reading the last contents.
void stream(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    // At least doubles when it grows, so a slowly rising count seldom changes the size: 1000 bytes
    // asked for 1200 become 2000, asked for 5000 become 5000.
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    // Never zero bytes, so the buffer has storage even when there is nothing to draw.
    glBufferData(target, static_cast<GLsizeiptr>(std::max<size_t>(capacity, 16)), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

struct GlRenderer::Impl {
    GLuint lit = 0, litTroop = 0, shadow = 0, shadowTroop = 0, sky = 0, particle = 0;
    LitUniforms litU{}, litTroopU{};
    GLuint instanceVbo = 0, troopColorVbo = 0, partBuffer = 0, partTexture = 0;
    // In bytes. They only grow, through stream.
    size_t instanceCapacity = 0, troopColorCapacity = 0, partCapacity = 0;
    GLuint shadowFbo = 0, shadowTex = 0, detailTex = 0;
    int shadowSize = 0, shadowLayers = 0;
    std::array<Cascade, kMaxCascades> cascades{};
    // Zero unless shadowPass has succeeded in this frame; draw resets it first.
    int cascadeCount = 0;
    Vec3 shadowEye, shadowForward;  // of the camera the cascades follow
    // Set once and kept: a failed framebuffer is reported a single time and not tried again every
    // frame.
    bool shadowsBroken = false;
    // The sky triangle has no vertex attributes, but a core profile still needs a vertex array
    // bound to draw.
    GLuint emptyVao = 0;
    GLuint particleVao = 0, particleQuad = 0, particleVbo = 0;
    size_t particleCapacity = 0;

    // meshes, bounds and batches grow together in addMesh and share one index. Slots are refilled
    // but not removed, so the indices held in meshIds and grounds stay valid.
    std::vector<GpuMesh> meshes;
    std::vector<Bounds> bounds;  // per mesh
    std::vector<Batch> batches;  // per mesh, refilled for each pass
    // Lets gather clear just the batches used last time instead of going through every mesh.
    std::vector<int> touched;    // meshes with instances in this pass
    std::unordered_map<std::string, int> meshIds;
    // The merged figure of each troop kind and detail (kind * kTroopMeshes + detail).
    std::array<GpuMesh, kTroopBatches> troopMeshes{};
    std::array<TroopBatch, kTroopBatches> troopBatches;
    std::unordered_map<uint64_t, GroundCache> grounds;
    std::vector<int> freeGroundMeshes;  // slots of grounds no longer in the scene
    std::unordered_map<const ParticleEffect*, EffectClock> clocks;

    std::vector<Item> items;
    std::vector<Troop> troops;
    std::vector<CameraView> cameras;
    std::vector<SceneLight> lights;
    // Borrowed from the scene and looked up again by each collect; null when there is no active
    // directional light.
    const Light* sun = nullptr;
    // The way the light travels, so y is negative for a sun overhead.
    Vec3 sunDir{0.35f, -0.8f, 0.45f};
    // World space, rebuilt by collect and re-sorted in place for each camera.
    std::vector<Particle> particles;
    std::vector<float> particleData;
    std::vector<Instance> uploaded;
    std::vector<float> partData, troopColors;
    RenderStats stats;

    ~Impl();
    int addMesh(const MeshData& data);
    void fillMesh(GpuMesh& m, const MeshData& data, const std::vector<float>* parts);
    void collect(Engine& engine);
    void addRenderer(Engine& engine, GameObject& o, const MeshRenderer& mr);
    int groundMesh(GameObject& o, const GroundCollider& g);
    void addParticles(Engine& engine, GameObject& o, const ParticleEffect& fx);
    // Fills the batches with what a view volume sees, and uploads it.
    void gather(const Frustum& f, bool shadowPass, const Camera* lodCamera);
    void bindInstances(const GpuMesh& m, size_t firstInstance) const;
    void drawMeshes(bool clear);
    void drawTroops(GLuint program, GLint firstLocation);
    bool ensureShadowMaps(int size, int layers);
    void fitCascade(const Camera& cam, float nearZ, float farZ, Cascade& c) const;
    bool shadowPass(Camera& cam);
    void setLit(GLuint program, const LitUniforms& u, const Camera& cam, const Mat4& viewProj, bool shadows,
                Vec3 fogColor, float detail);
    void drawCamera(Camera& cam, int w, int h, float scale, bool shadows);
    void drawParticles(const Camera& cam, const Mat4& viewProj);
};

// Deletes GL objects, so the context that made them must still be current. The glDelete calls skip
// zero names, which covers meshes without a partVbo.
GlRenderer::Impl::~Impl() {
    auto release = [](GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        GLuint b[] = {m.vbo, m.ibo, m.partVbo};
        glDeleteBuffers(3, b);
    };
    for (GpuMesh& m : meshes) release(m);
    for (GpuMesh& m : troopMeshes) release(m);
    GLuint buffers[] = {instanceVbo, troopColorVbo, partBuffer, particleQuad, particleVbo};
    glDeleteBuffers(5, buffers);
    GLuint vaos[] = {emptyVao, particleVao};
    glDeleteVertexArrays(2, vaos);
    if (partTexture) glDeleteTextures(1, &partTexture);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    gl::deleteMipTexture(detailTex);
    for (GLuint p : {lit, litTroop, shadow, shadowTroop, sky, particle})
        if (p) glDeleteProgram(p);
}

// Creates the GL objects on first use and refills them afterwards, so a rebuilt ground keeps its
// slot and names. A non-null parts marks a troop mesh and must hold one float per vertex, in
// vertex order.
void GlRenderer::Impl::fillMesh(GpuMesh& m, const MeshData& data, const std::vector<float>* parts) {
    if (!m.vao) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
    }
    glBindVertexArray(m.vao);
    // glVertexAttribPointer records the buffer bound at the time of the call, so this has to come
    // before the pointers below.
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
    // Reads two floats from the offset of tint, so facet must directly follow it in MeshVertex.
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, tint)));
    if (parts) {
        // A troop: which part each vertex belongs to; the matrices come from the buffer texture.
        if (!m.partVbo) glGenBuffers(1, &m.partVbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.partVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(parts->size() * sizeof(float)), parts->data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(9);
        glVertexAttribPointer(9, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
        // The figure's colour, advancing once per instance. Its pointer is set in drawTroops,
        // because the start differs for each batch.
        glEnableVertexAttribArray(8);
        glVertexAttribDivisor(8, 1);
    } else {
        // Matrix columns in 4 to 7 and the colour in 8, one step per instance. bindInstances
        // supplies the pointers before each draw.
        for (GLuint a = 4; a <= 8; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    // The index buffer binding is part of the vertex array's state, so it must be made while that
    // array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(data.indices.size());
}

// Appends to the three parallel vectors, which may move their contents: do not hold a reference
// into them across this call.
int GlRenderer::Impl::addMesh(const MeshData& data) {
    GpuMesh m;
    fillMesh(m, data, nullptr);
    meshes.push_back(m);
    batches.emplace_back();
    bounds.push_back(boundsOf(data));
    return static_cast<int>(meshes.size() - 1);
}

// Points the instance attributes at the first instance of a batch, so the draw call needs no base
// instance. For first = 10 the columns start at bytes 800, 816, 832 and 848 and the colour at 864.
void GlRenderer::Impl::bindInstances(const GpuMesh& m, size_t first) const {
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t base = first * sizeof(Instance);
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + 16 * i));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + 64));
}

// Returns the mesh slot of a ground, rebuilding it only when the checksum of its heights, size and
// cell count differs from the last upload.
int GlRenderer::Impl::groundMesh(GameObject& o, const GroundCollider& g) {
    const std::vector<float>& h = g.heights();
    double sum = g.size.x * 31 + g.size.y * 17 + g.cells;
    // The weight depends on the position, so moving heights about changes the sum too: heights 1,
    // 2 give 1 + 4 = 5, while 2, 1 give 2 + 2 = 4.
    for (size_t i = 0; i < h.size(); ++i) sum += h[i] * static_cast<double>((i % 97) + 1);
    GroundCache& c = grounds[o.serial()];
    // Set before the early return; otherwise collect would hand the slot of an unchanged ground to
    // the free list.
    c.seen = true;
    if (c.mesh >= 0 && c.checksum == sum) return c.mesh;
    MeshData data;
    buildGround(h, g.cells, g.size, data);
    // When no terrain comes out, a flat quad of the same size at height 0 stands in, so the ground
    // still shows.
    if (data.empty()) {
        MeshBuilder b(data);
        b.paint(grassColor(0, -1, 1), 0);
        Vec2 s = g.size * 0.5f;
        b.quad({-s.x, 0, -s.y}, {-s.x, 0, s.y}, {s.x, 0, s.y}, {s.x, 0, -s.y});
    }
    // Slots of departed grounds are used up first, so changing scenes does not keep adding meshes.
    if (c.mesh < 0 && !freeGroundMeshes.empty()) {
        c.mesh = freeGroundMeshes.back();
        freeGroundMeshes.pop_back();
    }
    if (c.mesh >= 0) {
        fillMesh(meshes[static_cast<size_t>(c.mesh)], data, nullptr);
        // Culling reads this sphere, so it has to follow the new heights.
        bounds[static_cast<size_t>(c.mesh)] = boundsOf(data);
    } else {
        c.mesh = addMesh(data);
    }
    c.checksum = sum;
    return c.mesh;
}

// Sorts one renderer into the frame's lists: a ground with a collider gets its own height mesh, a
// troop name becomes a posed figure, and anything else a named mesh.
void GlRenderer::Impl::addRenderer(Engine& engine, GameObject& o, const MeshRenderer& mr) {
    Mat4 world = Mat4::trs(o.position(), o.rotation(), o.lossyScale());
    // See-through meshes cast no shadow, as a depth map cannot hold a partial one. gather splits
    // opaque from clear at the same 0.999.
    const bool caster = mr.castShadows && mr.color.a >= 0.999f;
    auto push = [&](int mesh, const Mat4& m, bool casts) {
        const Bounds& b = bounds[static_cast<size_t>(mesh)];
        items.push_back({mesh, m, mr.color, m.transformPoint(b.center), b.radius * maxScale(m), casts});
    };
    // A "ground" without a GroundCollider falls through to the plain mesh of that name built in
    // init.
    if (mr.mesh == "ground") {
        if (auto* g = static_cast<const GroundCollider*>(o.get(GroundCollider::kTypeName))) {
            // The ground only takes shadows: its gentle relief casts none worth
            // filling the whole shadow map for.
            push(groundMesh(o, *g), world, false);
            return;
        }
    }
    // Offset and size apply in the object's own space, before its scale: an offset of 1 upwards on
    // an object scaled by 2 lifts the mesh 2 units.
    Mat4 model = world * Mat4::trs(mr.offset, Quat::identity(), mr.size);
    if (auto kind = troopKind(mr.mesh)) {
        TroopMotion motion;
        motion.time = engine.time().time;
        // 0 to 999 times 0.00628 covers just under one full turn in radians, so troops of one kind
        // do not move in step.
        motion.phase = static_cast<float>(hashSerial(o.serial()) % 1000) * 0.00628f;
        bool animated = false;
        // The animator and the nav agent may sit on a parent, so the search climbs to the root.
        // The nearest enabled animator wins, while the speed is looked for until one is not zero.
        for (GameObject* p = &o; p; p = p->parent()) {
            if (!animated)
                if (Animator* a = p->get<Animator>(); a && a->enabled()) {
                    // States are named by the game ("Attack", "Spawn"); the pose
                    // needs only which kind of motion it is.
                    const std::string& st = a->currentState();
                    // Matches part of the name, so "HeavyAttack" counts as well. Any other state
                    // keeps the default motion, though its time is still passed on.
                    if (st.find("Attack") != std::string::npos) motion.state = "Attacking";
                    else if (st.find("Spawn") != std::string::npos) motion.state = "Spawning";
                    motion.normalizedTime = a->normalizedTime();
                    animated = true;
                }
            if (motion.speed == 0)
                if (auto* agent = static_cast<const NavAgent*>(p->get(NavAgent::kTypeName)); agent && agent->enabled()) {
                    Vec3 v = agent->velocity();
                    // Horizontal speed only: a velocity of (3, 5, 4) gives 5.
                    motion.speed = std::sqrt(v.x * v.x + v.z * v.z);
                }
        }
        Troop t;
        t.kind = static_cast<size_t>(*kind);
        t.parts = troopPartMatrices(poseTroop(*kind, motion));
        for (Mat4& m : t.parts) m = model * m;
        t.color = mr.color;
        // Culled and sized as one: a sphere around the figure and its weapon's reach.
        t.center = model.transformPoint({0, 1.0f, 0.3f});
        // At scale 1 the sphere spans heights -0.9 to 2.9. A larger scale moves the centre and
        // widens the radius together.
        t.radius = 1.9f * maxScale(model);
        t.caster = caster;
        troops.push_back(t);
        return;
    }
    auto it = meshIds.find(mr.mesh);
    // "cube" is among the names init registers, so the second lookup succeeds and the push below
    // has a valid slot.
    if (it == meshIds.end()) {
        log::once("mesh:" + mr.mesh, "object '{}': MeshRenderer mesh '{}' is not a known mesh; drawn as a cube",
                  o.name(), mr.mesh);
        it = meshIds.find("cube");
    }
    push(it->second, model, caster);
}

// Appends one effect's particles for this moment. They are computed afresh each frame from the
// setup and the elapsed time, so the clock is all that is carried over.
void GlRenderer::Impl::addParticles(Engine& engine, GameObject& o, const ParticleEffect& fx) {
    EffectClock& c = clocks[&fx];
    if (c.serial != o.serial()) c = EffectClock{o.serial()};
    // Keeps the clock through the clean-up in collect, even when the effect has burnt out and
    // returns early below.
    c.seen = true;
    // The effect's own clock stops when it does; its particles fly on, so
    // the time since then is kept here.
    float elapsed, stoppedAt;
    if (fx.isPlaying()) {
        elapsed = fx.playingTime();
        stoppedAt = std::numeric_limits<float>::infinity();
        c.lastElapsed = elapsed;
        c.stoppedFor = 0;
        c.wasPlaying = true;
    } else {
        // The first frame after a stop takes the effect's final time; later frames add their own
        // length. Stopped at 2.0 s, it yields 2.0, then 2.1 after a frame of 0.1 s, while
        // stoppedAt remains 2.0.
        if (c.wasPlaying) {
            c.lastElapsed = fx.playingTime();
            c.wasPlaying = false;
        } else {
            c.stoppedFor += engine.time().deltaTime;
        }
        elapsed = c.lastElapsed + c.stoppedFor;
        stoppedAt = c.lastElapsed;
        // Half a lifetime and a little more is allowed as margin: a lifetime of 2 s ends the work
        // after 3.1 s.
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
    // Must be the same on every frame, or the recomputed particles would jump about.
    s.seed = hashSerial(o.serial());
    size_t before = particles.size();
    simulateParticles(s, elapsed, stoppedAt, particles, std::max(0, QualitySettings::particleBudget));
    Vec3 origin = o.position();
    // Shifts just the particles added by this call; those before belong to effects already placed.
    for (size_t i = before; i < particles.size(); ++i) particles[i].position += origin;
}

// Rebuilds the frame's lists from the active objects and enabled behaviours, then drops cached
// grounds and clocks that nothing claimed on the way. The pointers it gathers are good for this
// frame only.
void GlRenderer::Impl::collect(Engine& engine) {
    items.clear();
    troops.clear();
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
                    // The first directional light in scene order is the sun; further ones are
                    // ignored.
                    if (!sun) sun = l;
                } else if (static_cast<int>(lights.size()) < std::clamp(QualitySettings::pixelLightCount, 0, kMaxLights) &&
                           l->intensity > 0) {
                    // Point and spot lights are taken in scene order until the quality limit is
                    // reached.
                    SceneLight s;
                    s.position = o->position();
                    s.direction = o->forward();
                    s.color = {l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 1};
                    s.range = std::max(l->range, 0.01f);
                    if (l->type == "spot") {
                        // spotAngle is the full cone. 60 degrees gives a half angle of 30:
                        // cosOuter 0.866, and cosInner 0.903 at 25.5 degrees. The clamp keeps the
                        // half angle below 90, so both cosines stay positive.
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
        // The GL buffers stay alive for the next new ground to refill.
        if (it->second.mesh >= 0) freeGroundMeshes.push_back(it->second.mesh);
        it = grounds.erase(it);
    }
    // The keys are addresses of effects that may be gone by now; they are compared, not followed.
    std::erase_if(clocks, [](const auto& kv) { return !kv.second.seen; });
    // Lower depth is drawn first, so a camera of higher depth paints over it where their
    // rectangles overlap.
    std::stable_sort(cameras.begin(), cameras.end(), [](const CameraView& a, const CameraView& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.serial < b.serial;
    });
}

// Selects what the volume sees, packs the instances and streams them to the GPU. In the shadow
// pass the volume is the light's, but lodCamera is still the viewer's, so troop detail follows the
// size on screen.
void GlRenderer::Impl::gather(const Frustum& f, bool shadowPass, const Camera* lodCamera) {
    for (int m : touched) {
        batches[static_cast<size_t>(m)].opaque.clear();
        batches[static_cast<size_t>(m)].clear.clear();
    }
    touched.clear();
    for (TroopBatch& b : troopBatches) b.troops.clear();

    for (const Item& it : items) {
        if (shadowPass && !it.caster) continue;
        if (!f.sees(it.center, it.radius)) continue;
        Batch& b = batches[static_cast<size_t>(it.mesh)];
        // Tested before the push, so each mesh is listed once however many instances it has.
        if (b.opaque.empty() && b.clear.empty()) touched.push_back(it.mesh);
        Instance inst;
        put(inst, it.model, it.color);
        (it.color.a < 0.999f ? b.clear : b.opaque).push_back(inst);
    }
    // Draws follow the mesh index rather than the order in which objects were found.
    std::sort(touched.begin(), touched.end());
    uploaded.clear();
    for (int m : touched) {
        Batch& b = batches[static_cast<size_t>(m)];
        // With 3 opaque and 1 clear instance of mesh 0 and 2 opaque of mesh 5, the offsets are 0
        // and 4, and the clear one of mesh 0 sits at 3.
        b.offset = uploaded.size();
        uploaded.insert(uploaded.end(), b.opaque.begin(), b.opaque.end());
        uploaded.insert(uploaded.end(), b.clear.begin(), b.clear.end());
    }
    stream(GL_ARRAY_BUFFER, instanceVbo, instanceCapacity, uploaded.data(), uploaded.size() * sizeof(Instance));

    // Troops: the detail by size on screen; into the shadow map the blocky
    // figure for the near ones, the stand-in for the far.
    float pixelsPerUnit = 0;
    Vec3 eye, ahead;
    if (lodCamera) {
        Rect r = lodCamera->pixelRect();
        // Pixels covered by one world unit: everywhere in an orthographic view, at depth 1 in a
        // perspective one. A height of 1080 at 60 degrees gives about 935.
        pixelsPerUnit = lodCamera->orthographic ? r.h / (2 * std::max(lodCamera->orthographicSize, 1e-3f))
                                                : r.h / (2 * std::tan(lodCamera->fieldOfView * 0.5f * kDeg2Rad));
        eye = lodCamera->gameObject().position();
        ahead = lodCamera->gameObject().forward();
    }
    for (const Troop& t : troops) {
        if (shadowPass && !t.caster) continue;
        if (!f.sees(t.center, t.radius)) continue;
        size_t detail = shadowPass ? kTroopShadowDetail : 0;
        if (lodCamera) {
            float across = 2 * t.radius * pixelsPerUnit * std::max(QualitySettings::lodBias, 0.05f);
            // Depth along the view, not straight distance. The near plane is the floor, so a troop
            // beside or behind the eye counts as close instead of dividing by zero or less. With
            // 935 pixels per unit, radius 1.9 at depth 20 is about 178 pixels: below 260 but not
            // 160, so detail 1.
            if (!lodCamera->orthographic) across /= std::max(dot(t.center - eye, ahead), lodCamera->nearClip);
            if (shadowPass) {
                if (across >= kDetailBelowPixels[kTroopDetails - 2]) detail = kTroopDetails - 1;
            } else {
                while (detail + 1 < kTroopDetails && across < kDetailBelowPixels[detail]) ++detail;
            }
        }
        troopBatches[t.kind * kTroopMeshes + detail].troops.push_back(&t);
    }
    partData.clear();
    troopColors.clear();
    int first = 0;
    for (TroopBatch& b : troopBatches) {
        // Batches are packed one after another: 3 figures in the first and 5 in the second give
        // starts 0 and 3. Colours and matrices use the same order, so one start serves both.
        b.first = first;
        for (const Troop* t : b.troops) {
            for (const Mat4& m : t->parts) partData.insert(partData.end(), m.m, m.m + 16);
            troopColors.insert(troopColors.end(), {t->color.r, t->color.g, t->color.b, t->color.a});
        }
        first += static_cast<int>(b.troops.size());
    }
    // The texture refers to the buffer object, so it sees the new storage without another
    // glTexBuffer.
    stream(GL_TEXTURE_BUFFER, partBuffer, partCapacity, partData.data(), partData.size() * sizeof(float));
    stream(GL_ARRAY_BUFFER, troopColorVbo, troopColorCapacity, troopColors.data(), troopColors.size() * sizeof(float));
    stats.instances += static_cast<int>(uploaded.size()) + first * kTroopPartCount;
}

// Draws one half of the batches left by the last gather. The caller must already have the right
// program in use and the blending and depth state set.
void GlRenderer::Impl::drawMeshes(bool clear) {
    for (int i : touched) {
        const Batch& b = batches[static_cast<size_t>(i)];
        const auto& list = clear ? b.clear : b.opaque;
        if (list.empty()) continue;
        // Skips the opaque instances when the clear ones are wanted.
        bindInstances(meshes[static_cast<size_t>(i)], b.offset + (clear ? b.opaque.size() : 0));
        glDrawElementsInstanced(GL_TRIANGLES, meshes[static_cast<size_t>(i)].count, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(list.size()));
        ++stats.drawCalls;
    }
}

// Draws the troop batches of the last gather with the given program, which needs its other
// uniforms set beforehand. Part matrices take texture unit 1; shadows use unit 0 and the ground
// grain unit 2.
void GlRenderer::Impl::drawTroops(GLuint program, GLint firstLocation) {
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_BUFFER, partTexture);
    glUniform1i(glGetUniformLocation(program, "uParts"), 1);
    for (size_t i = 0; i < kTroopBatches; ++i) {
        const TroopBatch& b = troopBatches[i];
        if (b.troops.empty()) continue;
        const GpuMesh& m = troopMeshes[i];
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, troopColorVbo);
        // Four floats of colour per figure, so the batch starts at first * 16 bytes. The uniform
        // below gives the shader the same start for the matrices.
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(static_cast<size_t>(b.first) * 16));
        glUniform1i(firstLocation, b.first);
        glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.troops.size()));
        ++stats.drawCalls;
    }
    glActiveTexture(GL_TEXTURE0);
}

// Keeps the present maps while size and layer count match, and replaces them when the quality
// settings change. False means this frame goes without shadows.
bool GlRenderer::Impl::ensureShadowMaps(int size, int layers) {
    if (shadowsBroken) return false;
    if (shadowTex && shadowSize == size && shadowLayers == layers) return true;
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    // Depth textures compared in the sampler, one layer per cascade.
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D_ARRAY, shadowTex);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT24, size, size, layers, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    // Linear filtering on a comparing sampler blends the results of neighbouring tests, which
    // softens the shadow edges.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    // Layer 0 is attached just for the completeness check; shadowPass attaches each layer in turn.
    glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, shadowTex, 0, 0);
    // There is no colour attachment, so drawing and reading colour are switched off for this
    // framebuffer.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize = size;
    shadowLayers = layers;
    if (!complete) {
        log::error("the shadow maps cannot be made ({} x {} x {}); drawing without shadows", size, size, layers);
        shadowsBroken = true;
        return false;
    }
    return true;
}

// Builds the light's orthographic view around one slice of the camera's view. shadowSize is a
// divisor here, so ensureShadowMaps has to run first.
void GlRenderer::Impl::fitCascade(const Camera& cam, float nearZ, float farZ, Cascade& c) const {
    // The corners of the camera's view between the two depths.
    const GameObject& co = cam.gameObject();
    Rect pr = cam.pixelRect();
    float aspect = pr.h > 0 ? pr.w / pr.h : 1;
    Vec3 corners[8];
    // The bits of i choose the corner: bit 0 right or left, bit 1 top or bottom, bit 2 far or
    // near. So i = 5 is right, bottom, far.
    for (int i = 0; i < 8; ++i) {
        float z = (i & 4) ? farZ : nearZ;
        float hh = cam.orthographic ? cam.orthographicSize : z * std::tan(cam.fieldOfView * 0.5f * kDeg2Rad);
        float hw = hh * aspect;
        Vec3 local{(i & 1) ? hw : -hw, (i & 2) ? hh : -hh, z};
        corners[i] = co.position() + co.rotation() * local;
    }
    Vec3 center;
    for (Vec3 p : corners) center += p * 0.125f;
    float radius = 0;
    for (Vec3 p : corners) radius = std::max(radius, distance(p, center));
    // Rounding up to a whole unit absorbs small float differences as the camera turns, so the
    // texel size holds still.
    radius = std::ceil(radius);
    // With the sun nearly vertical, "up" runs along the view and fixes no rotation, so forward
    // takes its place.
    const Quat lightRot = Quat::lookRotation(sunDir, std::fabs(sunDir.y) > 0.99f ? Vec3::forward() : Vec3::up());
    const Quat toLight = lightRot.inverse();
    float halfW = radius, halfH = radius;
    if (QualitySettings::shadowProjection == 1) {
        // Stable fit: a sphere, whose size does not change as the camera
        // turns, moved in whole texels, so shadow edges do not crawl.
        float texel = 2 * radius / static_cast<float>(shadowSize);
        // Snaps the centre to the texel grid in light space. Radius 18 on a 2048 map makes a texel
        // of 0.0176, so x = 1.0 becomes 56 texels, 0.984.
        Vec3 ls = toLight * center;
        ls = {std::floor(ls.x / texel) * texel, std::floor(ls.y / texel) * texel, ls.z};
        center = lightRot * ls;
    } else {
        // Close fit: the slice's own box as the light sees it; sharper, but
        // it changes size (and the shadows shimmer) as the camera moves.
        Vec3 lo{1e30f, 1e30f, 0}, hi{-1e30f, -1e30f, 0};
        for (Vec3 p : corners) {
            Vec3 l = toLight * p;
            lo = {std::min(lo.x, l.x), std::min(lo.y, l.y), 0};
            hi = {std::max(hi.x, l.x), std::max(hi.y, l.y), 0};
        }
        Vec3 ls = toLight * center;
        center = lightRot * Vec3{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, ls.z};
        // A minimum of half a unit keeps the projection from collapsing to zero width.
        halfW = std::max((hi.x - lo.x) * 0.5f, 0.5f);
        halfH = std::max((hi.y - lo.y) * 0.5f, 0.5f);
    }
    // Casters well behind the slice (a castle beyond the view) still cast into it.
    const float back = radius + 120;
    Mat4 view = Mat4::view(center - sunDir * back, lightRot);
    // Depths run from the light's side. For radius 18, back is 138: the slice lies between 120 and
    // 156, and the far plane at 176 leaves 20 units of slack.
    Mat4 proj = Mat4::orthographic(halfW, halfH, 0.5f, back + radius + 20);
    c.viewProj = proj * view;
    c.far = farZ;
    c.offset = 2.0f * std::max(halfW, halfH) / static_cast<float>(shadowSize) * 1.5f;
}

// Renders the sun's depth maps for one camera and records the cascades for setLit. Returns false,
// leaving cascadeCount at zero, when there is nothing to cast or no map to cast into.
bool GlRenderer::Impl::shadowPass(Camera& cam) {
    const float reach = std::min(cam.farClip, QualitySettings::shadowDistance);
    // The sun must exist, cast shadows and shine, and the shadow distance must reach past the near
    // plane.
    if (!sun || !sun->shadows || reach <= cam.nearClip || sun->intensity <= 0) return false;
    const int count = std::clamp(QualitySettings::shadowCascades, 1, kMaxCascades);
    const int size = std::clamp(QualitySettings::shadowResolution, 256, 4096);
    if (!ensureShadowMaps(size, count)) return false;
    cascadeCount = count;
    // Kept because the slices belong to this camera: setLit sends its eye and direction even when
    // another camera is being drawn.
    shadowEye = cam.gameObject().position();
    shadowForward = cam.gameObject().forward();
    // Slices between a logarithmic and an even split: near cascades small
    // and sharp, far ones wide.
    const float nearZ = std::max(cam.nearClip, 0.1f);
    float from = nearZ;
    for (int i = 0; i < count; ++i) {
        float k = static_cast<float>(i + 1) / static_cast<float>(count);
        // With near 0.1, reach 100 and four cascades, the slices end at about 10.4, 21.9, 40.7 and
        // 100. The last is set to reach itself, so rounding leaves no gap.
        float to = i + 1 == count ? reach
                                  : 0.6f * nearZ * std::pow(reach / nearZ, k) + 0.4f * (nearZ + (reach - nearZ) * k);
        fitCascade(cam, from, to, cascades[static_cast<size_t>(i)]);
        from = to;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, size, size);
    // glClear obeys both the scissor box and the depth mask, so each is reset before the layers
    // are cleared.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Back faces culled here too: closed shapes cast the same outline from
    // their lit side, at half the triangles.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, so lit surfaces do not shadow
    // themselves in stripes.
    glPolygonOffset(1.5f, 2.0f);
    for (int i = 0; i < count; ++i) {
        const Mat4& lvp = cascades[static_cast<size_t>(i)].viewProj;
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, shadowTex, 0, i);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Each cascade overwrites the shared batches and buffers, so it is drawn completely before
        // the next is gathered.
        gather(Frustum(lvp), true, &cam);
        glUseProgram(shadow);
        gl::uniform(shadow, "uLightViewProj", lvp);
        drawMeshes(false);
        glUseProgram(shadowTroop);
        gl::uniform(shadowTroop, "uLightViewProj", lvp);
        drawTroops(shadowTroop, glGetUniformLocation(shadowTroop, "uFirst"));
    }
    // Left on, it would shift depths in the colour pass as well.
    glDisable(GL_POLYGON_OFFSET_FILL);
    stats.cascades = count;
    return true;
}

// Makes the program current and sends it everything that changes per camera. Uniform values belong
// to a program, so both lit programs need their own call.
void GlRenderer::Impl::setLit(GLuint program, const LitUniforms& u, const Camera& cam, const Mat4& viewProj,
                              bool shadows, Vec3 fogColor, float detail) {
    glUseProgram(program);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, viewProj.m);
    // Zero-filled and sent at full length, so unused cascades hold zeros rather than values from
    // an earlier frame.
    float lvp[kMaxCascades * 16] = {}, far[kMaxCascades] = {}, offset[kMaxCascades] = {};
    for (int i = 0; i < cascadeCount; ++i) {
        const Cascade& c = cascades[static_cast<size_t>(i)];
        std::memcpy(lvp + i * 16, c.viewProj.m, sizeof c.viewProj.m);
        far[i] = c.far;
        offset[i] = c.offset;
    }
    glUniformMatrix4fv(u.lightViewProj, kMaxCascades, GL_FALSE, lvp);
    glUniform4fv(u.cascadeFar, 1, far);
    glUniform4fv(u.normalOffset, 1, offset);
    glUniform1i(u.cascadeCount, std::max(cascadeCount, 1));
    glUniform3f(u.shadowEye, shadowEye.x, shadowEye.y, shadowEye.z);
    glUniform3f(u.shadowForward, shadowForward.x, shadowForward.y, shadowForward.z);
    // Sampler uniforms take texture unit numbers: 2 here and 0 for the shadow maps must match the
    // bindings in drawCamera.
    glUniform1i(u.detail, 2);
    glUniform1f(u.detailStrength, detail);
    // Without a sun a warm white of intensity 1 lights the scene, from the default direction set
    // in draw.
    Color sunColor = sun ? sun->color : Color{1, 0.96f, 0.9f, 1};
    Vec3 sc = rgb(sunColor, (sun ? sun->intensity : 1.0f) * 0.85f);
    glUniform3f(u.sunDir, sunDir.x, sunDir.y, sunDir.z);
    glUniform3f(u.sunColor, sc.x, sc.y, sc.z);
    Color amb = RenderSettings::ambientLight;
    glUniform3f(u.ambient, amb.r, amb.g, amb.b);
    Vec3 cp = cam.gameObject().position();
    glUniform3f(u.camPos, cp.x, cp.y, cp.z);
    glUniform3f(u.fogColor, fogColor.x, fogColor.y, fogColor.z);
    // Orthographic views are drawn without fog.
    glUniform1f(u.fogDensity, cam.orthographic ? 0.0f : RenderSettings::fogDensity);
    glUniform1i(u.shadowOn, shadows ? 1 : 0);
    glUniform1i(u.shadow, 0);
    glUniform1i(u.lightCount, static_cast<int>(lights.size()));
    float pos[kMaxLights * 4] = {}, color[kMaxLights * 4] = {}, dir[kMaxLights * 4] = {};
    for (size_t i = 0; i < lights.size(); ++i) {
        const SceneLight& l = lights[i];
        float* p = pos + i * 4;
        float* c = color + i * 4;
        float* d = dir + i * 4;
        // The fourth components carry extra values: the range with the position, the outer cosine
        // with the colour, the inner one with the direction.
        p[0] = l.position.x, p[1] = l.position.y, p[2] = l.position.z, p[3] = l.range;
        c[0] = l.color.r, c[1] = l.color.g, c[2] = l.color.b, c[3] = l.cosOuter;
        d[0] = l.direction.x, d[1] = l.direction.y, d[2] = l.direction.z, d[3] = l.cosInner;
    }
    glUniform4fv(u.lightPos, kMaxLights, pos);
    glUniform4fv(u.lightColor, kMaxLights, color);
    glUniform4fv(u.lightDir, kMaxLights, dir);
}

// Paints one camera into its rectangle of the bound framebuffer: troops, opaque meshes, sky,
// see-through meshes, then particles. scale turns the camera's pixels into those of the target.
void GlRenderer::Impl::drawCamera(Camera& cam, int w, int h, float scale, bool shadows) {
    Rect r = cam.pixelRect();
    r = {r.x * scale, r.y * scale, r.w * scale, r.h * scale};
    // Both edges are rounded, rather than a start and a width, so neighbouring views meet exactly.
    // At scale 1.5 an edge at 333 lands on 500 for the view on either side.
    int x0 = std::clamp(static_cast<int>(std::lround(r.x)), 0, w), y0 = std::clamp(static_cast<int>(std::lround(r.y)), 0, h);
    int x1 = std::clamp(static_cast<int>(std::lround(r.x + r.w)), 0, w),
        y1 = std::clamp(static_cast<int>(std::lround(r.y + r.h)), 0, h);
    if (x1 <= x0 || y1 <= y0) return;
    glViewport(x0, y0, x1 - x0, y1 - y0);
    // glClear ignores the viewport; the scissor box is what keeps the clear inside this camera's
    // rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glDepthMask(GL_TRUE);
    Color bg = cam.background;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Mat4 viewProj = cam.projectionMatrix() * cam.viewMatrix();
    // Overwrites what the shadow pass or the previous camera left in the batches.
    gather(Frustum(viewProj), false, &cam);
    // Sky: the camera's background at the horizon, deeper above.
    Vec3 horizon{std::min(1.0f, bg.r * 1.12f + 0.08f), std::min(1.0f, bg.g * 1.1f + 0.08f),
                 std::min(1.0f, bg.b * 1.05f + 0.08f)};
    Vec3 zenith{bg.r * 0.62f, bg.g * 0.72f, std::min(1.0f, bg.b * 0.95f + 0.05f)};
    Vec3 below{bg.r * 0.55f + 0.15f, bg.g * 0.6f + 0.15f, bg.b * 0.45f + 0.1f};
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The game's frame is left-handed: outward faces wind clockwise on screen.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, detailTex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, shadowTex);
    // Troops are plain cloth and metal: no ground grain on them.
    setLit(litTroop, litTroopU, cam, viewProj, shadows, horizon, 0.0f);
    drawTroops(litTroop, litTroopU.first);
    // Leaves the lit program current, which drawMeshes relies on.
    setLit(lit, litU, cam, viewProj, shadows, horizon, 1.0f);
    drawMeshes(false);
    // Sky last among the opaque: only the pixels nothing covers pay for it.
    if (!cam.orthographic) {
        glDisable(GL_CULL_FACE);
        // The sky is tested against the depth buffer but writes nothing to it.
        glDepthMask(GL_FALSE);
        glUseProgram(sky);
        gl::uniform(sky, "uInvViewProj", viewProj.inverse());
        gl::uniform(sky, "uHorizon", horizon);
        gl::uniform(sky, "uZenith", zenith);
        gl::uniform(sky, "uBelow", below);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        // The see-through meshes use the lit program again; its uniforms kept their values while
        // the sky was drawn.
        glUseProgram(lit);
        glEnable(GL_CULL_FACE);
    }
    // See-through meshes: blended over the opaque scene, not hiding each other.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth testing stays on, so opaque geometry still hides what lies behind it.
    glDepthMask(GL_FALSE);
    drawMeshes(true);
    glDisable(GL_CULL_FACE);
    drawParticles(cam, viewProj);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

// Draws the frame's particles as camera-facing quads in one instanced call. Sorting reorders the
// shared list, which is harmless to other cameras since each sorts it again.
void GlRenderer::Impl::drawParticles(const Camera& cam, const Mat4& viewProj) {
    if (particles.empty()) return;
    const GameObject& co = cam.gameObject();
    Vec3 fwd = co.forward(), camPos = co.position();
    // Back to front, so that the blending layers right.
    std::sort(particles.begin(), particles.end(), [&](const Particle& a, const Particle& b) {
        // Compares depth along the view direction, so particles at equal depth count as level even
        // when one is farther to the side.
        return dot(a.position - camPos, fwd) > dot(b.position - camPos, fwd);
    });
    particleData.clear();
    particleData.reserve(particles.size() * 8);
    for (const Particle& p : particles)
        particleData.insert(particleData.end(), {p.position.x, p.position.y, p.position.z, p.size, p.color.r, p.color.g,
                                                 p.color.b, p.color.a});
    // Eight floats per particle, 32 bytes: position and size, then colour. The attribute pointers
    // set in init depend on this layout.
    stream(GL_ARRAY_BUFFER, particleVbo, particleCapacity, particleData.data(), particleData.size() * sizeof(float));
    glUseProgram(particle);
    gl::uniform(particle, "uViewProj", viewProj);
    // The camera's right and up axes span the screen plane, so quads built on them face the viewer
    // however it turns.
    gl::uniform(particle, "uCamRight", co.right());
    gl::uniform(particle, "uCamUp", co.up());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glBindVertexArray(particleVao);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(particles.size()));
    ++stats.drawCalls;
}

// Makes no GL calls; those wait for init, when a context must be current.
GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
GlRenderer::~GlRenderer() = default;

const RenderStats& GlRenderer::stats() const { return impl_->stats; }

// Compiles the programs and builds the fixed meshes, the grain texture and the buffers. Returns
// false if a program is missing, in which case draw must not be called.
bool GlRenderer::init() {
    Impl& r = *impl_;
    r.lit = gl::program("lit", shaders::litVertex(false).c_str(), shaders::kLitFragment);
    r.litTroop = gl::program("lit troop", shaders::litVertex(true).c_str(), shaders::kLitFragment);
    r.shadow = gl::program("shadow", shaders::shadowVertex(false).c_str(), shaders::kShadowFragment);
    r.shadowTroop = gl::program("shadow troop", shaders::shadowVertex(true).c_str(), shaders::kShadowFragment);
    r.sky = gl::program("sky", shaders::kSkyVertex, shaders::kSkyFragment);
    r.particle = gl::program("particle", shaders::kParticleVertex, shaders::kParticleFragment);
    if (!r.lit || !r.litTroop || !r.shadow || !r.shadowTroop || !r.sky || !r.particle) return false;
    r.litU.find(r.lit);
    r.litTroopU.find(r.litTroop);

    glGenBuffers(1, &r.instanceVbo);
    glGenBuffers(1, &r.troopColorVbo);
    glGenBuffers(1, &r.partBuffer);
    glGenVertexArrays(1, &r.emptyVao);
    // The troops' part matrices: a buffer texture of RGBA floats, four per matrix.
    glBindBuffer(GL_TEXTURE_BUFFER, r.partBuffer);
    // Room for one matrix gives the buffer storage before the texture is attached; stream replaces
    // it each time gather runs.
    glBufferData(GL_TEXTURE_BUFFER, 64, nullptr, GL_STREAM_DRAW);
    glGenTextures(1, &r.partTexture);
    glBindTexture(GL_TEXTURE_BUFFER, r.partTexture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, r.partBuffer);

    // "cube" has to stay in this list, since addRenderer falls back on it for unknown names.
    for (const char* name : {"cube", "sphere", "cylinder", "cone", "capsule", "plane", "ground", "castle", "castle_gate",
                             "castle_broken", "castle_gate_broken", "arrow", "bullet", "tree", "rock", "bomb_marker",
                             "selection_ring"}) {
        MeshData data;
        buildMesh(name, data);
        r.meshIds[name] = r.addMesh(data);
    }
    // Each troop kind and detail: its parts merged into one mesh, every
    // vertex marked with its part.
    for (size_t k = 0; k < kTroopKinds; ++k) {
        TroopModel full = buildTroop(static_cast<TroopKind>(k));
        // Detail 0 is the full figure, built once above and kept to fill in parts the coarser
        // copies lack.
        for (size_t d = 0; d < kTroopMeshes; ++d) {
            TroopModel t = d ? buildTroop(static_cast<TroopKind>(k), static_cast<int>(d)) : full;
            MeshData merged;
            std::vector<float> partOf;
            for (size_t p = 0; p < kTroopPartCount; ++p) {
                // A part a coarser copy leaves out is drawn with the full one
                // (the shadow stand-in leaves parts out on purpose).
                const bool fallBack = t.parts[p].empty() && d != kTroopShadowDetail;
                const MeshData& part = fallBack ? full.parts[p] : t.parts[p];
                merged.append(part);
                // One entry per vertex, in the order they were appended. An empty part adds none,
                // so the list keeps the length of the merged mesh.
                partOf.insert(partOf.end(), part.vertices.size(), static_cast<float>(p));
            }
            r.fillMesh(r.troopMeshes[k * kTroopMeshes + d], merged, &partOf);
        }
    }

    // The shadow maps are made at the first frame with shadows, at the size
    // and cascade count then chosen.
    const std::vector<unsigned char> grain = detailPixels();
    r.detailTex = gl::mipTexture(kDetailSize, kDetailSize, grain.data(), 8);

    // Particle billboards: one quad, instanced.
    glGenVertexArrays(1, &r.particleVao);
    glGenBuffers(1, &r.particleQuad);
    glGenBuffers(1, &r.particleVbo);
    glBindVertexArray(r.particleVao);
    // The corners in triangle strip order: two at the bottom, then two at the top.
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, r.particleQuad);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, r.particleVbo);
    glEnableVertexAttribArray(1);
    // The vertex array remembers the buffer's name, so new storage from stream needs no new
    // pointers.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);
    return true;
}

// Renders one frame into the given framebuffer. The order matters: collect fills the lists,
// shadowPass needs the sun's direction, and the cameras then use the finished shadow maps.
void GlRenderer::draw(Engine& engine, int width, int height, uint32_t target, float scale) {
    Impl& r = *impl_;
    r.stats = {};
    r.collect(engine);
    if (r.sun) {
        Vec3 d = r.sun->gameObject().forward().normalized();
        // A unit vector passes this test; a direction that could not be normalised leaves the last
        // one in place.
        if (d.sqrLength() > 0.5f) r.sunDir = d;
    } else {
        r.sunDir = Vec3{0.35f, -0.8f, 0.45f}.normalized();
    }
    r.stats.cameras = static_cast<int>(r.cameras.size());
    r.stats.particles = static_cast<int>(r.particles.size());

    // Shadows follow the main camera (or the first one drawn).
    Camera* main = Camera::main(engine.scene());
    // The list is sorted by now, so the front is the camera of lowest depth.
    if (!main && !r.cameras.empty()) main = r.cameras.front().camera;
    r.cascadeCount = 0;
    bool shadows = main && r.shadowPass(*main);
    r.stats.shadows = shadows;

    // The shadow pass binds its own framebuffer and viewport, so the target is bound after it.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    if (r.cameras.empty()) {
        // Nothing looks at the scene: a plain backdrop (menus draw their UI on it).
        glClearColor(0.12f, 0.13f, 0.16f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraView& v : r.cameras) r.drawCamera(*v.camera, width, height, scale, shadows);
    // Unbinds the vertex array and program and restores the full viewport, so whatever is drawn
    // next does not inherit the last camera's.
    glBindVertexArray(0);
    glUseProgram(0);
    glViewport(0, 0, width, height);
}

}  // namespace bf
