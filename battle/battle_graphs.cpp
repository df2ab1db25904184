#include "battle/battle_graphs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/battle_series.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui_rect.h"

namespace bf {

namespace {

constexpr Color kPlayer{0.35f, 0.6f, 1, 1};
constexpr Color kEnemy{1, 0.38f, 0.3f, 1};
constexpr Color kKills{1, 0.84f, 0.25f, 1};
constexpr Color kLosses{0.9f, 0.35f, 0.3f, 1};
constexpr Color kAxis{1, 1, 1, 0.35f};
constexpr Color kText{0.92f, 0.92f, 0.92f, 1};

GuiStyle fill(Color c) {
    GuiStyle s;
    s.background = c;
    s.borderWidth = 0;
    return s;
}

GuiStyle label(Color c, int size) {
    GuiStyle s;
    s.background = {0, 0, 0, 0};
    s.borderWidth = 0;
    s.text = c;
    s.fontSize = size;
    return s;
}

std::string clock(double seconds) {
    const int s = std::max(0, static_cast<int>(seconds));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

// Draws with boxes: a point per sample and an upright stroke to the next.
class Chart {
public:
    Chart(Gui& gui, Rect r) : gui_(gui), r_(r) {}
    Rect plot() const { return r_; }

    void frame(const std::string& title, const std::string& top, double seconds) {
        gui_.box({r_.x, r_.y - 22, r_.w * 0.5f, 20}, title, label(kText, 15));
        gui_.box({r_.x - 44, r_.y - 8, 40, 16}, top, label(kAxis, 13));
        gui_.box({r_.x - 44, r_.y + r_.h - 8, 40, 16}, "0", label(kAxis, 13));
        gui_.box({r_.x, r_.y + r_.h, 2, 1}, "", fill(kAxis));
        gui_.box({r_.x, r_.y + r_.h - 1, r_.w, 1}, "", fill(kAxis));
        gui_.box({r_.x, r_.y, 1, r_.h}, "", fill(kAxis));
        gui_.box({r_.x - 10, r_.y + r_.h + 2, 40, 16}, "0:00", label(kAxis, 13));
        gui_.box({r_.x + r_.w - 30, r_.y + r_.h + 2, 40, 16}, clock(seconds), label(kAxis, 13));
    }

    // `values` from 0 to `top`, evenly over the width.
    void line(const std::vector<float>& values, float top, Color c) {
        if (values.empty() || !(top > 0)) return;
        const size_t n = values.size();
        // No more points than pairs of pixels.
        const size_t stride = std::max<size_t>(1, n / std::max<size_t>(1, static_cast<size_t>(r_.w / 2)));
        float px = 0, py = 0;
        bool first = true;
        for (size_t i = 0; i < n; i += stride) {
            const size_t k = std::min(i, n - 1);
            const float x = r_.x + (n > 1 ? r_.w * static_cast<float>(k) / static_cast<float>(n - 1) : 0);
            const float y = r_.y + r_.h * (1 - std::clamp(values[k] / top, 0.0f, 1.0f));
            if (!first) {
                gui_.box({px, py - 1, std::max(2.0f, x - px), 3}, "", fill(c));
                gui_.box({x - 1, std::min(py, y) - 1, 3, std::abs(y - py) + 3}, "", fill(c));
            }
            px = x, py = y;
            first = false;
        }
        if (first) return;
        // The end point stands out.
        gui_.box({px - 3, py - 3, 7, 7}, "", fill(c));
    }

private:
    Gui& gui_;
    Rect r_;
};

}  // namespace

void BattleGraphs::fields(Fields& f) { f.field("source", source); }

void BattleGraphs::onGUI() {
    GameObject* src = source.get();
    BattleSeries* series = src ? src->get<BattleSeries>() : nullptr;
    UiRect* ui = gameObject().get<UiRect>();
    if (!series || !ui || series->samples().empty()) return;
    Gui& gui = engine().gui();
    const Rect s = ui->screenRect();
    // GUI boxes have their origin at the top left.
    const Rect area{s.x, static_cast<float>(engine().screenHeight()) - s.y - s.h, s.w, s.h};
    const auto& samples = series->samples();
    const double seconds = samples.back().time;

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

    // Left: the two time charts, one above the other; right: troop types.
    const float pad = 14, left = area.x + 58, chartW = area.w * 0.56f - 58;
    const float chartH = (area.h - 3 * 34) / 2;
    Chart castles(gui, {left, area.y + 34, chartW, chartH});
    castles.frame("Castle strength (%)", "100", seconds);
    castles.line(ec, 100, kEnemy);
    castles.line(pc, 100, kPlayer);
    Chart units(gui, {left, area.y + 34 * 2 + chartH + 12, chartW, chartH - 12});
    units.frame("Units alive", std::to_string(static_cast<int>(unitsTop)), seconds);
    units.line(eu, unitsTop, kEnemy);
    units.line(pu, unitsTop, kPlayer);
    // The key, right of the first chart's title.
    gui.box({left + chartW - 150, area.y + 16, 12, 12}, "", fill(kPlayer));
    gui.box({left + chartW - 134, area.y + 12, 50, 18}, "You", label(kText, 14));
    gui.box({left + chartW - 72, area.y + 16, 12, 12}, "", fill(kEnemy));
    gui.box({left + chartW - 56, area.y + 12, 60, 18}, "Enemy", label(kText, 14));

    // Kills and losses per troop type, as pairs of bars.
    const auto& types = series->troopTypes();
    const float bx = area.x + area.w * 0.6f, bw = area.w * 0.4f - pad;
    gui.box({bx, area.y + 12, bw, 20}, "Your kills and losses", label(kText, 15));
    gui.box({bx + 4, area.y + 40, 12, 12}, "", fill(kKills));
    gui.box({bx + 20, area.y + 36, 60, 18}, "kills", label(kText, 14));
    gui.box({bx + 84, area.y + 40, 12, 12}, "", fill(kLosses));
    gui.box({bx + 100, area.y + 36, 60, 18}, "losses", label(kText, 14));
    int most = 1;
    for (const auto& t : types) most = std::max({most, t.kills, t.losses});
    const float nameW = 118, barW = bw - nameW - 34;
    const float rowH = std::min(46.0f, (area.h - 70) / std::max<float>(1, static_cast<float>(types.size())));
    float y = area.y + 64;
    for (const auto& t : types) {
        // "Knight soldier", "Versus soldier": the side's word is left out.
        const size_t space = t.name.find(' ');
        std::string name = space == std::string::npos ? t.name : t.name.substr(space + 1);
        gui.box({bx, y + rowH * 0.5f - 10, nameW, 20}, name, label(kText, 14));
        const float h = std::max(6.0f, rowH * 0.5f - 4);
        const float kw = barW * static_cast<float>(t.kills) / static_cast<float>(most);
        const float lw = barW * static_cast<float>(t.losses) / static_cast<float>(most);
        gui.box({bx + nameW, y + 2, std::max(1.0f, kw), h}, "", fill(kKills));
        gui.box({bx + nameW + std::max(1.0f, kw) + 4, y + h * 0.5f - 8, 30, 16}, std::to_string(t.kills), label(kText, 13));
        gui.box({bx + nameW, y + h + 4, std::max(1.0f, lw), h}, "", fill(kLosses));
        gui.box({bx + nameW + std::max(1.0f, lw) + 4, y + h * 1.5f - 4, 30, 16}, std::to_string(t.losses),
                label(kText, 13));
        y += rowH;
    }
    if (types.empty()) gui.box({bx, area.y + 70, bw, 20}, "No troops were placed", label(kAxis, 14));
}

}  // namespace bf
