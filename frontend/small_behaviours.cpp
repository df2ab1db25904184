/*
 * Small scene behaviours that work independently of each other: turning an object, fading a light
 * after a delay, removing effects by timer or key, keeping one background sound across scene
 * loads, and showing a child on request.
 */
#include "frontend/small_behaviours.h"

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/render/light.h"

namespace bf {

void SimpleRotation::update() { gameObject().rotateAroundUp(-speed * engine().time().deltaTime); }

void csLightControl::fields(Fields& f) {
    f.field("_lihgt", _lihgt);
    f.field("Delay", Delay);
    f.field("Down", Down);
}

// An empty reference falls back to the light on this object itself.
Light* csLightControl::light() const {
    GameObject* o = _lihgt.get();
    return (o ? o : &gameObject())->get<Light>();
}

void csLightControl::update() {
    const float dt = engine().time().deltaTime;
    _time += dt;
    if (_time <= Delay) return;
    Light* l = light();
    if (!l) {
        log::once("csLightControl:" + gameObject().name(), "csLightControl on '{}': no light to fade",
                  gameObject().name());
        return;
    }
    // Down is the intensity lost per second once Delay has passed: at 0.5, a light of 2 is dark
    // after 4 seconds. The next line catches the last step going below 0.
    if (l->intensity > 0) l->intensity -= dt * Down;
    if (l->intensity <= 0) l->intensity = 0;
}

void DeleteParticles::start() { scene().remove(&gameObject(), lifetime); }

void DestroyEffect::update() {
    const Input& in = engine().input();
    if (in.keyPressed("z") || in.keyPressed("x") || in.keyPressed("c")) scene().remove(&gameObject());
}

void BgSoundScript::start() {
    for (GameObject* o : scene().allObjects()) {
        // A rival must share this object's name, carry this behaviour and already be kept across
        // loads. Objects being removed are skipped, so this one does not give way to a sound about
        // to vanish.
        if (o == &gameObject() || o->removing() || o->name() != gameObject().name()) continue;
        if (!scene().keptAcrossLoads(o) || !o->get<BgSoundScript>()) continue;
        // The survivor keeps playing; this copy's sound must not start.
        if (auto* a = gameObject().get<AudioSource>()) a->setEnabled(false);
        scene().remove(&gameObject());
        return;
    }
    scene().keepAcrossLoads(&gameObject());
}

void buttonStats::start() {
    GameObject* s = gameObject().child("Stats");
    if (!s) {
        log::once("buttonStats:" + gameObject().name(), "buttonStats on '{}': no child named \"Stats\"",
                  gameObject().name());
        return;
    }
    // The reference is stored before the child is hidden, since show() reaches it only through
    // stats.
    stats = s->ref();
    s->setActive(false);
}

void buttonStats::show(bool on) {
    if (GameObject* s = stats.get()) s->setActive(on);
}

}  // namespace bf
