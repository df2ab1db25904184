#pragma once
// A handle to a scene object: {index, generation}. It is live until the
// object's removal takes effect at the end of the frame; after that it
// resolves to nothing. Generation 0 means "no object".
#include <cstdint>

#include "platform/engine/object_db.h"

namespace bf {

class GameObject;

struct ObjectRef {
    uint32_t index = 0;
    uint32_t generation = 0;

    constexpr ObjectRef() = default;
    ObjectRef(const GameObject* obj);  // NOLINT: implicit, a pointer is the common source

    GameObject* get() const { return generation ? objectdb::resolve(index, generation) : nullptr; }
    GameObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool live() const { return get() != nullptr; }
    bool operator==(const ObjectRef& o) const { return index == o.index && generation == o.generation; }
    bool operator==(const GameObject* o) const { return get() == o && (o != nullptr || generation == 0); }
};

// A handle plus a cached component pointer; the pointer is only handed out
// while the object is live, so it never dangles.
template <class T>
struct ComponentRef {
    ObjectRef object;
    T* component = nullptr;
    ComponentRef() = default;
    ComponentRef(T* c);  // defined in game_object.h
    T* get() const { return object.live() ? component : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
};

}  // namespace bf
