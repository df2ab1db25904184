/*
 * Keeps a scene object's place in the hierarchy, its effective activity and its pose consistent as
 * they change. The local pose is what is stored; writers mark the object and its descendants
 * dirty, and readers rebuild the world pose on demand, ancestors first. Effective activity is
 * instead recomputed at once, down the subtree, on a switch or a new parent. Parent and child
 * links are plain pointers, while behaviours are owned. The scene is told of tag changes,
 * switches, reparenting and added behaviours.
 */
#include "platform/engine/game_object.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/log.h"
#include "platform/engine/object_db.h"
#include "platform/engine/scene.h"

namespace bf {

// A null pointer leaves index and generation at their defaults.
ObjectRef::ObjectRef(const GameObject* obj) {
    if (obj) {
        index = obj->slot_;
        generation = objectdb::generation(obj->slot_);
    }
}

GameObject::GameObject(Scene* scene, std::string name, uint64_t serial)
    : scene_(scene), name_(std::move(name)), serial_(serial) {
    slot_ = objectdb::add(this);
}

// The slot is released before the members are destroyed, so the behaviours' destructors run when
// it is already given up.
GameObject::~GameObject() { objectdb::release(slot_); }

// The scene is told last: it finds the new tag in place and gets the old one as an argument. The
// tagged_ flag spares markDirty a string comparison on each move.
void GameObject::setTag(const std::string& t) {
    if (t == tag_) return;
    std::string old = tag_;
    tag_ = t;
    tagged_ = t != "Untagged";
    scene_->onTagChanged(this, old);
}

// The new value is stored before the recursion because each child reads its parent's cached flag.
void GameObject::refreshActiveInHierarchy() {
    bool now = active_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // the subtree depends on nothing else
    activeInHierarchy_ = now;
    if (now)
        for (auto& b : behaviours_) scene_->wakeWaiting(b.get());
    for (GameObject* c : children_) c->refreshActiveInHierarchy();
}

// Under an inactive parent, setActive(true) changes only active_: the effective state is false
// before and after, so no behaviour is notified. They hear of it when the parent is switched on.
void GameObject::setActive(bool on) {
    if (on == active_) return;
    bool before = activeInHierarchy();
    active_ = on;
    refreshActiveInHierarchy();
    Scene::subtreeChanged(this);
    if (activeInHierarchy() != before) activeChanged();
}

// The object's (and its descendants') effective activity changed.
void GameObject::activeChanged() {
    bool now = activeInHierarchy();
    // Goes before the visit, so that the awoken_ test there reads the flag as this call leaves it.
    if (now) scene_->awakeTree(this);
    auto visit = [&](auto&& self, GameObject* o) -> void {
        // The root is exempt: when it has just been switched off its own flag is already false,
        // yet its behaviours must still be told.
        if (o != this && !o->active_) return;  // a switched-off child stays as it was
        for (auto& b : o->behaviours_)
            if (b->enabled_ && b->awoken_) b->onEnableChanged(now);
        for (GameObject* c : o->children_) self(self, c);
    };
    visit(visit, this);
}

GameObject* GameObject::child(std::string_view name) const {
    for (GameObject* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// A child's whole subtree is searched before its next sibling. With children A and X, where A also
// holds an X, the one inside A is returned.
GameObject* GameObject::findInChildren(std::string_view name) const {
    for (GameObject* c : children_) {
        if (c->name_ == name) return c;
        if (GameObject* d = c->findInChildren(name)) return d;
    }
    return nullptr;
}

// An object does not count as its own descendant, which is why setParent tests for itself
// separately.
bool GameObject::isDescendantOf(const GameObject* o) const {
    for (const GameObject* p = parent_; p; p = p->parent_)
        if (p == o) return true;
    return false;
}

void GameObject::setAsLastSibling() {
    if (!parent_ || parent_->children_.back() == this) return;
    std::erase(parent_->children_, this);
    parent_->children_.push_back(this);
}

void GameObject::setParent(GameObject* p, bool keepWorldPose) {
    if (p == parent_) return;
    // A cycle would make updateWorld and the subtree walks recurse without end. Where assert is
    // compiled out, the call just returns and leaves the hierarchy as it was.
    if (p && (p == this || p->isDescendantOf(this))) {
        assert(!"an object cannot become a child of itself or its descendants");
        return;
    }
    // Read before parent_ changes, since the world pose is derived from it. Reading also clears
    // positionUnread_, so the markDirty below is not cut short.
    Vec3 pos = position();
    Quat rot = rotation();
    Vec3 sc = lossyScale();
    bool wasActive = activeInHierarchy();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = p;
    if (p) p->children_.push_back(this);
    refreshActiveInHierarchy();
    Scene::subtreeChanged(this);
    if (keepWorldPose) {
        if (p) {
            // Undoes what updateWorld does. With an unrotated parent at x = 10 and scale 2, an
            // object at x = 16 gets local x (16 - 10) / 2 = 3. On an axis where the parent's scale
            // is 0 the offset becomes 0 and the scale is kept undivided.
            Quat pr = p->rotation().inverse();
            Vec3 ps = p->lossyScale();
            Vec3 local = pr * (pos - p->position());
            localPos_ = {ps.x != 0 ? local.x / ps.x : 0, ps.y != 0 ? local.y / ps.y : 0, ps.z != 0 ? local.z / ps.z : 0};
            localRot_ = (pr * rot).normalized();
            localScale_ = {ps.x != 0 ? sc.x / ps.x : sc.x, ps.y != 0 ? sc.y / ps.y : sc.y, ps.z != 0 ? sc.z / ps.z : sc.z};
        } else {
            localPos_ = pos;
            localRot_ = rot;
            localScale_ = sc;
        }
    }
    // Needed even when the world pose is kept: a new parent with childrenUnread_ set relies on
    // this child being unread too.
    markDirty();
    // Comes last, so that the behaviours called see the new parent and pose.
    if (activeInHierarchy() != wasActive) activeChanged();
}

// Reading a child's world pose cleans its ancestors first, so a dirty
// object's descendants are always dirty too: the walk can stop there.
//
// `moves`: the object's own position may change (not only its rotation).
// Tagged objects that move make their tag's grid stale. An object whose
// position is still unread since it last moved has told its tag already, and
// so have all its descendants (reading one of them would have read it).
void GameObject::markDirty(bool moves) {
    if (moves) {
        if (positionUnread_) return;
        positionUnread_ = true;
        if (tagged_ && tagIndex_) {
            // Once past the grid's epoch is enough: a thousand movers on
            // several threads then do not fight over the counter's line.
            uint64_t seen = tagIndex_->moveEpoch.load(std::memory_order_relaxed);
            // With both epochs at 7 the first mover writes 8; later ones see 8 against 7 and write
            // nothing. A failed exchange means another thread has changed the counter already, so
            // the result is ignored.
            if (seen == tagIndex_->gridMoveEpoch)
                tagIndex_->moveEpoch.compare_exchange_strong(seen, seen + 1, std::memory_order_relaxed);
        }
    } else if (worldDirty_) {
        return;
    }
    worldDirty_ = true;
    if (childrenUnread_) return;
    // Children are marked as moved even if this object only turned, because their positions swing
    // with its rotation.
    for (GameObject* c : children_) c->markDirty(true);
    childrenUnread_ = true;
}

// Testing the object's own flag is enough, as a dirty ancestor implies a dirty descendant. The
// offset is scaled, then rotated, then added to the parent's position.
void GameObject::updateWorld() const {
    if (!worldDirty_) return;
    if (parent_) {
        parent_->updateWorld();
        worldRot_ = (parent_->worldRot_ * localRot_).normalized();
        worldScale_ = scale(parent_->worldScale_, localScale_);
        worldPos_ = parent_->worldPos_ + parent_->worldRot_ * scale(parent_->worldScale_, localPos_);
    } else {
        worldPos_ = localPos_;
        worldRot_ = localRot_;
        worldScale_ = localScale_;
    }
    worldDirty_ = false;
    positionUnread_ = false;
    // Without this, the next move of an ancestor would stop at childrenUnread_ and this object
    // would keep a stale pose.
    for (const GameObject* p = parent_; p; p = p->parent_) p->childrenUnread_ = false;
}

void GameObject::removeForNonFinite(const char* what) {
    if (removing_) return;
    log::warning("'{}' ({}): its {} is not a finite number; it is stopped and removed", name_, tag_, what);
    scene_->remove(this);
}

// Writing the pose it already has changes nothing: nothing is marked, so
// units standing still leave their children and their tag's grid alone.
void GameObject::setLocalPosition(Vec3 p) {
    if (!allFinite(p)) return removeForNonFinite("position");
    if (p == localPos_) return;
    localPos_ = p;
    markDirty();
}

void GameObject::setLocalRotation(Quat r) {
    if (!allFinite(r)) return removeForNonFinite("rotation");
    // Normalised before the comparison because localRot_ is stored that way.
    r = r.normalized();
    if (r == localRot_) return;
    localRot_ = r;
    markDirty(false);
}

void GameObject::setLocalScale(Vec3 s) {
    if (!allFinite(s)) return removeForNonFinite("scale");
    localScale_ = s;
    markDirty();
}

Vec3 GameObject::position() const {
    updateWorld();
    return worldPos_;
}

Quat GameObject::rotation() const {
    updateWorld();
    return worldRot_;
}

Vec3 GameObject::lossyScale() const {
    updateWorld();
    return worldScale_;
}

void GameObject::setPosition(Vec3 p) {
    Vec3 local = p;
    if (parent_) {
        Vec3 ps = parent_->lossyScale();
        local = parent_->rotation().inverse() * (p - parent_->position());
        local = {ps.x != 0 ? local.x / ps.x : 0, ps.y != 0 ? local.y / ps.y : 0, ps.z != 0 ? local.z / ps.z : 0};
    }
    // Both are tested: a finite p can overflow when divided by a tiny parent scale, and a zero
    // scale would replace a bad coordinate with 0 and hide it.
    if (!allFinite(p) || !allFinite(local)) return removeForNonFinite("position");
    setLocalPosition(local);
}

void GameObject::setRotation(Quat r) {
    if (!allFinite(r)) return removeForNonFinite("rotation");
    setLocalRotation(parent_ ? parent_->rotation().inverse() * r : r);
}

void GameObject::setPose(Vec3 p, Quat r) {
    setPosition(p);
    setRotation(r);
}

void GameObject::lookAt(Vec3 point, Vec3 worldUp) {
    Vec3 d = point - position();
    // The limit is on the squared length, so points within about 1e-6 units give no usable
    // direction and are ignored.
    if (!allFinite(d) || d.sqrLength() < 1e-12f) return;  // a bad point turns nothing
    setRotation(Quat::lookRotation(d, worldUp));
}

// The object's scale is left out: a local step of 2 moves it 2 world units at any size.
void GameObject::translate(Vec3 local) { setPosition(position() + rotation() * local); }

void GameObject::rotateAroundUp(float degrees) {
    if (!std::isfinite(degrees)) return removeForNonFinite("rotation");
    // Multiplying on the right turns about the object's own axis; on the left it would be the
    // parent's. Normalising each time keeps rounding errors from building up.
    localRot_ = (localRot_ * Quat::angleAxis(degrees, Vec3::up())).normalized();
    markDirty(false);
}

// The pointer must not be null. The behaviour has its owner and its place in the list before the
// scene hears of it.
Behaviour* GameObject::attach(std::unique_ptr<Behaviour> b) {
    Behaviour* raw = b.get();
    raw->object_ = this;
    behaviours_.push_back(std::move(b));
    scene_->onBehaviourAdded(raw);
    return raw;
}

// Matches the exact type name, unlike get<T>(), which also finds derived types.
Behaviour* GameObject::get(std::string_view typeName) const {
    for (auto& b : behaviours_)
        if (typeName == b->typeName()) return b.get();
    return nullptr;
}

// The call stands to the left of the ||, so later behaviours still get the message after one has
// accepted it.
bool GameObject::sendMessage(const std::string& op, const OpArg& arg) {
    bool any = false;
    // Index loop: an operation may add behaviours.
    for (size_t i = 0; i < behaviours_.size(); ++i)
        any = behaviours_[i]->call(op, arg) || any;
    return any;
}

bool GameObject::sendMessage(const std::string& op) { return sendMessage(op, OpArg{}); }

}  // namespace bf
