#pragma once
// Recording and playing back battles. Every scene is recorded from its
// load: the generator state, then per step the input the step read, the
// pose of every camera (rays and screen points go through them) and the
// scripted calls, and a hash of the battle state every second. When the game
// reports a result the recording is saved under the replay directory, the
// newest 50 kept. Playing a replay gives each step its recorded input and
// cameras, checks the hashes and names the first step that differs.
//
// During playback the devices feed a separate input (the viewer's: speed,
// pause, a free main camera); the recorded input alone drives the battle.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/input.h"
#include "platform/engine/replay_file.h"

namespace bf {

class Engine;
class Scene;

class Replays {
public:
    static constexpr size_t kKeep = 50;
    // A scene that runs longer than this without a result (a menu left open)
    // stops being recorded, so that its recording does not grow for ever.
    static constexpr long kMaxSteps = 60L * 60 * 60;
    using StateHash = uint64_t (*)(Scene&);
    // The game's battle state hash (the engine does not know what a battle is).
    static void setStateHash(StateHash h);

    explicit Replays(std::string dir);
    ~Replays();
    const std::string& directory() const { return dir_; }

    // Engine hooks.
    void beforeSceneLoad(Engine& engine, int buildIndex);
    // Returns the length this step is to have (a replay may say otherwise).
    double beforeStep(Engine& engine, double dt);
    void afterStep(Engine& engine);

    // Recording. On by default; a replay being played is never recorded.
    void setRecording(bool on) { recordingWanted_ = on; }
    void noteCall(const ReplayCall& call);
    // The battle ended with `result` ("victory", "defeat", ...): the
    // recording up to the end of this step is saved as the newest replay.
    void finish(const std::string& result);
    // The recording so far (--record), ending with a state check of now.
    Replay recording(Engine& engine, const std::string& result = {}) const;
    bool recordingNow() const { return recording_; }
    // The last replay finished and saved in this process, if any.
    const std::optional<Replay>& last() const { return last_; }
    const std::string& lastPath() const { return lastPath_; }

    // Playback. The scene is loaded and the generator set at the next end of
    // a frame (or at once with `now`).
    void play(Replay replay);
    void watchLast() {
        if (last_) play(*last_);
    }
    void endOfFrame(Engine& engine);
    bool playing() const { return playing_ && !pendingPlay_; }
    bool pending() const { return pendingPlay_.has_value(); }
    // All recorded steps have run.
    bool playbackDone() const { return playing_ && !pendingPlay_ && next_ >= replay_.steps; }
    // Steps still to run (0 when not playing).
    long stepsLeft() const { return playing() ? replay_.steps - next_ : 0; }
    const Replay& played() const { return replay_; }
    long stepsPlayed() const { return playing() ? next_ : 0; }
    // Playing with the viewer in charge (the window), not a headless check.
    bool watching() const { return playing() && freeCamera_; }
    // First step whose state differed from the recording; none if all agree.
    std::optional<long> firstMismatch() const { return mismatch_; }
    long checksPassed() const { return checksPassed_; }
    // Leaves playback: the devices drive the game again; nothing is recorded
    // until the next scene load.
    void stop();

    // The viewer's controls.
    float speed() const { return paused_ ? 0.0f : speed_; }
    void setSpeed(float s) {
        speed_ = s;
        paused_ = false;
    }
    void togglePause() { paused_ = !paused_; }
    bool paused() const { return paused_; }
    float speedSetting() const { return speed_; }
    // The free main camera's pose while watching; applied for drawing.
    void useFreeCamera(bool on) { freeCamera_ = on; }
    // Puts the main camera where the viewer has it, for drawing; the next
    // step puts the recorded cameras back first.
    void showViewerCamera(Scene& scene);
    CameraPose& viewerCamera() { return viewer_; }
    Input& viewerInput() { return viewerInput_; }

private:
    void save(Engine& engine);
    std::vector<CameraPose> cameraPoses(Scene& scene) const;
    void setCameraPoses(Scene& scene, const std::vector<CameraPose>& poses) const;

    std::string dir_;
    bool recordingWanted_ = true;
    bool recording_ = false;
    Replay rec_;
    InputSnapshot lastInput_;
    std::vector<CameraPose> lastCameras_;
    std::vector<ReplayCall> calls_;
    long step_ = 0;
    std::string finishing_;
    bool saved_ = false;
    std::optional<Replay> last_;
    std::string lastPath_;

    std::optional<Replay> pendingPlay_;
    bool playing_ = false;
    bool loadingPlayback_ = false;
    Replay replay_;
    long next_ = 0;
    size_t nextInput_ = 0;
    size_t nextCheck_ = 0;
    InputSnapshot playInput_;
    std::vector<CameraPose> simCameras_;
    std::optional<long> mismatch_;
    long checksPassed_ = 0;
    float speed_ = 1;
    bool paused_ = false;
    CameraPose viewer_;
    bool freeCamera_ = false;
    bool viewerSet_ = false;
    Input viewerInput_;
};

}  // namespace bf
