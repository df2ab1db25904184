// The UI event system's per-frame work: finding what lies under the pointer
// on a battle HUD while the scene holds a large army.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

namespace {

using namespace bf;

// A HUD of `panels` panels of 10 buttons (image and label each), and `units`
// plain world objects beside it.
std::unique_ptr<Engine> hudScene(int panels, int units) {
    log::setStderr(false);
    EngineConfig c;
    c.prefsPath = (std::filesystem::temp_directory_path() / "bannerfall-ui-bench.db").string();
    auto e = std::make_unique<Engine>(c);
    Scene& s = e->scene();
    for (int i = 0; i < units; ++i) s.create("Unit " + std::to_string(i));
    GameObject* canvas = s.create("HUD");
    canvas->add<Canvas>();
    for (int p = 0; p < panels; ++p) {
        GameObject* panel = s.create("Panel " + std::to_string(p), canvas);
        auto* r = panel->add<UiRect>();
        r->anchorMin = r->anchorMax = r->pivot = {0, 0};
        r->anchoredPosition = {static_cast<float>(p % 4) * 300, static_cast<float>(p / 4) * 100};
        r->sizeDelta = {290, 90};
        r->raycastTarget = false;
        for (int b = 0; b < 10; ++b) {
            GameObject* btn = s.create("Button", panel);
            auto* br = btn->add<UiRect>();
            br->anchorMin = br->anchorMax = br->pivot = {0, 0};
            br->anchoredPosition = {static_cast<float>(b) * 29, 0};
            br->sizeDelta = {28, 90};
            btn->add<Image>();
            btn->add<Button>();
            GameObject* label = s.create("Text", btn);
            label->add<UiRect>();
            label->add<Text>()->text = "50";
        }
    }
    s.awakeTree(canvas);
    return e;
}

void BM_EventSystemProcess(benchmark::State& state) {
    auto e = hudScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Input& in = e->input();
    float x = 0;
    for (auto _ : state) {
        x = x > 1200 ? 0 : x + 7;
        in.setPointer({x, 45});
        e->events().process(e->scene(), in);
        benchmark::DoNotOptimize(e->events().pointerOverUi());
    }
    state.counters["uiElements"] = static_cast<double>(state.range(0) * 21);
}
// 8 panels (168 elements) is a battle HUD; 2,000 units is a very large battle.
BENCHMARK(BM_EventSystemProcess)->Args({8, 0})->Args({8, 2000})->Args({32, 2000})->Unit(benchmark::kMicrosecond);

}  // namespace
