#pragma once
// Shared pieces of the physics tests: a world with helpers to put shapes in
// it, and a behaviour that records trigger contacts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "tests/support/world.h"

namespace bf::test {

// Writes "self>other" for every contact; may act on it too.
class ContactRecorder : public Behaviour {
    BF_BEHAVIOUR(ContactRecorder)
public:
    std::vector<std::string>* log = nullptr;
    std::function<void(GameObject& self, GameObject& other)> react;
    void onTriggerEnter(GameObject& other) override {
        if (log) log->push_back(gameObject().name() + ">" + other.name());
        if (react) react(gameObject(), other);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    World world;
    std::vector<std::string> contacts;

    PhysicsWorld& physics() { return world.scene().physics(); }

    template <class C>
    C* shape(const std::string& name, Vec3 pos, const std::function<void(C&)>& setup = {}) {
        GameObject* o = world.object(name, pos);
        C* c = o->add<C>();
        if (setup) setup(*c);
        return c;
    }
    BoxCollider* box(const std::string& name, Vec3 pos, Vec3 size = {1, 1, 1}) {
        BoxCollider* b = shape<BoxCollider>(name, pos, [&](BoxCollider& c) { c.size = size; });
        world.wake(&b->gameObject());
        return b;
    }
    ContactRecorder* record(GameObject& o) {
        auto* r = o.add<ContactRecorder>();
        r->log = &contacts;
        return r;
    }
    size_t count(const std::string& entry) const {
        size_t n = 0;
        for (const auto& c : contacts) n += c == entry;
        return n;
    }
};

}  // namespace bf::test
