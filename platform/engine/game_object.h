#pragma once
// A scene object: name, tag, active flag, place in the hierarchy, transform
// and behaviours. The scene owns it; others hold ObjectRef handles.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"
#include "platform/engine/object_ref.h"

namespace bf {

class Scene;
class Template;
struct TagIndex;

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(const std::string& t);
    bool compareTag(std::string_view t) const { return tag_ == t; }

    bool activeSelf() const { return active_; }
    // Kept up to date on every switch and reparenting: every pass asks it.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    // Marked for removal this frame; still live until the frame ends.
    bool removing() const { return removing_; }

    Scene& scene() const { return *scene_; }
    ObjectRef ref() const { return ObjectRef(this); }
    uint64_t serial() const { return serial_; }  // creation order
    // The template this object was spawned from, if it is a copy's root.
    const Template* sourceTemplate() const { return template_; }
    void setSourceTemplate(const Template* t) { template_ = t; }

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    GameObject* child(std::string_view name) const;     // direct child
    GameObject* firstChild() const { return children_.empty() ? nullptr : children_.front(); }
    GameObject* findInChildren(std::string_view name) const;  // depth first, self excluded
    void setParent(GameObject* p, bool keepWorldPose = true);
    bool isDescendantOf(const GameObject* o) const;
    // Moves it behind its siblings: drawn over them, hit before them.
    void setAsLastSibling();

    // Transform, local to the parent.
    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat r);
    void setLocalScale(Vec3 s);
    // Transform in world space.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(Vec3 p);
    void setRotation(Quat r);
    void setPose(Vec3 p, Quat r);
    // Euler angles in degrees, each in 0 to 360.
    // The cached world pose is up to date: reading it writes nothing, so
    // threads may read it side by side while nothing moves.
    bool poseClean() const { return !worldDirty_; }
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    Vec3 localEulerAngles() const { return localRot_.eulerAngles(); }
    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    void lookAt(Vec3 point, Vec3 worldUp = Vec3::up());
    // Moves along the object's own axes.
    void translate(Vec3 local);
    // Turns about the object's own up axis.
    void rotateAroundUp(float degrees);
    Vec3 transformPoint(Vec3 local) const { return position() + rotation() * scale(lossyScale(), local); }

    // Behaviours.
    template <class T, class... A>
    T* add(A&&... args) {
        auto b = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = b.get();
        attach(std::move(b));
        return raw;
    }
    Behaviour* attach(std::unique_ptr<Behaviour> b);
    const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }
    Behaviour* get(std::string_view typeName) const;
    template <class T>
    T* get() const {
        for (auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }
    // On the object or any descendant, depth first; inactive ones too when asked.
    template <class T>
    T* getInChildren(bool includeInactive = false) const {
        if (T* t = get<T>()) return t;
        for (GameObject* c : children_) {
            if (!includeInactive && !c->activeSelf()) continue;
            if (T* t = c->getInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    void getAllInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        for (auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
        for (GameObject* c : children_)
            if (includeInactive || c->activeSelf()) c->getAllInChildren<T>(out, includeInactive);
    }
    // A position, rotation, scale, velocity or strength of this object went
    // non-finite: it is removed with one warning, keeping its last good pose
    // until then, so that no search, ray or agent ever measures against it.
    void removeForNonFinite(const char* what);

    // Calls the named operation on every behaviour that declares it.
    bool sendMessage(const std::string& op, const OpArg& arg);
    bool sendMessage(const std::string& op);

private:
    friend class Scene;
    friend struct ObjectRef;
    GameObject(Scene* scene, std::string name, uint64_t serial);
    void markDirty(bool moves = true);
    void refreshActiveInHierarchy();
    void updateWorld() const;
    void activeChanged();

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool tagged_ = false;  // tag_ is not "Untagged"
    TagIndex* tagIndex_ = nullptr;
    uint64_t serial_;
    uint32_t slot_ = 0;
    bool active_ = true;
    bool activeInHierarchy_ = true;
    bool removing_ = false;
    bool awake_ = false;  // creation steps ran (awakeTree)
    bool gone_ = false;   // removal is taking effect
    const Template* template_ = nullptr;

    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;

    Vec3 localPos_;
    Quat localRot_;
    Vec3 localScale_ = Vec3::one();
    mutable bool worldDirty_ = true;
    mutable bool positionUnread_ = false;
    // Every descendant's position is unread since it last moved: moving this
    // object again has nothing to tell them.
    mutable bool childrenUnread_ = false;
    mutable Vec3 worldPos_;
    mutable Quat worldRot_;
    mutable Vec3 worldScale_ = Vec3::one();

    std::vector<std::unique_ptr<Behaviour>> behaviours_;
};

template <class T>
ComponentRef<T>::ComponentRef(T* c) : object(c ? &c->gameObject() : nullptr), component(c) {}

}  // namespace bf
