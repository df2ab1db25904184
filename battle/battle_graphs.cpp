#include "battle/battle_graphs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/battle_series.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui_rect.h"

namespace bf {

namespace {

constexpr Color kKills{1, 0.84f, 0.25f, 1};
constexpr Color kLosses{0.95f, 0.45f, 0.4f, 1};
constexpr Color kAxis{1, 1, 1, 0.45f};
constexpr Color kText{0.95f, 0.95f, 0.95f, 1};

// The GUI font is a pixel font 13 pixels high, 7 wide per letter: smaller
// sizes blur into noise, so 13 is the floor.
constexpr float kFontFloor = 13;
constexpr float kAdvance = 7.0f / 13.0f;  // width of a letter per pixel of font size
constexpr float kBoxPadX = 4, kBoxPadY = 3;  // where a GUI box puts its text

std::string clock(double seconds) {
    const int s = std::max(0, static_cast<int>(seconds));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

// "Knight soldier", "Versus soldier": the side's word is left out.
std::string troopLabel(const std::string& type) {
    const size_t space = type.find(' ');
    std::string s = space == std::string::npos ? type : type.substr(space + 1);
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// Boxes and texts in GUI pixels (origin top left).
class Painter {
public:
    explicit Painter(Gui& gui) : gui_(gui) {}

    static float width(const std::string& s, float font) {
        return static_cast<float>(s.size()) * kAdvance * font + 2 * kBoxPadX + 2;
    }
    static float height(float font) { return font + 2 * kBoxPadY + 1; }

    void fill(Rect r, Color c) {
        GuiStyle s;
        s.background = c;
        s.borderWidth = 0;
        gui_.box(r, "", s);
    }

    // A line of text whose left (align < 0), middle (0) or right (> 0) edge
    // is at x, centred on y. Returns its box.
    Rect text(float x, float y, const std::string& s, float font, Color c, int align = -1) {
        const float w = width(s, font), h = height(font);
        const float left = align < 0 ? x : align > 0 ? x - w : x - w / 2;
        // The box puts its text kBoxPadY below its top.
        const Rect r{std::round(left), std::round(y - font / 2 - kBoxPadY), w, h};
        GuiStyle st;
        st.background = {0, 0, 0, 0};
        st.borderWidth = 0;
        st.text = c;
        st.fontSize = static_cast<int>(font);
        gui_.box(r, s, st);
        return r;
    }

private:
    Gui& gui_;
};

struct Sizes {
    float title = 15, label = 13, pad = 12, line = 3;
    float titleRow() const { return Painter::height(title) + 2; }
    float labelRow() const { return Painter::height(label); }
};

// A time chart: values from 0 to `top`, evenly over the plot's width.
void plotLine(Painter& p, Rect plot, const std::vector<float>& values, float top, Color c, float thick) {
    if (values.empty() || !(top > 0)) return;
    const size_t n = values.size();
    // No more points than pairs of pixels.
    const size_t stride = std::max<size_t>(1, n / std::max<size_t>(1, static_cast<size_t>(plot.w / 2)));
    auto yOf = [&](float v) { return plot.y + plot.h * (1 - std::clamp(v / top, 0.0f, 1.0f)); };
    float px = plot.x, py = yOf(values[0]);
    for (size_t i = stride;; i += stride) {
        const size_t k = std::min(i, n - 1);
        const float x = plot.x + (n > 1 ? plot.w * static_cast<float>(k) / static_cast<float>(n - 1) : 0);
        const float y = yOf(values[k]);
        const float h = thick / 2;
        p.fill({px - h, py - h, std::max(thick, x - px + thick), thick}, c);
        if (y != py) p.fill({x - h, std::min(py, y) - h, thick, std::abs(y - py) + thick}, c);
        px = x, py = y;
        if (k == n - 1) break;
    }
    // Where it ends stands out.
    const float m = thick * 2 + 1;
    p.fill({px - m / 2, py - m / 2, m, m}, c);
}

// Title row, axes and their labels; returns the plot rectangle.
Rect chartFrame(Painter& p, const Sizes& z, Rect box, float axisW, const std::string& title, const std::string& top,
                double seconds) {
    const Rect plot{box.x + axisW, box.y + z.titleRow(), box.w - axisW, box.h - z.titleRow() - z.labelRow()};
    p.text(plot.x, box.y + z.titleRow() / 2, title, z.title, kText);
    p.fill({plot.x, plot.y, 1, plot.h}, kAxis);
    p.fill({plot.x, plot.y + plot.h - 1, plot.w, 1}, kAxis);
    p.text(plot.x - 3, plot.y, top, z.label, kAxis, 1);
    p.text(plot.x - 3, plot.y + plot.h, "0", z.label, kAxis, 1);
    const float timeY = plot.y + plot.h + z.labelRow() / 2;
    const std::string end = clock(seconds);
    if (Painter::width("0:00", z.label) + Painter::width(end, z.label) < plot.w) p.text(plot.x, timeY, "0:00", z.label, kAxis);
    p.text(plot.x + plot.w, timeY, end, z.label, kAxis, 1);
    return plot;
}

// Two coloured words side by side, right-aligned at x.
void keyPair(Painter& p, float x, float y, const std::string& a, Color ca, const std::string& b, Color cb, float font) {
    const Rect rb = p.text(x, y, b, font, cb, 1);
    p.text(rb.x - font * 0.4f, y, a, font, ca, 1);
}

float keyWidth(const std::string& a, const std::string& b, float font) {
    return Painter::width(a, font) + Painter::width(b, font) + font * 0.4f;
}

}  // namespace

void BattleGraphs::fields(Fields& f) {
    f.field("source", source);
    f.field("playerColor", playerColor);
    f.field("enemyColor", enemyColor);
}

void BattleGraphs::onGUI() {
    GameObject* src = source.get();
    BattleSeries* series = src ? src->get<BattleSeries>() : nullptr;
    UiRect* ui = gameObject().get<UiRect>();
    if (!series || !ui || series->samples().empty()) return;
    Gui& gui = engine().gui();
    Painter p(gui);
    const Rect s = ui->screenRect();
    // GUI boxes have their origin at the top left.
    const Rect area{s.x, static_cast<float>(engine().screenHeight()) - s.y - s.h, s.w, s.h};
    const auto& samples = series->samples();
    const double seconds = samples.back().time;

    // Sizes follow the panel's scale on screen, texts no smaller than the font.
    const float k = std::max(0.1f, ui->screenUnitsPerCanvasUnit().y);
    Sizes z;
    z.title = std::max(kFontFloor, std::round(15 * k));
    z.label = std::max(kFontFloor, std::round(13 * k));
    z.pad = std::max(5.0f, std::round(12 * k));
    z.line = std::max(2.0f, std::round(3 * k));

    std::vector<float> pc, ec, pu, eu;
    float unitsTop = 1;
    for (const auto& m : samples) {
        pc.push_back(series->playerCastleStart() > 0 ? 100 * m.playerCastle / series->playerCastleStart() : 0);
        ec.push_back(series->enemyCastleStart() > 0 ? 100 * m.enemyCastle / series->enemyCastleStart() : 0);
        pu.push_back(static_cast<float>(m.playerUnits));
        eu.push_back(static_cast<float>(m.enemyUnits));
        unitsTop = std::max({unitsTop, pu.back(), eu.back()});
    }
    unitsTop = std::ceil(unitsTop / 5) * 5;
    const std::string unitsTopText = std::to_string(static_cast<int>(unitsTop));

    // The troop types' column on the right, as wide as its words need.
    const auto& types = series->troopTypes();
    std::vector<std::string> names;
    float nameW = 0;
    int most = 1;
    for (const auto& t : types) {
        names.push_back(troopLabel(t.name));
        nameW = std::max(nameW, Painter::width(names.back(), z.label));
        most = std::max({most, t.kills, t.losses});
    }
    const float numberW = Painter::width(std::to_string(most), z.label);
    const float barsKeyW = keyWidth("kills", "losses", z.label);
    const float inner = area.w - 2 * z.pad;
    const float bw = std::min(inner * 0.5f, std::max({inner * 0.36f, nameW + 2 * numberW, barsKeyW}));
    const float gap = 2 * z.pad;  // between the charts and the troop types
    const float lw = inner - bw - gap;
    const float x0 = area.x + z.pad, y0 = area.y + z.pad, bottom = area.y + area.h - z.pad;

    // Left: the two time charts, one above the other, with the key of the
    // sides beside the first title or, where that does not fit, above it.
    const float axisW = std::max(Painter::width("100", z.label), Painter::width(unitsTopText, z.label));
    const float plotW = lw - axisW;
    std::string castleTitle = "Castle strength (%)";
    const float sidesKeyW = keyWidth("You", "Enemy", z.label);
    bool keyRow = false;
    if (Painter::width(castleTitle, z.title) + sidesKeyW > plotW) castleTitle = "Castles (%)";
    if (Painter::width(castleTitle, z.title) + sidesKeyW > plotW) keyRow = true;
    float top = y0;
    if (keyRow) {
        keyPair(p, x0 + lw, top + z.labelRow() / 2, "You", playerColor, "Enemy", enemyColor, z.label);
        top += z.labelRow();
    } else {
        keyPair(p, x0 + lw, top + z.titleRow() / 2, "You", playerColor, "Enemy", enemyColor, z.label);
    }
    const float chartH = (bottom - top - z.pad) / 2;
    const Rect castles = chartFrame(p, z, {x0, top, lw, chartH}, axisW, castleTitle, "100", seconds);
    plotLine(p, castles, ec, 100, enemyColor, z.line);
    plotLine(p, castles, pc, 100, playerColor, z.line);
    const Rect units = chartFrame(p, z, {x0, top + chartH + z.pad, lw, chartH}, axisW, "Units alive", unitsTopText, seconds);
    plotLine(p, units, eu, unitsTop, enemyColor, z.line);
    plotLine(p, units, pu, unitsTop, playerColor, z.line);

    // Right: kills and losses per troop type, as a pair of bars each where
    // there is room, else as the two numbers.
    const float bx = x0 + lw + gap;
    std::string barsTitle = "Your kills and losses";
    if (Painter::width(barsTitle, z.title) > bw) barsTitle = "Kills, losses";
    p.text(bx, y0 + z.titleRow() / 2, barsTitle, z.title, kText);
    float y = y0 + z.titleRow();
    keyPair(p, bx + keyWidth("kills", "losses", z.label), y + z.labelRow() / 2, "kills", kKills, "losses", kLosses,
            z.label);
    y += z.labelRow() + z.pad / 2;
    if (types.empty()) {
        p.text(bx, y + z.labelRow() / 2, "No troops", z.label, kAxis);
        return;
    }
    const float oneLine = z.labelRow(), twoLines = 2 * z.labelRow();
    const float rowH = std::min(twoLines + z.pad, (bottom - y) / static_cast<float>(types.size()));
    const float barRoom = bw - nameW - numberW - 2;
    const bool bars = rowH >= twoLines && barRoom >= 24;
    for (size_t i = 0; i < types.size(); ++i) {
        // Rows that do not fit are left out rather than drawn over each other.
        if (y + std::max(rowH, oneLine) > bottom + 1) break;
        const auto& t = types[i];
        const float mid = y + rowH / 2;
        p.text(bx, mid, names[i], z.label, kText);
        if (bars) {
            const float h = std::max(3.0f, std::min(oneLine - 6, rowH / 2 - 4));
            // None is no bar, only the number.
            const float kw = barRoom * static_cast<float>(t.kills) / static_cast<float>(most);
            const float lw2 = barRoom * static_cast<float>(t.losses) / static_cast<float>(most);
            const float ky = mid - oneLine / 2, ly = mid + oneLine / 2;
            if (t.kills > 0) p.fill({bx + nameW, ky - h / 2, std::max(2.0f, kw), h}, kKills);
            p.text(bx + nameW + kw + 2, ky, std::to_string(t.kills), z.label, kText);
            if (t.losses > 0) p.fill({bx + nameW, ly - h / 2, std::max(2.0f, lw2), h}, kLosses);
            p.text(bx + nameW + lw2 + 2, ly, std::to_string(t.losses), z.label, kText);
        } else {
            p.text(bx + bw, mid, std::to_string(t.losses), z.label, kLosses, 1);
            p.text(bx + bw - numberW, mid, std::to_string(t.kills), z.label, kKills, 1);
        }
        y += rowH;
    }
}

}  // namespace bf
