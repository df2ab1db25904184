/*
 * Records a running scene step by step and plays such recordings back. beforeSceneLoad starts a
 * recording or restores the state a playback begins from; then beforeStep and afterStep bracket
 * each simulated step. When recording, beforeStep stores only what changed and afterStep adds
 * state hashes; when playing, the same two feed the stored input, cameras and calls back in and
 * compare the hashes. finish and play only leave a request, which afterStep and endOfFrame carry
 * out.
 */
#include "platform/engine/replays.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/engine/behaviour.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"

namespace bf {

namespace {

Replays::StateHash stateHash = nullptr;

// With no hash function set, every check is recorded as 0.
uint64_t hashOf(Scene& s) { return stateHash ? stateHash(s) : 0; }

// At least 1, since afterStep divides by it: a step of 1/60 s gives 60, one of 3 s would round to
// 0.
long stepsPerSecond(double step) { return std::max(1L, std::lround(1.0 / step)); }

// "20261223-183000-123-scene03-victory.replay": sorts by age.
std::string replayFileName(int scene, const std::string& result) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    // UTC, so a change of time zone does not upset the order of names.
    gmtime_r(&t, &tm);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d-%03d-scene%02d-%s.replay", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms), scene,
                  result.empty() ? "end" : result.c_str());
    return buf;
}

}  // namespace

void Replays::setStateHash(StateHash h) { stateHash = h; }

Replays::Replays(std::string dir) : dir_(std::move(dir)) {}
Replays::~Replays() = default;

// Poses carry no names. They match cameras by position in allObjects(), the order that
// setCameraPoses walks as well.
std::vector<CameraPose> Replays::cameraPoses(Scene& scene) const {
    std::vector<CameraPose> poses;
    for (GameObject* o : scene.allObjects())
        if (o->get<Camera>()) poses.push_back({o->position(), o->rotation()});
    return poses;
}

void Replays::setCameraPoses(Scene& scene, const std::vector<CameraPose>& poses) const {
    size_t i = 0;
    for (GameObject* o : scene.allObjects()) {
        if (!o->get<Camera>()) continue;
        // Cameras beyond the stored poses stay where they are; an empty list moves none.
        if (i >= poses.size()) break;
        o->setPosition(poses[i].position);
        o->setRotation(poses[i].rotation);
        ++i;
    }
}

void Replays::beforeSceneLoad(Engine& engine, int buildIndex) {
    // Raised by endOfFrame for the one load that starts a playback. It is cleared at once, so the
    // next load counts as leaving the replay.
    if (loadingPlayback_) {
        loadingPlayback_ = false;
        engine.random().setState(replay_.random);
        engine.setTimeScale(replay_.timeScale);
        recording_ = false;
        return;
    }
    // A scene load inside a replay (a replayed Restart) is past its end.
    if (playing_) stop();
    // Has to follow stop(), which clears recording_.
    recording_ = recordingWanted_;
    rec_ = Replay{};
    rec_.version = BF_VERSION;
    rec_.scene = buildIndex;
    rec_.random = engine.random().state();
    rec_.width = engine.screenWidth();
    rec_.height = engine.screenHeight();
    rec_.touch = engine.config().touch;
    rec_.ads = engine.config().adsEnabled;
    rec_.timeScale = engine.timeScale();
    // Zero means that no step has run yet; beforeStep then takes the first step's length.
    rec_.stepSeconds = 0;
    lastInput_ = {};
    lastCameras_.clear();
    calls_.clear();
    step_ = 0;
    finishing_.clear();
    saved_ = false;
}

void Replays::noteCall(const ReplayCall& call) {
    // Held until the next beforeStep, which files the calls under that step.
    if (recording_) calls_.push_back(call);
}

double Replays::beforeStep(Engine& engine, double dt) {
    Scene& scene = engine.scene();
    if (playing()) {
        if (next_ >= replay_.steps) return dt;
        dt = replay_.stepSeconds;
        const ReplayStep* e = nullptr;
        // The cursor moves only on an exact match, which works because parsed entries are in
        // ascending order.
        if (nextInput_ < replay_.inputs.size() && replay_.inputs[nextInput_].step == next_)
            e = &replay_.inputs[nextInput_++];
        // A step without stored input gets the idle form of the previous one, the same rule by
        // which recording decides to leave it out.
        playInput_ = e && e->input ? *e->input : playInput_.idle();
        if (e && !e->cameras.empty()) simCameras_ = e->cameras;
        if (e && e->dt) dt = *e->dt;
        engine.input().restore(playInput_);
        // Done on every step, even without new poses, because the viewer's camera may have moved
        // the main one after the last step.
        setCameraPoses(scene, simCameras_);
        if (e)
            for (const ReplayCall& c : e->calls) {
                GameObject* o = scene.find(c.object);
                Behaviour* b = o ? o->get(c.component) : nullptr;
                if (!b || !b->call(c.op, c.arg)) log::error("replay: no operation {}.{} on \"{}\"", c.component, c.op, c.object);
            }
        return dt;
    }
    if (!recording_) return dt;
    if (rec_.stepSeconds <= 0) rec_.stepSeconds = dt;
    ReplayStep e;
    e.step = step_;
    InputSnapshot in = engine.input().snapshot();
    if (!(in == lastInput_.idle())) e.input = in;
    std::vector<CameraPose> cams = cameraPoses(scene);
    if (cams != lastCameras_) e.cameras = cams;
    e.calls = std::move(calls_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    calls_.clear();
    // Only a deviating length is stored: after a first step of 1/60 s, one of 0.02 s gets its own
    // dt.
    if (std::abs(dt - rec_.stepSeconds) > 1e-12) e.dt = dt;
    if (e.input || !e.cameras.empty() || !e.calls.empty() || e.dt) rec_.inputs.push_back(std::move(e));
    lastInput_ = in;
    lastCameras_ = std::move(cams);
    return dt;
}

void Replays::afterStep(Engine& engine) {
    Scene& scene = engine.scene();
    if (playing()) {
        if (next_ >= replay_.steps) return;
        while (nextCheck_ < replay_.checks.size() && replay_.checks[nextCheck_].step <= next_) {
            const StateCheck& c = replay_.checks[nextCheck_++];
            if (c.step != next_) continue;
            if (hashOf(scene) == c.hash) {
                ++checksPassed_;
            } else if (!mismatch_) {
                // Only the first difference is kept and logged. Frames count from 1, so step 119
                // at 1/60 s is reported as frame 120 at 2.00 s.
                mismatch_ = next_;
                char at[32];
                std::snprintf(at, sizeof at, "%.2f", static_cast<double>(next_ + 1) * replay_.stepSeconds);
                log::error("replay: the battle differs from the recording from frame {} ({} s) on; the replay goes on",
                           next_ + 1, at);
            }
        }
        ++next_;
        // Comes after the hash, which must see the cameras where the recording had them.
        if (freeCamera_) showViewerCamera(scene);
        return;
    }
    if (!recording_) return;
    ++step_;
    // A recording that reaches the limit is dropped whole, unless it is finishing on this very
    // step.
    if (step_ >= kMaxSteps && finishing_.empty()) {
        recording_ = false;
        rec_ = Replay{};
        return;
    }
    const bool end = !finishing_.empty();
    // step_ was already raised, so the step just done is step_ - 1. At 60 steps per second the
    // checks fall on steps 59, 119 and so on, and on the last one.
    if (step_ % stepsPerSecond(rec_.stepSeconds) == 0 || end) rec_.checks.push_back({step_ - 1, hashOf(scene)});
    if (end) save(engine);
}

void Replays::finish(const std::string& result) {
    // Saving waits for afterStep, so the step in progress is still part of the file. A second
    // result for the same scene is ignored.
    if (recording_ && !saved_ && finishing_.empty()) finishing_ = result.empty() ? "end" : result;
}

Replay Replays::recording(Engine& engine, const std::string& result) const {
    Replay r = rec_;
    r.steps = step_;
    r.result = result;
    // No step has run; a length of 0 would be refused when the replay is parsed.
    if (r.stepSeconds <= 0) r.stepSeconds = 1.0 / 60.0;
    // Makes sure the final step is verified even when it falls between two regular checks.
    if (r.steps > 0 && (r.checks.empty() || r.checks.back().step != r.steps - 1))
        r.checks.push_back({r.steps - 1, hashOf(engine.scene())});
    return r;
}

void Replays::save(Engine& engine) {
    Replay r = recording(engine, finishing_);
    // Recording goes on (a --record of the whole run); one result per scene.
    saved_ = true;
    finishing_.clear();
    const std::string path = (std::filesystem::path(dir_) / replayFileName(r.scene, r.result)).string();
    std::string error;
    if (writeFileAtomically(path, replayText(r), error)) {
        keepNewestReplays(dir_, kKeep);
        lastPath_ = path;
    } else {
        log::error("replay not saved: {}", error);
    }
    // Watchable in this session even when the disk refused it.
    last_ = std::move(r);
}

void Replays::showViewerCamera(Scene& scene) {
    Camera* cam = Camera::main(scene);
    if (!cam) return;
    GameObject& o = cam->gameObject();
    // The viewer starts where the battle's camera was.
    if (!viewerSet_) viewer_ = {o.position(), o.rotation()};
    viewerSet_ = true;
    o.setPosition(viewer_.position);
    o.setRotation(viewer_.rotation);
}

// Only kept until endOfFrame, so the scene is not replaced in the middle of a frame; a later call
// before then takes its place.
void Replays::play(Replay replay) { pendingPlay_ = std::move(replay); }

void Replays::endOfFrame(Engine& engine) {
    if (!pendingPlay_) return;
    replay_ = std::move(*pendingPlay_);
    pendingPlay_.reset();
    playing_ = true;
    // Set before the load below, so that beforeSceneLoad restores the replay's state and does not
    // begin a recording.
    loadingPlayback_ = true;
    next_ = 0;
    nextInput_ = 0;
    nextCheck_ = 0;
    playInput_ = {};
    simCameras_.clear();
    mismatch_.reset();
    checksPassed_ = 0;
    viewerSet_ = false;
    paused_ = false;
    speed_ = 1;
    viewerInput_.releaseAll();
    if (!engine.loadSceneNow(replay_.scene)) {
        log::error("replay: scene {} could not be loaded; not played", replay_.scene);
        loadingPlayback_ = false;
        playing_ = false;
    }
}

void Replays::stop() {
    playing_ = false;
    loadingPlayback_ = false;
    freeCamera_ = false;
    viewerSet_ = false;
    recording_ = false;
    paused_ = false;
}

}  // namespace bf
