#pragma once
// The scene: owns every scene object, finds them by name and by tag, makes
// copies of templates and runs the steps of the frame (see behaviour.h).
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/sequence.h"

namespace bf {

class Engine;
class Template;
class PhysicsWorld;
class NavWorld;
class TagGrid;

// What the scene knows about one tag: its objects in creation order, the
// active ones and their grid, cached until the epochs move on.
struct TagIndex {
    std::vector<GameObject*> members;
    uint64_t epoch = 1;      // membership or activity changed
    // A member (or a child of one) moved since the grid was built. Objects
    // moved on worker threads (the navigation's agents) bump it, once.
    std::atomic<uint64_t> moveEpoch = 1;
    uint64_t activeEpoch = 0;
    std::vector<GameObject*> active;
    uint64_t gridEpoch = 0, gridMoveEpoch = 0;
    std::unique_ptr<TagGrid> grid;
    TagIndex();
    ~TagIndex();
    TagIndex(TagIndex&&) noexcept;
};

class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return *engine_; }
    Scheduler& scheduler() { return scheduler_; }
    PhysicsWorld& physics() { return *physics_; }
    NavWorld& nav() { return *nav_; }

    // A new empty object. Its behaviours get their creation step when added
    // through GameObject::add/attach after awakeTree() or on their own.
    GameObject* create(std::string name, GameObject* parent = nullptr);

    // Searches see only objects that are active in the hierarchy, in creation order.
    GameObject* find(std::string_view name) const;
    std::vector<GameObject*> findWithTag(std::string_view tag) const;
    void findWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    size_t countWithTag(std::string_view tag) const;
    // The same objects on a ground grid for nearest searches, rebuilt when
    // one of them moved or the set changed.
    const TagGrid& tagGrid(std::string_view tag) const;
    // The behaviours of one type (by type name), switched on or not, in
    // attach order: for passes that want a few kinds out of a large scene.
    const std::vector<Behaviour*>& behavioursOfType(std::string_view typeName) const;
    // Every object, active or not, in creation order.
    std::vector<GameObject*> allObjects() const;
    size_t objectCount() const { return liveCount_; }

    // A copy of a template at a world pose, optionally under a parent.
    GameObject* spawn(const Template& t, Vec3 position, Quat rotation, GameObject* parent = nullptr);
    GameObject* spawn(const TemplateRef& t, Vec3 position, Quat rotation, GameObject* parent = nullptr);
    // A copy under a parent that keeps the template's own local layout
    // (how UI elements are added to a panel).
    GameObject* spawnLocal(const Template& t, GameObject* parent);
    GameObject* spawnLocal(const TemplateRef& t, GameObject* parent);
    // A copy of a live object, with its behaviours and field values.
    GameObject* clone(const GameObject& source, Vec3 position, Quat rotation, GameObject* parent = nullptr);

    // Removal takes effect at the end of the frame (or after `delay` seconds
    // of scaled time); children go with their parent.
    void remove(GameObject* obj, float delay = 0);
    // The object (a root) survives the next scene load.
    void keepAcrossLoads(GameObject* obj);
    bool keptAcrossLoads(const GameObject* obj) const;

    // Creation steps of a freshly built tree (loader and spawns call this).
    void awakeTree(GameObject* root);

    // Runs at the beginning of every per-frame pass, once per key: work that
    // many behaviours of a kind can do together before their steps.
    void addUpdatePrepass(const std::string& key, std::function<void()> fn);

    // Frame steps, called by the engine in this order.
    void runStarts();
    void runUpdates();  // the two below
    void runUpdatePrepasses();
    void runUpdateSteps();
    void runLateUpdates();
    void runGui();
    void flushRemovals();

    // How many copies of each template were spawned and removed.
    const std::map<std::string, int>& spawnedCounts() const { return spawned_; }
    const std::map<std::string, int>& removedCounts() const { return removed_; }

    // Hands the kept objects over to a new scene (scene loads).
    std::vector<std::unique_ptr<GameObject>> takeKept();
    void adopt(std::vector<std::unique_ptr<GameObject>> kept);

private:
    friend class GameObject;
    friend class Behaviour;
    GameObject* finishSpawn(GameObject* root, const Template* t);
    void onTagChanged(GameObject* o, const std::string& oldTag);
    TagIndex& tagIndex(const std::string& tag);
    // Anything that can change what a search for the tag returns (tags,
    // activity, parents, creation, removal) bumps that tag's epoch; the
    // searches are cached per tag.
    static void tagChanged(GameObject* o);
    static void subtreeChanged(GameObject* root);  // every tag in the tree
    const std::vector<GameObject*>& activeWithTag(std::string_view tag) const;

    void onBehaviourAdded(Behaviour* b);
    // Something may now start that could not before (see runStarts).
    void activationChanged() { ++activationEpoch_; }
    // A waiting behaviour may now start: the next start pass looks at it.
    void wakeWaiting(Behaviour* b);
    void runPass(std::vector<Behaviour*>& list, unsigned char quietBit, void (Behaviour::*step)());

    Engine* engine_;
    Scheduler scheduler_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<NavWorld> nav_;

    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; null where removed
    size_t liveCount_ = 0;
    uint64_t nextSerial_ = 1;
    // Node-based, so that objects can keep a pointer to their tag's index.
    struct TagHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    TagIndex& indexOf(std::string_view tag) const;
    mutable std::unordered_map<std::string, TagIndex, TagHash, std::equal_to<>> byTag_;
    std::vector<Behaviour*> behaviours_;      // attach order; null where removed
    std::unordered_map<std::string, std::vector<Behaviour*>> byType_;
    // Those whose per-frame, late and GUI steps may do something.
    std::vector<Behaviour*> updaters_, lateUpdaters_, guiUpdaters_;
    struct StartEntry {
        Behaviour* behaviour;
        uint64_t seq;  // rises along the queue
        bool waiting;  // could not start when last looked at
    };
    void queueStart(Behaviour* b);
    void joinStepLists(std::vector<Behaviour*> started);
    uint64_t attachSeq_ = 0;
    std::vector<StartEntry> pendingStart_;
    uint64_t startSeq_ = 0;
    std::vector<uint64_t> woken_;  // seqs of waiting ones whose switch, activity or wake-up changed
    std::vector<std::pair<std::string, std::function<void()>>> prepasses_;
    uint64_t activationEpoch_ = 1, startsCheckedAt_ = 0;
    std::vector<GameObject*> removals_;
    std::vector<GameObject*> kept_;
    std::map<std::string, int> spawned_, removed_;
    mutable std::set<std::string, std::less<>> namesChecked_;  // names find() has looked for
    bool inPass_ = false;
};

}  // namespace bf
