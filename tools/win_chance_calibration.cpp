// How well the win chance shown before Play foretells the battle: many
// varied deployments on several levels, each estimated as the HUD does and
// then fought once as the player would fight it (the game's own step, a
// seed the estimate did not use, no shifting). Prints, per band of the
// estimate, how many deployments fell in it and the share actually won.
//
//   win_chance_calibration [deployments] [first seed] [levels, e.g. 1,3,5,8,11] [step of the estimate's battles]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "battle/win_chance_estimator.h"
#include "platform/engine/random.h"

using namespace bf;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

struct Level {
    int scene;
    int gold;
    std::vector<int> costs;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool findArmy(const json& o, Level& l) {
    for (const auto& c : o.value("components", json::array()))
        if (c.value("type", "") == "CharacterManager") {
            l.gold = c.value("startGold", 0);
            for (const auto& t : c["troops"]) l.costs.push_back(t.value("troopCosts", 0));
            return true;
        }
    for (const auto& ch : o.value("children", json::array()))
        if (findArmy(ch, l)) return true;
    return false;
}

Level readLevel(int scene) {
    Level l{scene, 0, {}};
    json list = json::parse(readFile(std::string(BF_DEFAULT_ASSETS) + "/scenes/scenes.json"), nullptr, false);
    std::string file = list["scenes"].value(std::to_string(scene), "");
    json s = json::parse(readFile(std::string(BF_DEFAULT_ASSETS) + "/scenes/" + file), nullptr, false);
    for (const auto& o : s.value("objects", json::array()))
        if (findArmy(o, l)) break;
    return l;
}

// A random army the level's gold can pay for, in front of the player's castle.
Deployment randomDeployment(const Level& l, Random& rng) {
    Deployment d;
    d.scene = l.scene;
    const float spend = rng.range(0.35f, 1.0f) * static_cast<float>(l.gold);
    int left = static_cast<int>(spend);
    const int favourite = rng.rangeInt(0, static_cast<int>(l.costs.size()));
    for (int tries = 0; tries < 200; ++tries) {
        int type = rng.value() < 0.5f ? favourite : rng.rangeInt(0, static_cast<int>(l.costs.size()));
        if (l.costs[static_cast<size_t>(type)] > left) continue;
        left -= l.costs[static_cast<size_t>(type)];
        d.troops.push_back({type, {rng.range(-14, 14), 0, rng.range(-30, -17)}});
    }
    // Placed type by type, as a player would.
    std::stable_sort(d.troops.begin(), d.troops.end(), [](const auto& a, const auto& b) { return a.type < b.type; });
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    const uint64_t firstSeed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const std::string binary = BF_BINARY;
    std::vector<int> scenes;
    for (const char* p = argc > 3 ? argv[3] : "1,3,5,8,11"; *p;) {
        char* end = nullptr;
        long level = std::strtol(p, &end, 10);
        if (end == p || level < 1 || level > 20) {
            std::fprintf(stderr, "levels are numbers from 1 to 20, separated by commas\n");
            return 2;
        }
        scenes.push_back(static_cast<int>(level) + 2);  // levels 1 to 20 are scenes 3 to 22
        p = *end == ',' ? end + 1 : end;
    }
    const double step = argc > 4 ? std::strtod(argv[4], nullptr) : WinChanceEstimator::kStep;
    if (!(step > 0 && step <= 0.1)) {
        std::fprintf(stderr, "the step is a number of seconds, above 0 and at most 0.1\n");
        return 2;
    }
    std::vector<Level> levels;
    for (int s : scenes) levels.push_back(readLevel(s));
    std::string dirPattern = (fs::temp_directory_path() / "bannerfall-calibration-XXXXXX").string();
    if (!mkdtemp(dirPattern.data())) return 1;
    const std::string dir = dirPattern;

    Random rng(firstSeed);
    struct Row {
        int scene;
        size_t troops;
        float estimate;
        int battles;
        float actual;
    };
    std::vector<Row> rows;
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const Level& l = levels[static_cast<size_t>(i) % levels.size()];
        Deployment d = randomDeployment(l, rng);
        const uint64_t seed = firstSeed * 1000 + static_cast<uint64_t>(i) * 37;
        // Seven of its battles at a time, and the real one beside them: eight processes at most.
        WinChanceEstimator estimate(binary, WinChanceEstimator::kRuns, 7, step);
        // The real battle, alongside: the game's step, an unused seed, the troops where placed.
        const std::string input = dir + "/actual.json", report = dir + "/actual-report.json";
        std::ofstream(input) << WinChanceEstimator::inputScript(d, 0, seed, 0);
        fs::remove(report);
        ChildProcess actual;
        std::string error;
        if (!actual.start(WinChanceEstimator::arguments(binary, d.scene, seed + 500, input, report, dir + "/actual.db",
                                                        1.0 / 60.0),
                          error) ||
            !estimate.start(d, seed)) {
            std::fprintf(stderr, "cannot start the battles: %s\n", error.c_str());
            return 1;
        }
        while (!estimate.poll() || !actual.finished()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto won = WinChanceEstimator::score(readFile(report));
        if (!estimate.chance() || !won) {
            std::fprintf(stderr, "deployment %d: no result\n", i);
            continue;
        }
        rows.push_back({d.scene, d.troops.size(), *estimate.chance(), estimate.battles(), *won >= 1 ? 1.0f : 0.0f});
        std::printf("%3d  level %2d  %2zu troops  estimate %3d %%  %s\n", i, d.scene - 2, d.troops.size(),
                    static_cast<int>(std::lround(*estimate.chance() * 100)), *won >= 1 ? "won" : "lost");
        std::fflush(stdout);
    }
    fs::remove_all(dir);

    const double n = std::max<size_t>(1, rows.size());
    double wonAll = 0;
    for (const Row& r : rows) wonAll += r.actual;
    const double share = wonAll / n;
    std::printf("\n%zu deployments on levels", rows.size());
    for (int s : scenes) std::printf(" %d", s - 2);
    std::printf(", %d simulated battles each at a step of %.4f s, %.0f s; share won overall %.1f %%\n",
                WinChanceEstimator::kRuns, step,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), 100 * share);

    // The same battles read as the plain share won and with the small-sample
    // corrections a few battles call for, (wins + a) / (n + 2a): the HUD
    // shows a = 1/2 (WinChanceEstimator::shown); is that still the best?
    for (double prior : {0.0, 0.5, 1.0}) {
        struct Band {
            float lo, hi;
            int n = 0;
            double estimate = 0, won = 0;
        } bands[] = {{0, 0.1f}, {0.1f, 0.3f}, {0.3f, 0.5f}, {0.5f, 0.7f}, {0.7f, 0.9f}, {0.9f, 1.01f}};
        double brier = 0, base = 0;
        int right = 0;
        for (const Row& r : rows) {
            const double wins = r.estimate * r.battles;
            const float e = static_cast<float>((wins + prior) / (r.battles + 2 * prior));
            for (Band& b : bands)
                if (e >= b.lo && e < b.hi) {
                    ++b.n;
                    b.estimate += e;
                    b.won += r.actual;
                }
            brier += (e - r.actual) * (e - r.actual);
            base += (share - r.actual) * (share - r.actual);
            right += (e >= 0.5f) == (r.actual >= 1);
        }
        if (prior == 0) std::printf("\nthe share won by the simulated battles:\n");
        else std::printf("\n(wins + %.1f) / (battles + %.0f)%s:\n", prior, 2 * prior, prior == 0.5 ? ", as shown" : "");
        std::printf("estimate band   deployments   mean estimate   share won\n");
        for (const Band& b : bands)
            if (b.n)
                std::printf("%3.0f-%3.0f %%      %5d          %5.1f %%        %5.1f %%\n", b.lo * 100,
                            std::min(1.0f, b.hi) * 100, b.n, 100 * b.estimate / b.n, 100 * b.won / b.n);
        std::printf("Brier score %.4f (always guessing the overall share: %.4f); "
                    "estimate >= 50 %% foretold the outcome %.1f %% of the time\n",
                    brier / n, base / n, 100.0 * right / n);
    }
    return 0;
}
