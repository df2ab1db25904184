#pragma once
// The 2D layer over the 3D picture, drawn with Dear ImGui's draw lists:
// the canvases' images, texts and outlines (by canvas sort order, then
// hierarchy order), open dropdown lists, the immediate-mode GUI boxes, the
// advertisements on screen and a software cursor.
#include <memory>
#include <string>

#include "platform/engine/math.h"

namespace bf {

class Engine;

class UiDraw {
public:
    UiDraw();
    ~UiDraw();
    UiDraw(const UiDraw&) = delete;
    UiDraw& operator=(const UiDraw&) = delete;

    // Needs a current GL 3.3 context.
    bool init();
    // Draws into the bound framebuffer of width x height pixels.
    void draw(Engine& engine, int width, int height);
    // A cursor drawn by the game rather than the system (empty: none).
    void setSoftwareCursor(const std::string& texture, Vec2 hotspot, Vec2 pointerTopLeft);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace bf
