#include "platform/engine/scene.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/object_db.h"
#include "platform/engine/tag_grid.h"
#include "platform/engine/templates.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/physics_world.h"

namespace bf {

TagIndex::TagIndex() = default;
TagIndex::~TagIndex() = default;
TagIndex::TagIndex(TagIndex&& o) noexcept
    : members(std::move(o.members)),
      epoch(o.epoch),
      moveEpoch(o.moveEpoch.load(std::memory_order_relaxed)),
      activeEpoch(o.activeEpoch),
      active(std::move(o.active)),
      gridEpoch(o.gridEpoch),
      gridMoveEpoch(o.gridMoveEpoch),
      grid(std::move(o.grid)) {}

Scene::Scene(Engine& engine)
    : engine_(&engine), physics_(std::make_unique<PhysicsWorld>()), nav_(std::make_unique<NavWorld>()) {
    physics_->setJobs(&engine.jobs());
}

Scene::~Scene() {
    scheduler_.clear();
    // Objects go in reverse creation order so children go before parents'
    // worlds; behaviours get their last word first.
    for (auto& o : objects_)
        if (o)
            for (auto& b : o->behaviours_)
                if (b->awoken_) b->onDestroy();
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) it->reset();
}

GameObject* Scene::create(std::string name, GameObject* parent) {
    auto obj = std::unique_ptr<GameObject>(new GameObject(this, std::move(name), nextSerial_++));
    GameObject* raw = obj.get();
    objects_.push_back(std::move(obj));
    ++liveCount_;
    TagIndex& t = tagIndex(raw->tag_);
    t.members.push_back(raw);
    raw->tagIndex_ = &t;
    tagChanged(raw);
    if (parent) raw->setParent(parent, false);
    return raw;
}

GameObject* Scene::find(std::string_view name) const {
    GameObject* first = nullptr;
    for (const auto& o : objects_)
        if (o && o->name_ == name && o->activeInHierarchy()) {
            first = o.get();
            break;
        }
    // The first search for a name also looks for a second of it: behaviours
    // that find "Manager" by name would silently share the first.
    if (first && namesChecked_.insert(std::string(name)).second) {
        size_t count = 0;
        for (const auto& o : objects_)
            if (o && o->name_ == name && o->activeInHierarchy()) ++count;
        if (count > 1) log::warning("{} active objects are named '{}'; finding it by name gives the first", count, name);
    }
    return first;
}

// Looked up by every unit every frame: no string is made unless the tag is new.
TagIndex& Scene::indexOf(std::string_view tag) const {
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) it = byTag_.emplace(std::string(tag), TagIndex{}).first;
    return it->second;
}

TagIndex& Scene::tagIndex(const std::string& tag) { return indexOf(tag); }

void Scene::tagChanged(GameObject* o) { ++o->tagIndex_->epoch; }

void Scene::subtreeChanged(GameObject* root) {
    root->scene_->activationChanged();
    auto walk = [](auto&& self, GameObject* o) -> void {
        tagChanged(o);
        for (GameObject* c : o->children_) self(self, c);
    };
    walk(walk, root);
}

// Every unit searches for its enemies every frame: the active members of a
// tag are worked out once per change, not once per search.
const std::vector<GameObject*>& Scene::activeWithTag(std::string_view tag) const {
    TagIndex& t = indexOf(tag);
    if (t.activeEpoch == t.epoch) return t.active;
    t.activeEpoch = t.epoch;
    t.active.clear();
    for (GameObject* o : t.members)
        if (o->activeInHierarchy()) t.active.push_back(o);
    return t.active;
}

const TagGrid& Scene::tagGrid(std::string_view tag) const {
    TagIndex& t = indexOf(tag);
    if (!t.grid) t.grid = std::make_unique<TagGrid>();
    if (t.gridEpoch != t.epoch || t.gridMoveEpoch != t.moveEpoch.load(std::memory_order_relaxed)) {
        t.grid->build(activeWithTag(tag));
        // Building reads positions, which moves nothing: the epochs still hold.
        t.gridEpoch = t.epoch;
        t.gridMoveEpoch = t.moveEpoch.load(std::memory_order_relaxed);
    }
    return *t.grid;
}

void Scene::findWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    const auto& v = activeWithTag(tag);
    out.assign(v.begin(), v.end());
}

std::vector<GameObject*> Scene::findWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    findWithTag(tag, out);
    return out;
}

size_t Scene::countWithTag(std::string_view tag) const { return activeWithTag(tag).size(); }

const std::vector<Behaviour*>& Scene::behavioursOfType(std::string_view typeName) const {
    static const std::vector<Behaviour*> none;
    auto it = byType_.find(std::string(typeName));
    return it == byType_.end() ? none : it->second;
}

std::vector<GameObject*> Scene::allObjects() const {
    std::vector<GameObject*> out;
    out.reserve(liveCount_);
    for (const auto& o : objects_)
        if (o) out.push_back(o.get());
    return out;
}

void Scene::onTagChanged(GameObject* o, const std::string& oldTag) {
    TagIndex& from = tagIndex(oldTag);
    // Usually a copy just made, so the last of its list: look from the back.
    if (auto it = std::find(from.members.rbegin(), from.members.rend(), o); it != from.members.rend())
        from.members.erase(std::next(it).base());
    ++from.epoch;
    // Keep each tag list in creation order.
    TagIndex& to = tagIndex(o->tag_);
    auto pos = std::upper_bound(to.members.begin(), to.members.end(), o,
                                [](const GameObject* a, const GameObject* b) { return a->serial_ < b->serial_; });
    to.members.insert(pos, o);
    o->tagIndex_ = &to;
    ++to.epoch;
}

void Scene::onBehaviourAdded(Behaviour* b) {
    activationChanged();
    behaviours_.push_back(b);
    b->attachSeq_ = ++attachSeq_;  // joins the step lists when it starts
    byType_[b->typeName()].push_back(b);
    queueStart(b);
    GameObject& o = *b->object_;
    if (o.awake_ && o.activeInHierarchy() && !b->awoken_) {
        b->awoken_ = true;
        b->awake();
    }
}

void Scene::awakeTree(GameObject* root) {
    if (!root || !root->activeInHierarchy()) return;
    // Mark first, so that components added during awake() wake at once.
    std::vector<GameObject*> order;
    auto collect = [&](auto&& self, GameObject* o) -> void {
        if (!o->active_) return;
        o->awake_ = true;
        order.push_back(o);
        for (GameObject* c : o->children_) self(self, c);
    };
    collect(collect, root);
    activationChanged();
    for (GameObject* o : order) {
        for (size_t i = 0; i < o->behaviours_.size(); ++i) {
            Behaviour* b = o->behaviours_[i].get();
            if (b->awoken_) continue;
            b->awoken_ = true;
            wakeWaiting(b);
            b->awake();
        }
    }
}

GameObject* Scene::finishSpawn(GameObject* root, const Template* t) {
    if (!root) return nullptr;
    root->template_ = t;
    if (t) ++spawned_[t->name()];
    awakeTree(root);
    return root;
}

GameObject* Scene::spawn(const Template& t, Vec3 position, Quat rotation, GameObject* parent) {
    GameObject* root = instantiateTemplate(*this, t, nullptr);
    if (!root) return nullptr;
    root->setPose(position, rotation);
    if (parent) root->setParent(parent, true);
    return finishSpawn(root, &t);
}

GameObject* Scene::spawn(const TemplateRef& t, Vec3 position, Quat rotation, GameObject* parent) {
    if (!t.tmpl) {
        log::once("spawn-missing:" + t.name, "cannot spawn: no template {}", t.name.empty() ? "(none set)" : "'" + t.name + "'");
        return nullptr;
    }
    return spawn(*t.tmpl, position, rotation, parent);
}

GameObject* Scene::spawnLocal(const Template& t, GameObject* parent) {
    GameObject* root = instantiateTemplate(*this, t, parent);
    return finishSpawn(root, &t);
}

GameObject* Scene::spawnLocal(const TemplateRef& t, GameObject* parent) {
    if (!t.tmpl) {
        log::once("spawn-missing:" + t.name, "cannot spawn: no template {}", t.name.empty() ? "(none set)" : "'" + t.name + "'");
        return nullptr;
    }
    return spawnLocal(*t.tmpl, parent);
}

GameObject* Scene::clone(const GameObject& source, Vec3 position, Quat rotation, GameObject* parent) {
    GameObject* root = cloneObject(*this, source);
    if (!root) return nullptr;
    root->setPose(position, rotation);
    if (parent) root->setParent(parent, true);
    return finishSpawn(root, source.template_);
}

void Scene::remove(GameObject* obj, float delay) {
    if (!obj || obj->removing_) return;
    if (delay > 0) {
        ObjectRef ref(obj);
        // Owned by the object itself, so it ends if the object goes earlier.
        scheduler_.repeat(ref, delay, 0, [this, ref] {
            if (GameObject* o = ref.get()) remove(o);
        });
        return;
    }
    auto mark = [&](auto&& self, GameObject* o) -> void {
        o->removing_ = true;
        for (GameObject* c : o->children_) self(self, c);
    };
    mark(mark, obj);
    removals_.push_back(obj);
}

void Scene::keepAcrossLoads(GameObject* obj) {
    if (!obj) return;
    if (obj->parent_) obj->setParent(nullptr, true);
    if (!keptAcrossLoads(obj)) kept_.push_back(obj);
}

bool Scene::keptAcrossLoads(const GameObject* obj) const {
    return std::find(kept_.begin(), kept_.end(), obj) != kept_.end();
}

void Scene::wakeWaiting(Behaviour* b) {
    if (!b->waiting_) return;
    b->waiting_ = false;
    woken_.push_back(b->startSeq_);
}

void Scene::queueStart(Behaviour* b) {
    b->waiting_ = false;
    b->startSeq_ = ++startSeq_;
    pendingStart_.push_back({b, b->startSeq_, false});
}

void Scene::runStarts() {
    if (pendingStart_.empty()) {
        woken_.clear();
        return;
    }
    // Waiting behaviours (on hidden objects, switched off) can only start
    // after some behaviour, object or switch changed.
    if (startsCheckedAt_ == activationEpoch_) return;
    startsCheckedAt_ = activationEpoch_;
    // A battle holds thousands of waiting behaviours (hidden health bars)
    // while spawns add new ones every frame: only those woken since they
    // were last looked at can start, the others keep their place unread.
    // Those woken during this pass by a start before them still start in it.
    std::vector<uint64_t> woken;
    woken.swap(woken_);
    std::sort(woken.begin(), woken.end());
    auto wasWoken = [&](uint64_t seq) {
        return std::binary_search(woken.begin(), woken.end(), seq) ||
               std::find(woken_.begin(), woken_.end(), seq) != woken_.end();
    };
    // Starting may add behaviours (spawns); those wait for the next frame.
    std::vector<Behaviour*> started;
    std::vector<StartEntry> batch;
    batch.swap(pendingStart_);
    for (const StartEntry& e : batch) {
        if (e.waiting && !wasWoken(e.seq)) {
            pendingStart_.push_back(e);
            continue;
        }
        Behaviour* b = e.behaviour;
        if (!b || b->started_) continue;
        b->waiting_ = false;
        if (b->object_->removing_ && !b->object_->activeInHierarchy()) continue;
        if (!b->awoken_ || !b->activeAndEnabled()) {
            b->waiting_ = true;
            pendingStart_.push_back({b, e.seq, true});
            continue;
        }
        b->started_ = true;
        started.push_back(b);
        b->start();
    }
    joinStepLists(std::move(started));
}

// Behaviours are stepped in the order they were attached, but join the
// lists only once started: a battle holds thousands that never start (the
// parts of hidden health bars), and every pass would read each of them.
void Scene::joinStepLists(std::vector<Behaviour*> started) {
    if (started.empty()) return;
    auto earlier = [](const Behaviour* a, const Behaviour* b) { return a->attachSeq_ < b->attachSeq_; };
    std::sort(started.begin(), started.end(), earlier);
    auto join = [&](std::vector<Behaviour*>& list, unsigned char quietBit) {
        const size_t before = list.size();
        for (Behaviour* b : started)
            if (!(b->quiet_ & quietBit)) list.push_back(b);
        // Usually all newer than the list (fresh spawns): nothing to merge.
        if (before > 0 && before < list.size() && earlier(list[before], list[before - 1]))
            std::inplace_merge(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(before), list.end(), earlier);
    };
    join(updaters_, Behaviour::kQuietUpdate);
    join(lateUpdaters_, Behaviour::kQuietLate);
    join(guiUpdaters_, Behaviour::kQuietGui);
}

void Scene::runPass(std::vector<Behaviour*>& list, unsigned char quietBit, void (Behaviour::*step)()) {
    size_t n = list.size();
    bool quiet = false;
    // Tens of thousands of behaviours scattered in memory: ask for each one,
    // and then for its object, a few steps before it is looked at.
    // A behaviour's step reads past its first line (its first 128 bytes lie
    // on two or three), and the object's activity lies on its second.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            __builtin_prefetch(list[i + kAhead]);
            __builtin_prefetch(reinterpret_cast<const char*>(list[i + kAhead]) + 64);
            __builtin_prefetch(reinterpret_cast<const char*>(list[i + kAhead]) + 127);
        }
        if (i + kAhead / 2 < n) {
            const GameObject* o = list[i + kAhead / 2]->object_;
            __builtin_prefetch(o);
            __builtin_prefetch(&o->activeInHierarchy_);
        }
        Behaviour* b = list[i];
        if (b->started_ && b->enabled_ && b->object_->activeInHierarchy()) {
            (b->*step)();
            quiet = quiet || (b->quiet_ & quietBit);
        }
    }
    if (quiet) std::erase_if(list, [quietBit](Behaviour* b) { return (b->quiet_ & quietBit) != 0; });
}

void Scene::addUpdatePrepass(const std::string& key, std::function<void()> fn) {
    for (auto& [k, f] : prepasses_)
        if (k == key) return;
    prepasses_.emplace_back(key, std::move(fn));
}

void Scene::runUpdates() {
    runUpdatePrepasses();
    runUpdateSteps();
}
void Scene::runUpdatePrepasses() {
    for (size_t i = 0; i < prepasses_.size(); ++i) prepasses_[i].second();
}
void Scene::runUpdateSteps() { runPass(updaters_, Behaviour::kQuietUpdate, &Behaviour::update); }
void Scene::runLateUpdates() { runPass(lateUpdaters_, Behaviour::kQuietLate, &Behaviour::lateUpdate); }
void Scene::runGui() { runPass(guiUpdaters_, Behaviour::kQuietGui, &Behaviour::onGUI); }

void Scene::flushRemovals() {
    if (removals_.empty()) return;
    // onDestroy() may remove more objects: loop until quiet.
    std::vector<GameObject*> dead;
    while (!removals_.empty()) {
        std::vector<GameObject*> batch;
        batch.swap(removals_);
        size_t from = dead.size();
        for (GameObject* root : batch) {
            auto collect = [&](auto&& self, GameObject* o) -> void {
                if (o->gone_) return;
                o->gone_ = true;
                for (GameObject* c : o->children_) self(self, c);
                dead.push_back(o);  // children before their parent
            };
            collect(collect, root);
        }
        for (size_t i = from; i < dead.size(); ++i)
            for (auto& b : dead[i]->behaviours_)
                if (b->awoken_) b->onDestroy();
    }
    for (GameObject* o : dead) {
        if (o->template_) ++removed_[o->template_->name()];
        scheduler_.endOwner(ObjectRef(o));
        objectdb::retire(o->slot_);
        if (o->parent_ && !o->parent_->gone_) std::erase(o->parent_->children_, o);
    }
    auto goneBehaviour = [](Behaviour* b) { return b->object_->gone_; };
    std::erase_if(behaviours_, goneBehaviour);
    std::erase_if(updaters_, goneBehaviour);
    std::erase_if(lateUpdaters_, goneBehaviour);
    std::erase_if(guiUpdaters_, goneBehaviour);
    for (auto& [type, list] : byType_) std::erase_if(list, goneBehaviour);
    std::erase_if(pendingStart_, [](const StartEntry& e) { return e.behaviour->object_->gone_; });
    std::vector<TagIndex*> touched;
    for (GameObject* o : dead) touched.push_back(o->tagIndex_);
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (TagIndex* t : touched) {
        std::erase_if(t->members, [](GameObject* g) { return g->gone_; });
        ++t->epoch;
    }
    std::erase_if(kept_, [](GameObject* g) { return g->gone_; });
    liveCount_ -= dead.size();
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& g) { return g->gone_; });
}

std::vector<std::unique_ptr<GameObject>> Scene::takeKept() {
    std::vector<std::unique_ptr<GameObject>> out;
    std::vector<GameObject*> trees;
    for (GameObject* root : kept_) {
        auto collect = [&](auto&& self, GameObject* o) -> void {
            trees.push_back(o);
            for (GameObject* c : o->children_) self(self, c);
        };
        collect(collect, root);
    }
    for (GameObject* o : trees) {
        for (auto& b : o->behaviours_) {
            std::erase(behaviours_, b.get());
            std::erase(updaters_, b.get());
            std::erase(lateUpdaters_, b.get());
            std::erase(guiUpdaters_, b.get());
            std::erase(byType_[b->typeName()], b.get());
            std::erase_if(pendingStart_, [&](const StartEntry& e) { return e.behaviour == b.get(); });
        }
        std::erase(o->tagIndex_->members, o);
        tagChanged(o);
        o->tagIndex_ = nullptr;
        for (auto& slot : objects_)
            if (slot.get() == o) {
                out.push_back(std::move(slot));
                break;
            }
        --liveCount_;
    }
    std::erase(objects_, nullptr);
    kept_.clear();
    return out;
}

void Scene::adopt(std::vector<std::unique_ptr<GameObject>> kept) {
    activationChanged();
    for (auto& o : kept) {
        GameObject* raw = o.get();
        raw->scene_ = this;
        raw->serial_ = nextSerial_++;
        objects_.push_back(std::move(o));
        ++liveCount_;
        TagIndex& t = tagIndex(raw->tag_);
        t.members.push_back(raw);
        raw->tagIndex_ = &t;
        tagChanged(raw);
        for (auto& b : raw->behaviours_) {
            behaviours_.push_back(b.get());
            b->attachSeq_ = ++attachSeq_;
            if (b->started_) joinStepLists({b.get()});
            byType_[b->typeName()].push_back(b.get());
            if (!b->started_) queueStart(b.get());
        }
        if (!raw->parent_) kept_.push_back(raw);
    }
}

}  // namespace bf
