// Fairness of the two-player field: seeded battles in which both players
// field the same army, each where the other's would stand with the field
// turned half round about its middle, and send the
// same wave again every 20 seconds while their gold lasts. Player 1 should
// win about half of them. Counters: p1_win_share (of decided battles),
// both_fell (the last castles of both sides fell in the same frame: a draw),
// unfinished (no result in 15 minutes), game seconds per battle. The second
// argument puts player 2's troop of each pair on the field first.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "shared/game.h"
#include "shared/tags.h"
#include "versus/character_manager_multiplayer.h"
#include "versus/game_manager_multiplayer.h"

namespace bf {
namespace {

constexpr int kVersusScene = 1;
constexpr double kDt = 1.0 / 30;
constexpr double kWaveSeconds = 20;
constexpr double kGiveUpSeconds = 900;

struct Wave {
    struct Troop {
        int type;
        float x, z;  // player 2's side; player 1 deploys at (-x, -z)
    };
    std::vector<Troop> troops;
    int cost = 0;
};

// A random army that the starting gold pays for, so that every wave comes.
Wave waveFor(uint64_t seed, const CharacterManagerMultiplayer& command) {
    std::mt19937 rng(static_cast<uint32_t>(seed));
    std::uniform_int_distribution<int> count(6, 12), type(0, static_cast<int>(command.troops.size()) - 1);
    std::uniform_real_distribution<float> x(6, 30), z(-24, 24);
    Wave w;
    for (int i = count(rng); i > 0; --i) {
        Wave::Troop t{type(rng), x(rng), z(rng)};
        const int cost = command.troops[static_cast<size_t>(t.type)].troopCosts;
        if (static_cast<float>(w.cost + cost) > command.gold) continue;
        w.troops.push_back(t);
        w.cost += cost;
    }
    return w;
}

// 1 player 1 won, 2 player 2 won, 0 both fell, 3 no result; `seconds` of game time.
int battle(uint64_t seed, double& seconds, bool player2First) {
    installGame();
    EngineConfig c;
    c.prefsPath = "/tmp/bannerfall-bench-prefs.db";
    c.seed = seed;
    Engine engine(c);
    if (!engine.loadSceneNow(kVersusScene)) return -1;
    engine.frame(kDt);
    CharacterManagerMultiplayer* p1 = nullptr;
    CharacterManagerMultiplayer* p2 = nullptr;
    for (auto* cmd : CharacterManagerMultiplayer::inScene(engine.scene())) (cmd->host ? p1 : p2) = cmd;
    if (!p1 || !p2) return -1;
    const Wave wave = waveFor(seed, *p1);
    double nextWave = 0;
    for (seconds = 0; seconds < kGiveUpSeconds && !GameManagerMultiplayer::battleEnded; seconds += kDt) {
        if (seconds >= nextWave && p1->gold >= static_cast<float>(wave.cost) && p2->gold >= static_cast<float>(wave.cost)) {
            for (const Wave::Troop& t : wave.troops) {
                if (!player2First) p1->deployTroop({-t.x, 0, -t.z}, t.type);
                p2->deployTroop({t.x, 0, t.z}, t.type);
                if (player2First) p1->deployTroop({-t.x, 0, -t.z}, t.type);
            }
            p1->gold -= static_cast<float>(wave.cost);
            p2->gold -= static_cast<float>(wave.cost);
            nextWave = seconds + kWaveSeconds;
        }
        engine.frame(kDt);
    }
    float c1 = 0, c2 = 0;
    if (auto* g = p1->gameObject().get<GameManagerMultiplayer>()) {
        g->GetCastleStrength();
        c1 = g->player1CastleStrength;
        c2 = g->player2CastleStrength;
    }
    if (c1 > 0 && c2 <= 0) return 1;
    if (c2 > 0 && c1 <= 0) return 2;
    return c1 <= 0 && c2 <= 0 ? 0 : 3;
}

void BM_VersusFairness(benchmark::State& state) {
    log::setStderr(false);
    const int battles = static_cast<int>(state.range(0));
    int wins1 = 0, wins2 = 0, draws = 0, unfinished = 0;
    double total = 0;
    for (auto _ : state) {
        wins1 = wins2 = draws = unfinished = 0;
        total = 0;
        for (int s = 1; s <= battles; ++s) {
            double seconds = 0;
            switch (battle(static_cast<uint64_t>(s), seconds, state.range(1) != 0)) {
            case 1: ++wins1; break;
            case 2: ++wins2; break;
            case 0: ++draws; break;
            case 3: ++unfinished; break;
            default: state.SkipWithError("the two-player scene did not load"); return;
            }
            total += seconds;
        }
    }
    const int decided = wins1 + wins2;
    state.counters["p1_wins"] = wins1;
    state.counters["p2_wins"] = wins2;
    state.counters["both_fell"] = draws;
    state.counters["unfinished"] = unfinished;
    state.counters["p1_win_share"] = decided ? static_cast<double>(wins1) / decided : 0;
    state.counters["game_s_per_battle"] = total / battles;
}
BENCHMARK(BM_VersusFairness)->Args({100, 0})->Args({100, 1})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace bf
