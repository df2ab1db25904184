#pragma once
// The scene: owns every scene object, finds them by name and by tag, makes
// copies of templates and runs the steps of the frame (see behaviour.h).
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

    // Frame steps, called by the engine in this order.
    void runStarts();
    void runUpdates();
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
    // Anything that can change what a tag search returns (tags, activity,
    // parents, creation, removal) bumps this; searches are cached per tag.
    void tagsChanged() { ++tagEpoch_; }
    const std::vector<GameObject*>& activeWithTag(std::string_view tag) const;
    void positionsChanged() { ++moveEpoch_; }

    void onBehaviourAdded(Behaviour* b);

    Engine* engine_;
    Scheduler scheduler_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<NavWorld> nav_;

    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; null where removed
    size_t liveCount_ = 0;
    uint64_t nextSerial_ = 1;
    std::unordered_map<std::string, std::vector<GameObject*>> byTag_;
    struct TagView {
        uint64_t epoch = ~0ull;
        std::vector<GameObject*> active;
    };
    mutable std::unordered_map<std::string, TagView> tagViews_;
    uint64_t tagEpoch_ = 0;
    struct GridView {
        uint64_t tagEpoch = ~0ull, moveEpoch = ~0ull;
        std::unique_ptr<TagGrid> grid;
    };
    mutable std::unordered_map<std::string, GridView> grids_;
    uint64_t moveEpoch_ = 0;
    std::vector<Behaviour*> behaviours_;      // attach order; null where removed
    std::vector<Behaviour*> pendingStart_;
    std::vector<GameObject*> removals_;
    std::vector<GameObject*> kept_;
    std::map<std::string, int> spawned_, removed_;
    mutable std::set<std::string, std::less<>> namesChecked_;  // names find() has looked for
    bool inPass_ = false;
};

}  // namespace bf
