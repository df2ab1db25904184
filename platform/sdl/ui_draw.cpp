/*
 * Turns the 2D state of one frame into a single ImGui background draw list and renders it into the
 * bound framebuffer. draw() opens the ImGui frame, walks the root canvases with tree(), then adds
 * the remaining layers; later additions cover earlier ones. tree() hands pictures to image(),
 * which picks a glyph from the sprite's name, and words to text(). Impl holds what these steps
 * share: the window height for flipping coordinates, the fonts, and the dropdowns put off until
 * the canvases are done. init() has to succeed first, otherwise draw() does nothing.
 */
#include "platform/sdl/ui_draw.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ads/ad_sdk.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/gui.h"
#include "platform/ui/image.h"
#include "platform/ui/outline.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/vertex_effect.h"
#include "platform/sdl/cursor_image.h"
#include "platform/sdl/gl_util.h"

namespace bf {

namespace {

// The default font at whole multiples of its design size stays crisp.
// Below it, the texts of a small window are drawn from atlases of their
// own size: the 13 pixel one shrunk to half blurs into grey.
constexpr float kFontSizes[] = {8, 10, 13, 26, 39, 52};

// Channels are clamped to 0..1 before scaling, so a tint above 1 saturates instead of spilling
// into the neighbouring byte: 1.2 gives 255 and 0.5 gives 128. `alphaScale` is applied before the
// clamp.
ImU32 col(Color c, float alphaScale = 1) {
    auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a * alphaScale));
}

// Darkens towards black and leaves alpha alone, so a faded image keeps its opacity in its plate
// and border.
Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

enum class Icon {
    None, Rounded, Circle, Move, Select, Play, Pause, Gear, Close, Bomb, Sword, Spear, Bow, Gun, Wizard, Skull,
    Coin, Lock, Star, Left, Right, Up, Down, Castle, Shield
};

// Picks the first match in a lower-case copy of the sprite's name, so the order of the tests is
// part of the result. "start" contains "star", for example, and gives Play because that test comes
// before the one for Star. No sprite gives None; a name without a known word gives Rounded.
Icon iconFor(const std::string& sprite) {
    if (sprite.empty()) return Icon::None;
    std::string n(sprite);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto has = [&](const char* w) { return n.find(w) != std::string::npos; };
    if (has("knob") || has("handle") || has("circle") || has("dot")) return Icon::Circle;
    if (has("move")) return Icon::Move;
    if (has("select")) return Icon::Select;
    if (has("pause")) return Icon::Pause;
    if (has("play") || has("start")) return Icon::Play;
    if (has("setting") || has("gear") || has("option")) return Icon::Gear;
    if (has("close") || has("exit") || has("quit") || has("cancel")) return Icon::Close;
    if (has("bomb")) return Icon::Bomb;
    if (has("spear")) return Icon::Spear;
    if (has("archer") || has("bow")) return Icon::Bow;
    if (has("gun") || has("musket")) return Icon::Gun;
    if (has("wizard") || has("magic") || has("mage")) return Icon::Wizard;
    if (has("skelet") || has("skull")) return Icon::Skull;
    if (has("soldier") || has("sword") || has("knight") || has("melee")) return Icon::Sword;
    if (has("gold") || has("coin")) return Icon::Coin;
    if (has("lock")) return Icon::Lock;
    if (has("star")) return Icon::Star;
    if (has("left") || has("back") || has("prev")) return Icon::Left;
    if (has("right") || has("next")) return Icon::Right;
    if (has("up")) return Icon::Up;
    if (has("down")) return Icon::Down;
    if (has("castle")) return Icon::Castle;
    if (has("shield") || has("defen")) return Icon::Shield;
    return Icon::Rounded;
}

// A glyph inside the box (a, b), in colour c; line width from the box size.
void glyph(ImDrawList* dl, Icon icon, ImVec2 a, ImVec2 b, ImU32 c) {
    const float w = b.x - a.x, h = b.y - a.y, s = std::min(w, h);
    const ImVec2 m{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    // Lines grow with the box, 3.2 pixels for s = 40, but stay at 1.5 or more so that they don't
    // fade on small buttons.
    const float t = std::max(1.5f, s * 0.08f);
    // Maps glyph coordinates, with the centre at 0 and the edges of the centred square at -1 and
    // 1, to pixels. In a box from (0, 0) to (100, 40), s is 40 and P(0.5, 0) is (60, 20). Radii
    // below are fractions of s itself, so 0.26 * s reaches as far as 0.52 does in P.
    auto P = [&](float x, float y) { return ImVec2{m.x + x * s * 0.5f, m.y + y * s * 0.5f}; };
    switch (icon) {
    case Icon::Move:
        dl->AddLine(P(-0.6f, 0), P(0.6f, 0), c, t);
        dl->AddLine(P(0, -0.6f), P(0, 0.6f), c, t);
        dl->AddTriangleFilled(P(0.75f, 0), P(0.45f, -0.2f), P(0.45f, 0.2f), c);
        dl->AddTriangleFilled(P(-0.75f, 0), P(-0.45f, 0.2f), P(-0.45f, -0.2f), c);
        dl->AddTriangleFilled(P(0, -0.75f), P(0.2f, -0.45f), P(-0.2f, -0.45f), c);
        dl->AddTriangleFilled(P(0, 0.75f), P(-0.2f, 0.45f), P(0.2f, 0.45f), c);
        break;
    case Icon::Select:
        // Four dashes per side: they start at -0.6, -0.28, 0.04 and 0.36 and are 0.18 long, which
        // leaves gaps of 0.14. The same x0 serves as y for the two vertical sides.
        for (int i = 0; i < 4; ++i) {
            float x0 = -0.6f + i * 0.32f;
            dl->AddLine(P(x0, -0.55f), P(x0 + 0.18f, -0.55f), c, t * 0.8f);
            dl->AddLine(P(x0, 0.55f), P(x0 + 0.18f, 0.55f), c, t * 0.8f);
            dl->AddLine(P(-0.6f, x0), P(-0.6f, x0 + 0.18f), c, t * 0.8f);
            dl->AddLine(P(0.6f, x0), P(0.6f, x0 + 0.18f), c, t * 0.8f);
        }
        dl->AddTriangleFilled(P(0.05f, 0.0f), P(0.05f, 0.75f), P(0.55f, 0.45f), c);
        break;
    case Icon::Play: dl->AddTriangleFilled(P(-0.4f, -0.55f), P(0.6f, 0), P(-0.4f, 0.55f), c); break;
    case Icon::Pause:
        dl->AddRectFilled(P(-0.45f, -0.55f), P(-0.12f, 0.55f), c);
        dl->AddRectFilled(P(0.12f, -0.55f), P(0.45f, 0.55f), c);
        break;
    case Icon::Gear: {
        dl->AddCircle(m, s * 0.26f, c, 16, t * 1.4f);
        // Eight teeth, 45 degrees apart, running from 0.38 to 0.62 so that they straddle the ring
        // at 0.52.
        for (int i = 0; i < 8; ++i) {
            float an = i * 3.14159f / 4;
            dl->AddLine(P(std::cos(an) * 0.38f, std::sin(an) * 0.38f), P(std::cos(an) * 0.62f, std::sin(an) * 0.62f), c,
                        t * 1.6f);
        }
        break;
    }
    case Icon::Close:
        dl->AddLine(P(-0.5f, -0.5f), P(0.5f, 0.5f), c, t * 1.3f);
        dl->AddLine(P(0.5f, -0.5f), P(-0.5f, 0.5f), c, t * 1.3f);
        break;
    case Icon::Bomb:
        dl->AddCircleFilled(P(-0.08f, 0.15f), s * 0.3f, c, 20);
        dl->AddLine(P(0.15f, -0.2f), P(0.4f, -0.5f), c, t);
        dl->AddCircleFilled(P(0.45f, -0.58f), s * 0.07f, IM_COL32(255, 190, 60, 255));
        break;
    case Icon::Sword:
        dl->AddLine(P(-0.55f, 0.55f), P(0.55f, -0.55f), c, t * 1.4f);
        dl->AddLine(P(-0.5f, 0.15f), P(-0.15f, 0.5f), c, t * 1.4f);
        break;
    case Icon::Spear:
        dl->AddLine(P(-0.6f, 0.6f), P(0.4f, -0.4f), c, t);
        dl->AddTriangleFilled(P(0.65f, -0.65f), P(0.28f, -0.45f), P(0.45f, -0.28f), c);
        break;
    case Icon::Bow:
        // PathArcTo collects points and PathStroke draws and clears them, so the two calls stay
        // together; a leftover path would join the next shape.
        dl->PathArcTo(P(-0.35f, 0), s * 0.6f, -1.1f, 1.1f, 16);
        dl->PathStroke(c, 0, t);
        dl->AddLine(P(-0.35f + 0.6f * std::cos(-1.1f), 0.6f * std::sin(-1.1f)),
                    P(-0.35f + 0.6f * std::cos(1.1f), 0.6f * std::sin(1.1f)), c, t * 0.5f);
        dl->AddLine(P(-0.5f, 0), P(0.55f, 0), c, t * 0.7f);
        break;
    case Icon::Gun:
        dl->AddLine(P(-0.65f, 0.15f), P(0.65f, -0.25f), c, t * 1.2f);
        dl->AddQuadFilled(P(-0.7f, 0.05f), P(-0.3f, -0.05f), P(-0.25f, 0.35f), P(-0.65f, 0.45f), c);
        break;
    case Icon::Wizard:
        dl->AddTriangleFilled(P(0, -0.7f), P(-0.4f, 0.4f), P(0.4f, 0.4f), c);
        dl->AddRectFilled(P(-0.6f, 0.38f), P(0.6f, 0.52f), c);
        break;
    case Icon::Skull:
        dl->AddCircleFilled(P(0, -0.1f), s * 0.32f, c, 20);
        dl->AddRectFilled(P(-0.2f, 0.1f), P(0.2f, 0.45f), c);
        dl->AddCircleFilled(P(-0.13f, -0.1f), s * 0.08f, IM_COL32(20, 20, 20, 255));
        dl->AddCircleFilled(P(0.13f, -0.1f), s * 0.08f, IM_COL32(20, 20, 20, 255));
        break;
    case Icon::Coin:
        dl->AddCircleFilled(m, s * 0.38f, IM_COL32(240, 196, 60, 255), 24);
        dl->AddCircle(m, s * 0.28f, IM_COL32(170, 120, 20, 255), 24, t * 0.7f);
        break;
    case Icon::Lock:
        dl->AddRectFilled(P(-0.4f, -0.05f), P(0.4f, 0.55f), c, s * 0.05f);
        // With y pointing down, the angles from pi to 2 pi run over the top, which makes the
        // shackle.
        dl->PathArcTo(P(0, -0.1f), s * 0.25f, 3.14159f, 6.28318f, 12);
        dl->PathStroke(c, 0, t * 1.2f);
        break;
    case Icon::Star: {
        // Ten points 36 degrees apart, starting at the top: even ones are tips at 0.65, odd ones
        // notches at 0.28.
        ImVec2 pts[10];
        for (int i = 0; i < 10; ++i) {
            float an = -3.14159f / 2 + i * 3.14159f / 5, r = (i % 2) ? 0.28f : 0.65f;
            pts[i] = P(std::cos(an) * r, std::sin(an) * r);
        }
        // The star is concave, so it is filled in parts: a triangle per tip with its two
        // neighbours (tip 0 takes points 1 and 9), then the pentagon of the notches in the middle.
        for (int i = 0; i < 10; i += 2) dl->AddTriangleFilled(pts[i], pts[(i + 1) % 10], pts[(i + 9) % 10], c);
        ImVec2 inner[5] = {pts[1], pts[3], pts[5], pts[7], pts[9]};
        dl->AddConvexPolyFilled(inner, 5, c);
        break;
    }
    case Icon::Left: dl->AddTriangleFilled(P(0.4f, -0.55f), P(0.4f, 0.55f), P(-0.5f, 0), c); break;
    case Icon::Right: dl->AddTriangleFilled(P(-0.4f, -0.55f), P(0.5f, 0), P(-0.4f, 0.55f), c); break;
    case Icon::Up: dl->AddTriangleFilled(P(-0.55f, 0.4f), P(0, -0.5f), P(0.55f, 0.4f), c); break;
    case Icon::Down: dl->AddTriangleFilled(P(-0.55f, -0.4f), P(0.55f, -0.4f), P(0, 0.5f), c); break;
    case Icon::Castle:
        dl->AddRectFilled(P(-0.55f, -0.1f), P(0.55f, 0.55f), c);
        // Three battlements 0.3 wide with gaps of 0.1; the last ends at 0.55, flush with the wall.
        for (float x : {-0.55f, -0.15f, 0.25f}) dl->AddRectFilled(P(x, -0.3f), P(x + 0.3f, -0.1f), c);
        break;
    case Icon::Shield:
        dl->AddQuadFilled(P(-0.5f, -0.55f), P(0.5f, -0.55f), P(0.45f, 0.1f), P(-0.45f, 0.1f), c);
        dl->AddTriangleFilled(P(-0.45f, 0.1f), P(0.45f, 0.1f), P(0, 0.65f), c);
        break;
    // These are plain shapes that image() fills itself, so there is no glyph to add.
    case Icon::None:
    case Icon::Rounded:
    case Icon::Circle: break;
    }
}

}  // namespace

struct UiDraw::Impl {
    // True once init() has succeeded; draw() and the destructor skip their ImGui work without it.
    bool ready = false;
    ImGuiContext* context = nullptr;  // one per window
    ImFont* fonts[std::size(kFontSizes)] = {};
    // Size of the frame being drawn, set by draw() before the drawing methods run: corners() and
    // the sizes designed for a height of 720 depend on it.
    int width = 0, height = 0;
    std::string cursor;
    Vec2 cursorHotspot, cursorAt;
    // Name of the picture held in cursorTex; the texture is rebuilt when it differs from `cursor`.
    std::string cursorTexName;
    GLuint cursorTex = 0;
    int cursorSize = 0;
    struct Deferred {
        const Dropdown* dropdown;
    };
    // Open dropdowns met by tree() in this frame. The pointers are not owned and are meant for one
    // draw() call, which clears the list before it walks the canvases.
    std::vector<Deferred> dropdowns;

    // Takes the smallest font of at least 85 percent of the wanted size, so enlarging stays
    // slight. 15 pixels asks for 12.75 and gets the 13 font; 16 asks for 13.6 and gets 26, which
    // is shrunk. Above about 61 pixels the 52 font is stretched.
    ImFont* fontFor(float px) const {
        for (size_t i = 0; i < std::size(kFontSizes); ++i)
            if (kFontSizes[i] >= px * 0.85f) return fonts[i];
        return fonts[std::size(kFontSizes) - 1];
    }
    // Screen rectangle (origin bottom left) to ImGui corners (origin top left).
    void corners(const Rect& r, ImVec2& a, ImVec2& b) const {
        // The vertical flip swaps the edges: with a height of 720, a rectangle at y = 100 and 50
        // high spans 570 to 620 from the top. `a` has to come from its upper edge, y + h, or the
        // box would be inverted.
        a = {r.x, static_cast<float>(height) - (r.y + r.h)};
        b = {r.x + r.w, static_cast<float>(height) - r.y};
    }
    void text(ImDrawList* dl, const std::string& s, ImVec2 a, ImVec2 b, float px, ImU32 c, TextAlign align,
              TextVAlign valign, bool bold, bool wrap = true);
    void image(ImDrawList* dl, const Image& img, ImVec2 a, ImVec2 b, const Outline* outline, bool badge);
    // `scale`: the local scales of the UI ancestors multiplied together.
    void tree(ImDrawList* dl, GameObject& o, Vec2 scale);
    void dropdownList(ImDrawList* dl, const Dropdown& d);
    void guiBoxes(ImDrawList* dl, Engine& engine);
    void ads(ImDrawList* dl, Engine& engine);
    void softwareCursor(ImDrawList* dl);
};

// Breaks the string into lines, places the block vertically, then aligns and draws one line at a
// time. With `wrap` off, newlines still break. Nothing is clipped here: text too big for the box
// runs over its edges.
void UiDraw::Impl::text(ImDrawList* dl, const std::string& s, ImVec2 a, ImVec2 b, float px, ImU32 c, TextAlign align,
                        TextVAlign valign, bool bold, bool wrap) {
    if (s.empty() || px < 1) return;
    ImFont* font = fontFor(px);
    const float scale = px / font->FontSize;
    const float wrapWidth = wrap ? std::max(1.0f, b.x - a.x) : 1e9f;
    // Break into lines: at newlines, and at words where the rectangle ends.
    std::vector<std::pair<const char*, const char*>> lines;
    // The lines are pointer pairs into `s`, so nothing is copied and `s` has to stay unchanged
    // until they are drawn.
    const char* p = s.c_str();
    const char* end = p + s.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* lineEnd = nl ? nl : end;
        const char* q = p;
        while (q < lineEnd) {
            const char* brk = font->CalcWordWrapPositionA(scale, q, lineEnd, wrapWidth);
            // If not even one character fits and the break makes no progress, stepping one byte on
            // keeps the loop from running forever.
            if (brk <= q) brk = q + 1;
            lines.push_back({q, brk});
            // The spaces at the break are dropped, so the next line starts with a word and its
            // alignment is not thrown off.
            q = brk;
            while (q < lineEnd && *q == ' ') ++q;
        }
        // An empty line gives the inner loop nothing to do but still takes up a row, so two
        // newlines in a row leave a blank line between their neighbours.
        if (q == p) lines.push_back({p, p});
        p = nl ? nl + 1 : end;
    }
    const float lineH = px * 1.05f;
    const float total = lineH * static_cast<float>(lines.size());
    // Three lines at 20 pixels are 63 high; in the middle of a box from 0 to 100 they start at
    // 18.5. A centred block taller than the box sticks out evenly above and below.
    float y = a.y;
    if (valign == TextVAlign::Middle) y = (a.y + b.y - total) * 0.5f;
    else if (valign == TextVAlign::Bottom) y = b.y - total;
    for (auto [l0, l1] : lines) {
        // Measured without wrapping, since the breaks are settled by now and each line is aligned
        // on its own width.
        float w = font->CalcTextSizeA(px, 1e9f, 0, l0, l1).x;
        float x = a.x;
        if (align == TextAlign::Center) x = (a.x + b.x - w) * 0.5f;
        else if (align == TextAlign::Right) x = b.x - w;
        // Whole pixels keep the glyph edges sharp.
        dl->AddText(font, px, {std::round(x), std::round(y)}, c, l0, l1);
        // Bold has no font of its own: the line is drawn again, shifted right by a twentieth of
        // its size and at least 1 pixel (2 for a size of 40).
        if (bold) dl->AddText(font, px, {std::round(x) + std::max(1.0f, px / 20), std::round(y)}, c, l0, l1);
        y += lineH;
    }
}

// Lets image() skip building the mesh for images without an effect; a disabled effect counts as
// absent.
static bool hasVertexEffect(const GameObject& o) {
    for (const auto& b : o.behaviours())
        if (dynamic_cast<const VertexEffect*>(b.get()) && b->enabled()) return true;
    return false;
}

// Draws the outline first, then takes one of three ways: a pie for a partly filled radial image, a
// four-colour rectangle for a vertex effect, or a shape chosen by the icon. An image that is
// transparent or has no fill returns before its outline is drawn.
void UiDraw::Impl::image(ImDrawList* dl, const Image& img, ImVec2 a, ImVec2 b, const Outline* outline, bool badge) {
    Color c = img.drawColor();
    if (c.a <= 0.002f) return;
    const float fill = Image::clampFill(img.fillAmount);
    if (fill <= 0) return;
    const Icon icon = iconFor(img.sprite.name);
    const float s = std::min(b.x - a.x, b.y - a.y);
    // A fifth of the shorter side, at most 10 pixels: 6 for s = 30, 10 for s = 80. Images without
    // a sprite keep square corners.
    const float rounding = icon == Icon::None ? 0 : std::min(s * 0.2f, 10.0f);
    if (outline) {
        Color oc = outline->drawColor();
        // The outline is an even band, so the larger of the two distances sets its width, scaled
        // from a 720 high design: a distance of 2 is 3 pixels at 1080.
        float d = std::max(std::fabs(outline->effectDistance.x), std::fabs(outline->effectDistance.y));
        d = std::max(1.0f, d * static_cast<float>(height) / 720.0f);
        // Strokes are centred on their path. Moving the path out by d / 2 puts the band just
        // outside the image, and adding the same to the rounding keeps the corners parallel.
        if (icon == Icon::Circle) dl->AddCircle({(a.x + b.x) / 2, (a.y + b.y) / 2}, s / 2 + d / 2, col(oc), 32, d);
        else dl->AddRect({a.x - d / 2, a.y - d / 2}, {b.x + d / 2, b.y + d / 2}, col(oc), rounding + d / 2, 0, d);
    }
    if (img.fillMethod == FillMethod::Radial && fill < 1) {
        // Clockwise from the top, like a charge dial.
        ImVec2 m{(a.x + b.x) / 2, (a.y + b.y) / 2};
        float r = s * 0.5f;
        dl->PathLineTo(m);
        // A fill of 0.25 sweeps from -90 to 0 degrees with 10 segments; small fills keep at least
        // 6. The pie replaces the whole picture, so no plate or glyph follows.
        dl->PathArcTo(m, r, -kPi / 2, -kPi / 2 + 2 * kPi * fill, std::max(6, static_cast<int>(fill * 40)));
        dl->PathFillConvex(col(c));
        return;
    }
    // Other partial fills are cut from the right: at 0.25 a box 200 wide is filled over its left
    // 50 pixels. Circles and glyphs below use the full box.
    ImVec2 fb{a.x + (b.x - a.x) * fill, b.y};
    if ((icon == Icon::None || icon == Icon::Rounded) && fill >= 1 && hasVertexEffect(img.gameObject())) {
        // Effects recolour the corners (a gradient): draw the vertex colours,
        // tinted by the button state and group opacity as the flat colour is.
        std::vector<UiVertex> v = buildUiMesh(img.gameObject());
        // An effect that changes the number of vertices cannot be shown as four corners; the image
        // then falls through to its flat colour.
        if (v.size() == 4) {
            // Recovers the tint as the drawn colour over the image's own: 0.25 over 0.5 gives 0.5,
            // which turns a vertex value of 0.8 into 0.4. An own channel of zero cannot be a
            // divisor, so the drawn value is used as it is.
            auto ratio = [](float drawn, float own) { return own > 0 ? drawn / own : drawn; };
            const Color k{ratio(c.r, img.color.r), ratio(c.g, img.color.g), ratio(c.b, img.color.b),
                          ratio(c.a, img.color.a)};
            auto vc = [&](const UiVertex& x) {
                Color vcol = x.color.toColor();
                return col({vcol.r * k.r, vcol.g * k.g, vcol.b * k.b, vcol.a * k.a});
            };
            // Mesh order: bottom left, top left, top right, bottom right.
            dl->AddRectFilledMultiColor(a, b, vc(v[1]), vc(v[2]), vc(v[3]), vc(v[0]));
            return;
        }
    }
    switch (icon) {
    case Icon::None: dl->AddRectFilled(a, fb, col(c)); break;
    case Icon::Circle: dl->AddCircleFilled({(a.x + b.x) / 2, (a.y + b.y) / 2}, s / 2, col(c), 32); break;
    case Icon::Rounded: dl->AddRectFilled(a, fb, col(c), rounding); break;
    default:
        // A picture: a dark plate in the image's colour with the glyph on it.
        dl->AddRectFilled(a, fb, col(shade(c, 0.32f), 0.92f), rounding);
        dl->AddRect(a, fb, col(shade(c, 0.8f)), rounding, 0, std::max(1.0f, s * 0.03f));
        if (badge) {
            // Text below it on the same button: the glyph moves to the top right.
            const float g = s * 0.55f;
            // In a 100 x 60 box the glyph is 33 pixels square and sits 3.6 pixels from the top and
            // right edges.
            glyph(dl, icon, {b.x - g - s * 0.06f, a.y + s * 0.06f}, {b.x - s * 0.06f, a.y + g + s * 0.06f}, col(c));
        } else {
            glyph(dl, icon, {a.x + s * 0.12f, a.y + s * 0.12f}, {b.x - s * 0.12f, b.y - s * 0.12f}, col(c));
        }
        break;
    }
}

// Draws an object, then its children over it, in hierarchy order. An inactive object ends the walk
// for its whole branch. One without a UiRect draws nothing itself but passes `scale` on.
void UiDraw::Impl::tree(ImDrawList* dl, GameObject& o, Vec2 scale) {
    if (!o.activeSelf()) return;
    bool clipped = false;
    if (auto* r = o.get<UiRect>()) {
        // A panel scaled to nothing (a pop-up before it grows) shows nothing.
        scale = {scale.x * o.localScale().x, scale.y * o.localScale().y};
        // This return comes before the clip rectangle is pushed, so push and pop stay in balance.
        if (std::fabs(scale.x) < 1e-3f || std::fabs(scale.y) < 1e-3f) return;
        ImVec2 a, b;
        corners(r->screenRect(), a, b);
        const float k = static_cast<float>(height) / 720.0f;
        const Outline* outline = o.get<Outline>();
        if (outline && !outline->enabled()) outline = nullptr;
        if (auto* img = o.get<Image>(); img && img->enabled()) {
            bool textChild = false;
            // Looks at direct children only; with a label there, image() moves the glyph out of
            // its way.
            for (GameObject* c : o.children())
                if (c->activeSelf() && c->get<Text>()) textChild = true;
            image(dl, *img, a, b, outline, textChild);
            // The image has used the outline; a text on the same object is drawn without one.
            outline = nullptr;
        }
        if (auto* t = o.get<Text>(); t && t->enabled()) {
            Canvas* cv = r->canvas();
            // The font size is in design units, so it takes the canvas factor and the accumulated
            // scale: 20 at a factor of 1.5 inside a panel at 0.5 is 15 pixels. Without a canvas
            // the ratio to a height of 720 serves instead. fabs keeps a mirrored panel from giving
            // a negative size.
            float px = static_cast<float>(t->fontSize) * (cv ? cv->scaleFactor() : k) * std::fabs(scale.y);
            if (outline) {
                ImU32 oc = col(outline->drawColor());
                float d = std::max(1.0f, std::fabs(outline->effectDistance.x) * k);
                // Four copies shifted diagonally make the rim; they are drawn before the text,
                // which has to end up on top.
                for (ImVec2 off : {ImVec2{d, d}, ImVec2{-d, d}, ImVec2{d, -d}, ImVec2{-d, -d}})
                    text(dl, t->text, {a.x + off.x, a.y + off.y}, {b.x + off.x, b.y + off.y}, px, oc, t->align,
                         t->verticalAlign, t->bold);
            }
            text(dl, t->text, a, b, px, col(t->drawColor()), t->align, t->verticalAlign, t->bold);
        }
        if (auto* d = o.get<Dropdown>(); d && d->enabled()) {
            // The caption is drawn here when no Text is found to show it; otherwise it would
            // appear twice.
            if (!o.getInChildren<Text>()) {
                float px = (b.y - a.y) * 0.5f;
                Color tc{0.15f, 0.15f, 0.15f, CanvasGroup::effectiveAlpha(o)};
                text(dl, d->captionText(), {a.x + px * 0.6f, a.y}, {b.x - px * 1.6f, b.y}, px, col(tc), TextAlign::Left,
                     TextVAlign::Middle, false, false);
            }
            float h = b.y - a.y;
            // For a height of 40 the arrow is centred 18 pixels from the right edge and is 12.8
            // wide.
            ImVec2 m{b.x - h * 0.45f, (a.y + b.y) / 2};
            dl->AddTriangleFilled({m.x - h * 0.16f, m.y - h * 0.08f}, {m.x + h * 0.16f, m.y - h * 0.08f},
                                  {m.x, m.y + h * 0.12f}, IM_COL32(50, 50, 50, 220));
            // Drawing the list now would let later objects cover it and an enclosing scroll view
            // cut it off, so it waits until the canvases are done.
            if (d->expanded) dropdowns.push_back({d});
        }
        if (auto* sv = o.get<ScrollView>(); sv && sv->enabled()) {
            // Pushed after the view's own picture, so it limits the children alone. `true`
            // intersects it with the current rectangle, so a scroll view inside another cannot
            // draw outside the outer one.
            dl->PushClipRect(a, b, true);
            clipped = true;
        }
    }
    for (GameObject* c : o.children()) tree(dl, *c, scale);
    if (clipped) dl->PopClipRect();
}

// Rows take their place from optionRect(), and the text is half a row high. A `value` outside the
// options highlights no row.
void UiDraw::Impl::dropdownList(ImDrawList* dl, const Dropdown& d) {
    const int n = static_cast<int>(d.options.size());
    for (int i = 0; i < n; ++i) {
        ImVec2 a, b;
        corners(d.optionRect(i), a, b);
        bool chosen = i == d.value;
        dl->AddRectFilled(a, b, chosen ? IM_COL32(205, 225, 250, 255) : IM_COL32(250, 250, 250, 255));
        dl->AddRect(a, b, IM_COL32(150, 150, 150, 255));
        float px = (b.y - a.y) * 0.5f;
        text(dl, d.options[static_cast<size_t>(i)], {a.x + px * 0.6f, a.y}, b, px, IM_COL32(30, 30, 30, 255),
             TextAlign::Left, TextVAlign::Middle, chosen, false);
    }
}

void UiDraw::Impl::guiBoxes(ImDrawList* dl, Engine& engine) {
    for (const GuiBox& box : engine.gui().boxes()) {
        // These boxes have their origin at the top left already, so they skip corners(). Font size
        // and border width are taken as pixels, without scaling to the window height.
        ImVec2 a{box.rect.x, box.rect.y}, b{box.rect.x + box.rect.w, box.rect.y + box.rect.h};
        const GuiStyle& st = box.style;
        if (st.background.a > 0) dl->AddRectFilled(a, b, col(st.background), 3);
        if (st.borderWidth > 0 && st.border.a > 0) dl->AddRect(a, b, col(st.border), 3, 0, st.borderWidth);
        text(dl, box.text, {a.x + 4, a.y + 3}, {b.x - 4, b.y - 3}, static_cast<float>(st.fontSize), col(st.text),
             TextAlign::Center, TextVAlign::Top, false);
    }
}

void UiDraw::Impl::ads(ImDrawList* dl, Engine& engine) {
    AdSdk* sdk = AdSdk::current();
    (void)engine;
    if (!sdk) return;
    for (const AdView& ad : sdk->onScreen()) {
        ImVec2 a, b;
        corners(ad.rect, a, b);
        // A banner is laid out in fractions of its height: at 50 pixels the title is 19 high and
        // the text 13, beside a strip 6 wide.
        const float h = b.y - a.y;
        if (ad.kind == AdView::Kind::Banner) {
            dl->AddRectFilled(a, b, col(ad.background), 4);
            dl->AddRectFilled(a, {a.x + h * 0.12f, b.y}, col(ad.accent), 4);
            dl->AddRect(a, b, col(shade(ad.background, 0.7f)), 4);
            text(dl, ad.title, {a.x + h * 0.3f, a.y + h * 0.08f}, {b.x - h * 1.1f, a.y + h * 0.55f}, h * 0.38f,
                 col(ad.titleColor), TextAlign::Left, TextVAlign::Middle, true, false);
            text(dl, ad.text, {a.x + h * 0.3f, a.y + h * 0.52f}, {b.x - h * 1.1f, b.y - h * 0.06f}, h * 0.26f,
                 col(ad.textColor), TextAlign::Left, TextVAlign::Middle, false, false);
            dl->AddText(fontFor(h * 0.2f), h * 0.2f, {b.x - h * 0.55f, a.y + 2}, IM_COL32(120, 120, 120, 255), "Ad");
            continue;
        }
        // Interstitial: the whole screen, a card in the middle, a close control.
        dl->AddRectFilled(a, b, col(ad.background));
        // Sizes of the full-screen layout are meant for a height of 720: at 1080, k is 1.5 and the
        // action button is 390 x 90.
        const float k = static_cast<float>(height) / 720.0f;
        ImVec2 m{(a.x + b.x) / 2, (a.y + b.y) / 2};
        dl->AddRectFilled({a.x, a.y}, {b.x, a.y + 12 * k}, col(ad.accent));
        text(dl, ad.title, {a.x + 40 * k, m.y - 170 * k}, {b.x - 40 * k, m.y - 60 * k}, 52 * k, col(ad.titleColor),
             TextAlign::Center, TextVAlign::Middle, true);
        text(dl, ad.text, {a.x + 80 * k, m.y - 50 * k}, {b.x - 80 * k, m.y + 60 * k}, 26 * k, col(ad.textColor),
             TextAlign::Center, TextVAlign::Top, false);
        if (!ad.action.empty()) {
            ImVec2 ba{m.x - 130 * k, m.y + 90 * k}, bb{m.x + 130 * k, m.y + 150 * k};
            dl->AddRectFilled(ba, bb, col(ad.accent), 10 * k);
            text(dl, ad.action, ba, bb, 26 * k, IM_COL32(255, 255, 255, 255), TextAlign::Center, TextVAlign::Middle,
                 true, false);
        }
        ImVec2 ca, cb;
        // The close control goes into the rectangle the ad reports, not a place worked out here,
        // so that the picture and the rectangle agree.
        corners(ad.closeRect, ca, cb);
        ImVec2 cm{(ca.x + cb.x) / 2, (ca.y + cb.y) / 2};
        float r = std::min(cb.x - ca.x, cb.y - ca.y) * 0.5f;
        dl->AddCircleFilled(cm, r, IM_COL32(40, 40, 40, 200), 24);
        dl->AddLine({cm.x - r * 0.4f, cm.y - r * 0.4f}, {cm.x + r * 0.4f, cm.y + r * 0.4f}, IM_COL32(255, 255, 255, 255),
                    std::max(2.0f, r * 0.16f));
        dl->AddLine({cm.x + r * 0.4f, cm.y - r * 0.4f}, {cm.x - r * 0.4f, cm.y + r * 0.4f}, IM_COL32(255, 255, 255, 255),
                    std::max(2.0f, r * 0.16f));
    }
}

// Keeps one texture and draws it at the picture's own size in pixels. It stays loaded when the
// cursor is switched off, so the same picture can return without a rebuild.
void UiDraw::Impl::softwareCursor(ImDrawList* dl) {
    if (cursor.empty()) return;
    if (cursorTexName != cursor) {
        CursorImage img;
        if (!cursorImage(cursor, img)) {
            // An unknown name draws nothing, and clearing it spares the lookup until
            // setSoftwareCursor() gives a name again.
            cursor.clear();
            return;
        }
        // Like every picture of the game, it follows the texture quality.
        gl::deleteMipTexture(cursorTex);
        cursorTex = gl::mipTexture(img.size, img.size, reinterpret_cast<const unsigned char*>(img.rgba.data()), 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        cursorTexName = cursor;
        cursorSize = img.size;
    }
    // Puts the hotspot, not the corner, under the pointer: pointer (100, 80) with hotspot (4, 4)
    // starts the picture at (96, 76).
    ImVec2 a{cursorAt.x - cursorHotspot.x, cursorAt.y - cursorHotspot.y};
    // ImGui's OpenGL backend takes the texture's GL name cast to ImTextureID. The draw list keeps
    // just that name, so the texture has to live until the draw data is rendered.
    dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(cursorTex)), a,
                 {a.x + static_cast<float>(cursorSize), a.y + static_cast<float>(cursorSize)});
}

UiDraw::UiDraw() : impl_(std::make_unique<Impl>()) {}

// Needs the GL context that was current in init(). The backend's shutdown works on the current
// ImGui context, so that one is selected first and destroyed last.
UiDraw::~UiDraw() {
    if (!impl_->ready) return;
    gl::deleteMipTexture(impl_->cursorTex);
    ImGui::SetCurrentContext(impl_->context);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(impl_->context);
}

bool UiDraw::init() {
    IMGUI_CHECKVERSION();
    impl_->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(impl_->context);
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from writing its settings and log files to the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The fonts go in before the first frame, when the backend turns the atlas into a texture.
    // Oversampling is off and glyphs snap to pixels because the default font is a bitmap design.
    for (size_t i = 0; i < std::size(kFontSizes); ++i) {
        ImFontConfig cfg;
        cfg.SizePixels = kFontSizes[i];
        cfg.OversampleH = cfg.OversampleV = 1;
        cfg.PixelSnapH = true;
        impl_->fonts[i] = io.Fonts->AddFontDefault(&cfg);
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        // Destroyed here because the destructor skips its cleanup while `ready` is false.
        ImGui::DestroyContext(impl_->context);
        impl_->context = nullptr;
        return false;
    }
    impl_->ready = true;
    return true;
}

// Stores the request for the next draw(). The pointer is in pixels from the top left, unlike the
// UI rectangles, which count from the bottom.
void UiDraw::setSoftwareCursor(const std::string& texture, Vec2 hotspot, Vec2 pointerTopLeft) {
    impl_->cursor = texture;
    impl_->cursorHotspot = hotspot;
    impl_->cursorAt = pointerTopLeft;
}

void UiDraw::draw(Engine& engine, int width, int height) {
    Impl& r = *impl_;
    if (!r.ready || width <= 0 || height <= 0) return;
    // ImGui has one current context; with several windows, another instance may have left its own
    // selected.
    ImGui::SetCurrentContext(r.context);
    r.width = width;
    r.height = height;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {static_cast<float>(width), static_cast<float>(height)};
    // The coordinates are framebuffer pixels already, so dense screens need no further scaling.
    io.DisplayFramebufferScale = {1, 1};
    // ImGui wants a positive time step; no widgets run here, so a fixed one will do.
    io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();

    // Root canvases by sort order, ties in creation order.
    std::vector<std::pair<int, GameObject*>> canvases;
    for (GameObject* o : engine.scene().allObjects()) {
        if (!o || !o->activeInHierarchy()) continue;
        Canvas* c = o->get<Canvas>();
        if (!c || !c->enabled()) continue;
        bool nested = false;
        // A nested canvas is reached by tree() through its parent; listing it too would draw it
        // twice. Disabled ancestors count as well, so switching off a root canvas hides the ones
        // inside it.
        for (GameObject* p = o->parent(); p && !nested; p = p->parent()) nested = p->get<Canvas>() != nullptr;
        if (!nested) canvases.push_back({c->sortOrder, o});
    }
    std::stable_sort(canvases.begin(), canvases.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Pointers from the previous frame may belong to objects that are gone by now.
    r.dropdowns.clear();
    for (auto& [order, o] : canvases) r.tree(dl, *o, {1, 1});
    for (const auto& d : r.dropdowns) r.dropdownList(dl, *d.dropdown);
    r.guiBoxes(dl, engine);
    r.ads(dl, engine);
    r.softwareCursor(dl);

    // Render() closes the draw lists; the GL calls happen in the backend's call after it.
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace bf
