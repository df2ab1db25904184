#pragma once
// Editor fields and bound operations. Each behaviour declares its fields once,
// in fields(); the scene loader, template copies and the report all walk
// that one declaration. Operations that buttons (or scripts) may call are
// declared in operations().
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object_ref.h"

namespace bf {

class Template;
class Behaviour;

// A reference to an object template by name, resolved at load time.
struct TemplateRef {
    std::string name;
    const Template* tmpl = nullptr;
    explicit operator bool() const { return tmpl != nullptr; }
};

// A named image; the renderer draws it, headless runs only keep the name.
struct SpriteRef {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const SpriteRef&) const = default;
};

// A named, procedurally synthesised sound clip.
struct SoundRef {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const SoundRef&) const = default;
};

// The look of an immediate-mode GUI box.
struct GuiStyle {
    Color background{0, 0, 0, 0.5f};
    Color border{1, 1, 1, 1};
    Color text{1, 1, 1, 1};
    float borderWidth = 1;
    int fontSize = 14;
    bool operator==(const GuiStyle&) const = default;
};

// A reference to another behaviour by type, on the object named in data:
// {"object": "Manager", "component": "CharacterManager"}.
struct BehaviourRef {
    ObjectRef object;
    std::string component;
};

class Fields {
public:
    virtual ~Fields() = default;
    virtual void field(const char* name, bool& v) = 0;
    virtual void field(const char* name, int& v) = 0;
    virtual void field(const char* name, float& v) = 0;
    virtual void field(const char* name, std::string& v) = 0;
    virtual void field(const char* name, Vec2& v) = 0;
    virtual void field(const char* name, Vec3& v) = 0;
    virtual void field(const char* name, Color& v) = 0;
    virtual void field(const char* name, ObjectRef& v) = 0;
    virtual void field(const char* name, TemplateRef& v) = 0;
    virtual void field(const char* name, SpriteRef& v) = 0;
    virtual void field(const char* name, SoundRef& v) = 0;
    virtual void field(const char* name, GuiStyle& v) = 0;
    virtual void field(const char* name, std::vector<ObjectRef>& v) = 0;
    virtual void field(const char* name, std::vector<TemplateRef>& v) = 0;
    virtual void field(const char* name, std::vector<float>& v) = 0;
    virtual void field(const char* name, std::vector<std::string>& v) = 0;

    // A list of plain records, each with a fields(Fields&) member.
    template <class R>
    void records(const char* name, std::vector<R>& list) {
        size_t n = list.size();
        if (!beginRecords(name, n)) return;
        list.resize(n);
        for (size_t i = 0; i < n; ++i) {
            enterRecord(i);
            list[i].fields(*this);
            leaveRecord();
        }
        endRecords();
    }

protected:
    // Return false to skip the list; n is in/out (visitors that fill set it).
    virtual bool beginRecords(const char* name, size_t& n) = 0;
    virtual void enterRecord(size_t i) = 0;
    virtual void leaveRecord() = 0;
    virtual void endRecords() = 0;
};

// The argument of a bound operation: none, int, string or bool.
struct OpArg {
    enum class Kind { None, Int, String, Bool } kind = Kind::None;
    int i = 0;
    bool b = false;
    std::string s;
    static OpArg none() { return {}; }
    static OpArg ofInt(int v) { OpArg a; a.kind = Kind::Int; a.i = v; return a; }
    static OpArg ofBool(bool v) { OpArg a; a.kind = Kind::Bool; a.b = v; return a; }
    static OpArg ofString(std::string v) { OpArg a; a.kind = Kind::String; a.s = std::move(v); return a; }
};

class Operations {
public:
    virtual ~Operations() = default;
    virtual void op(const char* name, std::function<void()> f) = 0;
    virtual void opInt(const char* name, std::function<void(int)> f) = 0;
    virtual void opBool(const char* name, std::function<void(bool)> f) = 0;
    virtual void opString(const char* name, std::function<void(const std::string&)> f) = 0;
};

}  // namespace bf
