// The result panels' graphs at the sizes they are seen: the single-player
// and the two-player graph areas, on a 1280 x 720 screen and on one half as
// large. Every label must stay inside the area, be drawn at a size the GUI
// font can show, have room for all its letters (a box too narrow wraps
// its text) and keep clear of every other label.
#include <gtest/gtest.h>

#include <memory>

#include "battle/battle_graphs.h"
#include "battle/battle_series.h"
#include "platform/headless/headless_backend.h"
#include "platform/ui/gui.h"
#include "tests/battle/army_fixture.h"

namespace bf {
namespace {

using test::Army;

constexpr float kAdvance = 7.0f / 13.0f;  // the GUI font's letter width per pixel of size

// Where a box's letters are: its text starts 4 pixels in and 3 down.
Rect letters(const GuiBox& b) {
    return {b.rect.x + 4, b.rect.y + 3, static_cast<float>(b.text.size()) * kAdvance * b.style.fontSize,
            static_cast<float>(b.style.fontSize)};
}

bool overlap(Rect a, Rect b) {
    return a.x < b.x + b.w - 0.5f && b.x < a.x + a.w - 0.5f && a.y < b.y + b.h - 0.5f && b.y < a.y + a.h - 0.5f;
}

TEST(BattleGraphs, EveryLabelFitsInsideAndApartAtFullAndHalfScreenSize) {
    Army a;
    ASSERT_TRUE(a.loaded) << a.loadErrors;
    // Four troop types with kills or losses, as after a battle.
    Character* archer = a.unit("Knight archer", "Knight", {0, 0, 0});
    Character* soldier = a.unit("Knight soldier", "Knight", {6, 0, 0});
    a.unit("Knight spearman", "Knight", {4, 0, 0});
    Character* fought = a.unit("Fought", "Enemy", {1, 0, 0});
    Character* bombed = a.unit("Bombed", "Enemy", {30, 0, 0});
    GameObject* source = a.w.object("Series");
    source->add<BattleSeries>();
    a.w.wake(source);
    a.w.step();
    archer->currentTarget = fought->gameObject().ref();
    fought->lives = 0.5f;
    bombed->lives = 0;
    soldier->lives = 0;
    a.w.run(3);
    ASSERT_GE(source->get<BattleSeries>()->troopTypes().size(), 3u);

    GameObject* canvas = a.w.object("Result canvas");
    canvas->add<Canvas>();
    GameObject* area = a.w.object("Graphs");
    area->setParent(canvas, false);
    auto* rect = area->add<UiRect>();
    auto* graphs = area->add<BattleGraphs>();
    graphs->source = source->ref();
    a.w.wake(canvas);

    struct Case {
        const char* what;
        int width, height;
        Vec2 size;  // canvas units
    } cases[] = {
        {"single-player, 1280 x 720", 1280, 720, {860, 380}},
        {"single-player, 640 x 360", 640, 360, {860, 380}},
        {"two-player, 1280 x 720", 1280, 720, {586, 400}},
        {"two-player, 640 x 360", 640, 360, {586, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a.w.engine().setBackend(std::make_unique<HeadlessBackend>(c.width, c.height));
        rect->sizeDelta = c.size;
        a.w.step();
        const Rect s = rect->screenRect();
        const Rect box{s.x, static_cast<float>(c.height) - s.y - s.h, s.w, s.h};
        std::vector<const GuiBox*> texts;
        int drawn = 0;
        for (const GuiBox& b : a.w.engine().gui().boxes()) {
            ++drawn;
            EXPECT_TRUE(b.rect.x >= box.x - 1 && b.rect.y >= box.y - 1 && b.rect.x + b.rect.w <= box.x + box.w + 1 &&
                        b.rect.y + b.rect.h <= box.y + box.h + 1)
                << "\"" << b.text << "\" leaves the graph area";
            if (b.text.empty()) continue;
            texts.push_back(&b);
            EXPECT_GE(b.style.fontSize, 13) << "\"" << b.text << "\" is smaller than the font can show";
            EXPECT_GE(b.rect.w - 8, letters(b).w) << "\"" << b.text << "\" would wrap";
        }
        ASSERT_GT(drawn, 20) << "the graphs were not drawn";
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(overlap(letters(*texts[i]), letters(*texts[j])))
                    << "\"" << texts[i]->text << "\" runs into \"" << texts[j]->text << "\"";
        for (const char* name : {"Archer", "Soldier", "Bomb"}) {
            bool named = false;
            for (const GuiBox* t : texts) named = named || t->text == name;
            EXPECT_TRUE(named) << name << " has no row";
        }
    }
}

}  // namespace
}  // namespace bf
