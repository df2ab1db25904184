#pragma once
// "Win chance 70 %" on the HUD while the player deploys: once the placed
// troops have stood still for `settleSeconds` of real time, their
// deployment is fought out in side simulations and the share won is shown.
// Nothing is shown with no troops placed, after Play, or during a replay.
#include <cstdint>
#include <memory>

#include "platform/engine/behaviour.h"
#include "platform/engine/object_ref.h"

namespace bf {

class WinChanceEstimator;
struct Deployment;

class WinChance : public Behaviour {
    BF_BEHAVIOUR(WinChance)
public:
    WinChance();
    ~WinChance() override;
    void fields(Fields& f) override;
    void update() override;

    ObjectRef text;        // the HUD text
    ObjectRef playButton;  // deployment lasts while it is shown
    float settleSeconds = 0.4f;

    bool estimating() const;
    // The deployment now on the field (troop types by their buttons).
    Deployment deployment() const;

private:
    void show(const std::string& s);
    void hide();

    std::unique_ptr<WinChanceEstimator> estimator_;
    uint64_t shownFor_ = 0;   // the deployment the text is about
    uint64_t current_ = 0;    // the deployment on the field
    double changedAt_ = 0;
};

}  // namespace bf
