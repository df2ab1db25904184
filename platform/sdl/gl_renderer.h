#pragma once
// The 3D renderer: every MeshRenderer of the scene seen from each active
// camera (in depth order, each in its viewport), lit by the scene's lights
// with a shadow map for the sun, under a sky gradient, with the particle
// effects as billboards. Meshes are drawn instanced, one call per mesh
// kind and pass.
#include <cstdint>
#include <memory>

namespace bf {

class Engine;

struct RenderStats {
    int cameras = 0;
    int instances = 0;   // mesh parts drawn (a troop is several)
    int drawCalls = 0;
    int particles = 0;
    bool shadows = false;
    int cascades = 0;    // shadow maps drawn this frame
};

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current GL 3.3 context; false (logged) when the shaders fail.
    bool init();
    // Draws into the framebuffer `target` of width x height pixels;
    // `scale` maps screen pixels (the cameras' rectangles) onto it.
    void draw(Engine& engine, int width, int height, uint32_t target, float scale = 1);
    const RenderStats& stats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace bf
