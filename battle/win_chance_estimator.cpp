/*
 * Turns a deployment into a batch of child processes and their reports into one average. Starting
 * writes an input script per battle into a private temporary directory and launches as many as may
 * run together; each poll collects the finished ones, scores their reports and launches more in
 * the freed places. Battles are known by their index, which ties together script, report, process
 * and done flag. Results are to be read only after a poll has returned true for a started batch.
 */
#include "battle/win_chance_estimator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/log.h"
#include "platform/engine/random.h"

namespace bf {

namespace fs = std::filesystem;
using json = nlohmann::json;

WinChanceEstimator::WinChanceEstimator(std::string binary, int runs, int atOnce, double step)
    : binary_(std::move(binary)), runs_(runs), atOnce_(std::max(1, atOnce)), step_(step) {
    std::string pattern = (fs::temp_directory_path() / "bannerfall-chance-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place. On failure dir_ stays empty, and start()
    // then refuses.
    if (mkdtemp(pattern.data())) dir_ = pattern;
    else log::error("win chance: no directory for its battles");
}

WinChanceEstimator::~WinChanceEstimator() {
    // The children are killed before the directory they use is removed; the error_code overload
    // keeps a failed removal from throwing out of the destructor.
    cancel();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

std::string WinChanceEstimator::inputScript(const Deployment& d, int run, uint64_t seed, float jitter) {
    // Seeded by seed and run together, so the same pair gives the same shifts again.
    Random shift(seed * 7919 + static_cast<uint64_t>(run));
    json e = json::array();
    // The mission panel, where a level shows one, lies over the field; the
    // troop bar is there once the start fade is over.
    e.push_back({{"at", 0.8}, {"type", "click_ui"}, {"name", "Mission OK"}});
    // Two troops of type 0 and one of type 2 give button 0 at 1.0, ground at 1.1 and 1.2, button 2
    // at 1.3, ground at 1.4 and Play at 1.7.
    double t = 1.0;
    int type = -1;
    for (const PlacedTroop& p : d.troops) {
        // The button is clicked only when the type changes; the script counts on the choice
        // lasting over several placements.
        if (p.type != type) {
            e.push_back({{"at", t}, {"type", "click_ui"}, {"name", std::to_string(p.type)}});
            type = p.type;
            t += 0.1;
        }
        Vec3 at = p.position;
        // Run 0 keeps the exact spots; the others move on the ground plane only, leaving the
        // height as it was.
        if (run > 0) {
            at.x += shift.range(-jitter, jitter);
            at.z += shift.range(-jitter, jitter);
        }
        e.push_back({{"at", t}, {"type", "click_world"}, {"x", at.x}, {"y", at.y}, {"z", at.z}});
        t += 0.1;
    }
    e.push_back({{"at", t + 0.2}, {"type", "click_ui"}, {"name", "Play"}});
    return json{{"events", e}}.dump();
}

std::optional<float> WinChanceEstimator::score(const std::string& reportText) {
    // Parsing without exceptions turns an empty or cut-off report into a non-object, which yields
    // no score rather than a loss.
    json r = json::parse(reportText, nullptr, false);
    if (!r.is_object() || !r.contains("values") || !r["values"].is_object()) return std::nullopt;
    const json& v = r["values"];
    const bool won = v.value("Manager.victory", false), lost = v.value("Manager.gameOver", false);
    if (won != lost) return won ? 1.0f : 0.0f;
    // Both flags set counts as even; with neither set the castles decide below.
    if (won) return 0.5f;
    const json& s = r.value("series", json::object());
    auto left = [&](const char* now, const char* start) {
        const json& a = s.value(now, json::array());
        const double from = s.value(start, 0.0);
        // The last recorded value as a share of the start: 300 of 600 beats 200 of 800, 0.5 to
        // 0.25. No record or no positive start counts as nothing left.
        return a.empty() || !(from > 0) ? 0.0 : a.back().get<double>() / from;
    };
    const double ours = left("player_castle", "player_castle_start"), theirs = left("enemy_castle", "enemy_castle_start");
    return ours > theirs ? 1.0f : ours < theirs ? 0.0f : 0.5f;
}

std::vector<std::string> WinChanceEstimator::arguments(const std::string& binary, int scene, uint64_t seed,
                                                       const std::string& input, const std::string& report,
                                                       const std::string& prefs, double step) {
    // Every digit of the step: std::to_string's six decimals made 1/60 a
    // slightly different step, and so a different battle from the game's.
    char stepText[32];
    std::snprintf(stepText, sizeof stepText, "%.17g", step);
    return {binary,   "--headless", "--no-ads",  "--scene", std::to_string(scene), "--seed", std::to_string(seed),
            "--fixed-dt", stepText, "--seconds", std::to_string(kBattleSeconds), "--until-result",
            // Ten battles side by side: one thread each is plenty.
            "--threads", "1",
            "--input", input, "--report", report, "--prefs", prefs};
}

bool WinChanceEstimator::start(const Deployment& d, uint64_t seed) {
    cancel();
    if (dir_.empty() || binary_.empty() || d.troops.empty()) return false;
    children_.clear();
    children_.resize(static_cast<size_t>(runs_));
    done_.assign(static_cast<size_t>(runs_), false);
    scores_.clear();
    args_.clear();
    started_ = 0;
    for (int k = 0; k < runs_; ++k) {
        const std::string base = dir_ + "/run" + std::to_string(k);
        // The temporary stream closes at the end of the statement, so the script is complete
        // before any child is launched.
        std::ofstream(base + ".json") << inputScript(d, k, seed, 0.8f);
        std::error_code ec;
        // File names repeat from one deployment to the next; an old report left here could be
        // scored for a battle that wrote none.
        fs::remove(base + "-report.json", ec);
        // Each battle keeps its own preferences: a simulated victory opens no level.
        args_.push_back(arguments(binary_, d.scene, seed + static_cast<uint64_t>(k), base + ".json",
                                  base + "-report.json", base + ".db", step_));
    }
    running_ = true;
    if (!startMore()) {
        cancel();
        return false;
    }
    return true;
}

bool WinChanceEstimator::startMore() {
    size_t going = 0;
    // Battles start in index order, so those below started_ and not done are the ones under way.
    // With 4 allowed, 4 started and 1 done, one more is launched.
    for (size_t k = 0; k < started_; ++k) going += !done_[k];
    while (started_ < args_.size() && going < static_cast<size_t>(atOnce_)) {
        std::string error;
        if (!children_[started_].start(args_[started_], error)) {
            log::once("win-chance-start", "win chance: {}", error);
            return false;
        }
        ++started_, ++going;
    }
    return true;
}

float WinChanceEstimator::shown(float share, int battles) {
    const float n = static_cast<float>(std::max(0, battles));
    // Ten wins of ten give 10.5 / 11, about 0.95, and none of ten about 0.05; with no battles it
    // is 0.5.
    return (share * n + 0.5f) / (n + 1);
}

bool WinChanceEstimator::poll() {
    // True also when nothing was started, so callers check running() first.
    if (!running_) return true;
    for (size_t k = 0; k < started_; ++k) {
        // The done flag makes each report count once, however often poll() is called.
        if (done_[k] || !children_[k].finished()) continue;
        done_[k] = true;
        std::ifstream in(dir_ + "/run" + std::to_string(k) + "-report.json");
        std::stringstream ss;
        ss << in.rdbuf();
        if (auto s = score(ss.str())) scores_.push_back(*s);
    }
    if (!startMore()) {
        cancel();
        chance_.reset();
        return true;
    }
    // done_ covers the battles still waiting to start as well, so the batch cannot end early.
    if (std::find(done_.begin(), done_.end(), false) != done_.end()) return false;
    running_ = false;
    if (scores_.empty()) {
        chance_.reset();
        log::once("win-chance-none", "win chance: no simulated battle gave a result");
        return true;
    }
    float sum = 0;
    for (float s : scores_) sum += s;
    // Averaged over the battles that gave a score: 6 wins among 8 usable reports of 10 make 0.75.
    chance_ = sum / static_cast<float>(scores_.size());
    return true;
}

void WinChanceEstimator::cancel() {
    // Scores and the last chance are left alone; only the processes and the running flag change.
    for (ChildProcess& c : children_) c.kill();
    running_ = false;
}

}  // namespace bf
