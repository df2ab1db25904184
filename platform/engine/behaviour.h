#pragma once
// Behaviour: the base of every component, the game's and the engine's.
//
// Lifecycle, as the scene runs it (one thread, nothing locked):
//
//  creation  awake()         Once, when the object is first active in the
//                            scene: right after a scene load has made every
//                            object of the file, or right after a spawn has
//                            made the whole copy. Other objects of the same
//                            load or copy exist, but may not be awake yet.
//  start     start()         Once, at the beginning of the first frame in
//                            which the behaviour is switched on and its
//                            object active. Every awake() of the scene ran.
//  per-frame update()        Every frame while switched on and active.
//                            Objects added during the pass start next frame.
//  sequences                 Timed sequences and repeating timers due.
//  physics                   Fixed steps; trigger contacts are reported to
//                            onTriggerEnter() of both objects.
//  late      lateUpdate()    After every per-frame step of the frame.
//  GUI pass  onGUI()         Immediate-mode GUI drawing.
//  removals                  Objects removed this frame disappear: their
//                            handles stop resolving and their sequences end.
//                            onDestroy() runs just before.
//  scene load                A load asked for this frame happens last.
//
// Objects removed during a frame keep every step of that frame they have
// not had yet; references to them stay live until the removals.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/fields.h"
#include "platform/engine/sequence.h"

namespace bf {

class GameObject;
class Scene;
class Engine;

#define BF_BEHAVIOUR(T)                                        \
public:                                                        \
    static constexpr const char* kTypeName = #T;               \
    const char* typeName() const override { return kTypeName; }

class Behaviour {
public:
    virtual ~Behaviour() = default;
    virtual const char* typeName() const = 0;

    // Editor fields, declared once (see fields.h).
    virtual void fields(Fields&) {}
    // Operations that bindings and scripts may call by name.
    virtual void operations(Operations&) {}
    // What the field types alone do not check (a mesh or effect name, a
    // bound operation), once the loader has filled every field and
    // reference: one line per problem, naming the field.
    virtual void checkData(std::vector<std::string>& /*problems*/) const {}

    virtual void awake() {}
    virtual void start() {}
    // The base steps do nothing and tell the scene so, which then stops
    // calling them: a battle has far more behaviours than steps to run.
    // An override must not call them.
    virtual void update() { quiet_ |= kQuietUpdate; }
    virtual void lateUpdate() { quiet_ |= kQuietLate; }
    virtual void onGUI() { quiet_ |= kQuietGui; }
    virtual void onTriggerEnter(GameObject& /*other*/) {}
    virtual void onDestroy() {}
    // Called when the switch or the object's active state changes.
    virtual void onEnableChanged(bool /*nowActiveAndEnabled*/) {}

    bool enabled() const { return enabled_; }
    bool started() const { return started_; }
    void setEnabled(bool on);
    // Switched on and on an active object.
    bool activeAndEnabled() const;

    GameObject& gameObject() const { return *object_; }
    Scene& scene() const;
    Engine& engine() const;

    // Runs the sequence at once up to its first wait; it ends with the object.
    void startSequence(Sequence seq);
    // Starts a sequence (or calls an operation) declared under this name.
    bool startSequence(const std::string& name);
    // Repeating timer, first call after `delay` seconds, then every `interval`.
    void invokeRepeating(std::function<void()> fn, float delay, float interval);
    // Whether operations() declares this name.
    bool declares(const std::string& op);
    // Calls a declared operation by name; false if there is none.
    bool call(const std::string& name, const OpArg& arg = {});

private:
    friend class GameObject;
    friend class Scene;
    static constexpr unsigned char kQuietUpdate = 1, kQuietLate = 2, kQuietGui = 4;
    GameObject* object_ = nullptr;
    unsigned char quiet_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    // Could not start when last looked at (switched off, hidden or not yet
    // awake); the scene looks at it again once one of those changes.
    bool waiting_ = false;
    uint64_t startSeq_ = 0;  // its place in the scene's start queue
    uint64_t attachSeq_ = 0; // its place in the scene's step lists
};

}  // namespace bf
