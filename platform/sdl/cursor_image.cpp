/*
 * Draws small mouse cursors in code, choosing one of three shapes by words found in the requested
 * name. Shapes are inside tests on pixel centres: the crosshair and target go through a shared
 * mask that adds the rim, while the arrow derives its rim from shifted copies of its own test. A
 * drawing function must set the size and clear the pixels before it plots anything.
 */
#include "platform/sdl/cursor_image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace bf {

namespace {

// Copies the bytes in memory order r, g, b, a, so the layout is the same on little- and big-endian
// machines.
uint32_t pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t v;
    std::copy(bytes, bytes + 4, reinterpret_cast<uint8_t*>(&v));
    return v;
}

// Inside test of the arrow outline (tip at the top left).
bool inArrow(float x, float y) {
    // The wedge test has no left edge of its own: without this, x = -5, y = 3 would pass it.
    if (y < 0 || x < 0) return false;
    if (y <= 17 && x <= y * 0.62f) return true;                        // the wedge
    if (y > 10 && y < 22 && x > 4 && x < 9 && std::fabs((x - 4) - (y - 12) * 0.42f) < 2.2f) return true;  // tail
    return false;
}

void arrow(CursorImage& img) {
    img.size = 32;
    img.rgba.assign(32 * 32, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Shifts the arrow one pixel right and down, leaving column 0 and row 0 for the rim.
            float fx = x + 0.5f - 1, fy = y + 0.5f - 1;
            // White needs the shifted points inside too. In row 5, column 1 passes, but column 2
            // tests (2.8, 3.5), beyond the slanted edge at 2.17, and turns dark.
            bool inner = inArrow(fx, fy) && inArrow(fx + 1.3f, fy - 1.0f) && inArrow(fx - 0.0f, fy + 1.4f);
            bool outer = inArrow(fx, fy) || inArrow(fx + 1, fy) || inArrow(fx, fy + 1) || inArrow(fx - 1, fy - 1);
            if (inner) img.rgba[static_cast<size_t>(y * 32 + x)] = pack(255, 255, 255, 255);
            else if (outer) img.rgba[static_cast<size_t>(y * 32 + x)] = pack(20, 20, 20, 255);
        }
}

void plot(CursorImage& img, int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < img.size && y < img.size) img.rgba[static_cast<size_t>(y * img.size + x)] = c;
}

// A shape drawn white with a dark rim, so that it reads on grass and sky.
template <class Inside>
void outlined(CursorImage& img, Inside inside) {
    // The whole mask is filled first, so the rim pass tests the shape and not pixels already
    // painted.
    std::vector<uint8_t> mask(static_cast<size_t>(img.size * img.size));
    for (int y = 0; y < img.size; ++y)
        for (int x = 0; x < img.size; ++x) mask[static_cast<size_t>(y * img.size + x)] = inside(x + 0.5f, y + 0.5f);
    auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < img.size && y < img.size && mask[static_cast<size_t>(y * img.size + x)];
    };
    for (int y = 0; y < img.size; ++y)
        for (int x = 0; x < img.size; ++x) {
            if (at(x, y)) plot(img, x, y, pack(255, 255, 255, 255));
            else if (at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1)) plot(img, x, y, pack(20, 20, 20, 230));
        }
}

void select(CursorImage& img) {
    img.size = 32;
    img.rgba.assign(32 * 32, 0);
    outlined(img, [](float x, float y) {
        bool cross = (std::fabs(x - 16) < 1 && std::fabs(y - 16) < 7 && std::fabs(y - 16) > 2) ||
                     (std::fabs(y - 16) < 1 && std::fabs(x - 16) < 7 && std::fabs(x - 16) > 2);
        // Corner brackets of a selection box.
        auto corner = [](float a, float b) { return (a < 2 && b < 8) || (b < 2 && a < 8); };
        // Each corner is mirrored onto the same test, giving arms two pixels thick and six long
        // beyond the bend.
        bool box = corner(x - 2, y - 2) || corner(30 - x, y - 2) || corner(x - 2, 30 - y) || corner(30 - x, 30 - y);
        // The corner test also accepts negative distances, so this cuts off what would spill
        // outwards and leaves room for the rim.
        box = box && x > 2 && y > 2 && x < 30 && y < 30;
        return cross || box;
    });
}

void target(CursorImage& img) {
    img.size = 32;
    img.rgba.assign(32 * 32, 0);
    outlined(img, [](float x, float y) {
        float r = std::hypot(x - 16, y - 16);
        bool ring = std::fabs(r - 10) < 1.1f;
        bool dot = r < 1.6f;
        // The ticks run from radius 6 to 14, crossing the ring at 10 on both sides.
        bool ticks = (std::fabs(x - 16) < 0.9f && r > 6 && r < 14) || (std::fabs(y - 16) < 0.9f && r > 6 && r < 14);
        return ring || dot || ticks;
    });
}

}  // namespace

bool cursorImage(std::string_view name, CursorImage& out) {
    std::string n(name);
    // tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    out = {};
    if (n.empty()) return false;
    // The first match wins, so "target_cursor" gives the target and "crosshair" the selection
    // shape. An unmatched name returns false with the image already reset.
    if (n.find("select") != std::string::npos || n.find("cross") != std::string::npos) select(out);
    else if (n.find("target") != std::string::npos) target(out);
    else if (n.find("arrow") != std::string::npos || n.find("cursor") != std::string::npos ||
             n.find("pointer") != std::string::npos)
        arrow(out);
    else return false;
    return true;
}

}  // namespace bf
