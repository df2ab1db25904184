#pragma once
// Small behaviours that scenes and templates put on their objects: spinning
// props, fading flashes, effects that remove themselves, the background
// music that outlives its scene, and the troop buttons' stats pop-up.
#include "platform/engine/behaviour.h"
#include "platform/engine/object_ref.h"
#include "platform/ui/pointer_handler.h"

namespace bf {

class Light;

// Spins its object about its own up axis, `speed` degrees per second
// (positive turns it the negative way).
class SimpleRotation : public Behaviour {
    BF_BEHAVIOUR(SimpleRotation)
public:
    void fields(Fields& f) override { f.field("speed", speed); }
    void update() override;
    float speed = 0;
};

// Keeps a light at its intensity for `Delay` seconds, then fades it by
// `Down` per second down to 0 (an explosion's flash).
class csLightControl : public Behaviour {
    BF_BEHAVIOUR(csLightControl)
public:
    void fields(Fields& f) override;
    void update() override;
    ObjectRef _lihgt;  // the object with the light; its own object when unset
    float _time = 0;
    float Delay = 0.5f;
    float Down = 1.0f;

private:
    Light* light() const;
};

// Removes its object `lifetime` seconds after it starts (spent effects).
class DeleteParticles : public Behaviour {
    BF_BEHAVIOUR(DeleteParticles)
public:
    void fields(Fields& f) override { f.field("lifetime", lifetime); }
    void start() override;
    float lifetime = 1.0f;
};

// Removes its object when Z, X or C goes down.
class DestroyEffect : public Behaviour {
    BF_BEHAVIOUR(DestroyEffect)
public:
    void update() override;
};

// Keeps its object (and the music on it) across scene loads. When its scene
// loads again, the copy that survived from before is already there: the new
// copy removes itself, so the music never plays twice.
class BgSoundScript : public Behaviour {
    BF_BEHAVIOUR(BgSoundScript)
public:
    void start() override;
};

// Shows the "Stats" child of a button while the pointer is over it; a
// press hides it until the pointer comes over it again.
class buttonStats : public Behaviour, public PointerHandler {
    BF_BEHAVIOUR(buttonStats)
public:
    void start() override;
    void onPointerEnter() override { show(true); }
    void onPointerExit() override { show(false); }
    void onPointerDown() override { show(false); }
    ObjectRef stats;

private:
    void show(bool on);
};

}  // namespace bf
