#pragma once
// Estimates the chance that a deployment wins its level: the same battle is
// fought several times in headless copies of the game (child processes, so
// that no process-wide value is shared and the game's frame never waits),
// with other seeds and the troops a little off their spots, and the share
// won is the estimate.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/child_process.h"
#include "platform/engine/math.h"

namespace bf {

struct PlacedTroop {
    int type = 0;  // index of the troop type (its button)
    Vec3 position;
};

struct Deployment {
    int scene = -1;
    std::vector<PlacedTroop> troops;
};

class WinChanceEstimator {
public:
    static constexpr int kRuns = 10;
    // Game time a simulated battle may last; undecided by then, the castles decide.
    static constexpr double kBattleSeconds = 240;
    // The game's own step, so that the battles are the game's battles.
    static constexpr double kStep = 1.0 / 60.0;

    // `binary`: the game to run; its files go to a directory of its own.
    // At most `atOnce` of the battles run at a time (all of them by default);
    // `step` is their frame time.
    explicit WinChanceEstimator(std::string binary, int runs = kRuns, int atOnce = kRuns, double step = kStep);
    ~WinChanceEstimator();
    WinChanceEstimator(const WinChanceEstimator&) = delete;
    WinChanceEstimator& operator=(const WinChanceEstimator&) = delete;

    // Starts the battles of a deployment, dropping any still running.
    bool start(const Deployment& d, uint64_t seed);
    // Never blocks: true once every battle has ended (chance() is then set).
    bool poll();
    bool running() const { return running_; }
    // The share of the battles won.
    std::optional<float> chance() const { return chance_; }
    // How many battles gave a result (chance() is their share won).
    int battles() const { return static_cast<int>(scores_.size()); }
    // The chance to show: ten battles all won do not make a sure thing, so
    // the share is drawn a little toward even, (wins + 1/2) / (battles + 1).
    static float shown(float share, int battles);
    void cancel();

    // The scripted input that places the troops and presses Play; run k > 0
    // shifts every troop by up to `jitter` metres.
    static std::string inputScript(const Deployment& d, int run, uint64_t seed, float jitter);
    // 1 a win, 0 a loss, by the report of one battle; a battle undecided at
    // the end goes to the side with more of its castles left (0.5 if even).
    static std::optional<float> score(const std::string& reportText);
    // The arguments of one headless battle.
    static std::vector<std::string> arguments(const std::string& binary, int scene, uint64_t seed,
                                              const std::string& input, const std::string& report,
                                              const std::string& prefs, double step = kStep);

private:
    bool startMore();

    std::string binary_;
    int runs_;
    int atOnce_;
    double step_;
    std::vector<std::vector<std::string>> args_;  // of each battle
    size_t started_ = 0;
    std::string dir_;
    std::vector<ChildProcess> children_;
    std::vector<bool> done_;
    std::vector<float> scores_;
    bool running_ = false;
    std::optional<float> chance_;
};

}  // namespace bf
