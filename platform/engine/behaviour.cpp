/*
 * Switches a behaviour on and off, and runs its operations, sequences and timers. Lookup by name
 * goes through operations(), which declares every operation to a visitor: one visitor only looks
 * for the name, the other also runs the match. Sequences and timers go to the scene's scheduler
 * together with a reference to the owning object, so they need object_ to be set, as scene() and
 * engine() do.
 */
#include "platform/engine/behaviour.h"

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"

namespace bf {

void Behaviour::setEnabled(bool on) {
    if (on == enabled_) return;
    // The combined state is read before the flag changes, so that the callback below fires only on
    // a real flip. On an inactive object it is false before and after, and onEnableChanged() stays
    // silent.
    bool before = activeAndEnabled();
    enabled_ = on;
    if (object_) {
        object_->scene().activationChanged();
        if (on) object_->scene().wakeWaiting(this);
    }
    if (awoken_ && activeAndEnabled() != before) onEnableChanged(!before);
}

bool Behaviour::activeAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

Scene& Behaviour::scene() const { return object_->scene(); }

Engine& Behaviour::engine() const { return object_->scene().engine(); }

void Behaviour::startSequence(Sequence seq) { scene().scheduler().start(std::move(seq), ObjectRef(object_)); }

namespace {
// Finds an operation by name and calls it with a matching argument.
class OpCaller : public Operations {
public:
    OpCaller(const std::string& name, const OpArg& arg) : name_(name), arg_(arg) {}
    bool found = false;
    bool wrongArg = false;
    void op(const char* n, std::function<void()> f) override {
        // The first declaration of a name wins; a later duplicate is skipped. The argument is not
        // looked at, so an operation without a parameter runs whatever was passed.
        if (found || name_ != n) return;
        found = true;
        f();
    }
    void opInt(const char* n, std::function<void(int)> f) override {
        if (found || name_ != n) return;
        found = true;
        // A matching name with another kind of argument still counts as found, but the function is
        // not run; call() turns this into an error and returns false.
        if (arg_.kind == OpArg::Kind::Int) f(arg_.i);
        else wrongArg = true;
    }
    void opBool(const char* n, std::function<void(bool)> f) override {
        if (found || name_ != n) return;
        found = true;
        if (arg_.kind == OpArg::Kind::Bool) f(arg_.b);
        else wrongArg = true;
    }
    void opString(const char* n, std::function<void(const std::string&)> f) override {
        if (found || name_ != n) return;
        found = true;
        if (arg_.kind == OpArg::Kind::String) f(arg_.s);
        else wrongArg = true;
    }

private:
    // Both are borrowed from call(), so the visitor must not outlive that call.
    const std::string& name_;
    const OpArg& arg_;
};
}  // namespace

namespace {
class OpFinder : public Operations {
public:
    explicit OpFinder(const std::string& name) : name_(name) {}
    bool found = false;
    void op(const char* n, std::function<void()>) override { found = found || name_ == n; }
    void opInt(const char* n, std::function<void(int)>) override { found = found || name_ == n; }
    void opBool(const char* n, std::function<void(bool)>) override { found = found || name_ == n; }
    void opString(const char* n, std::function<void(const std::string&)>) override { found = found || name_ == n; }

private:
    const std::string& name_;
};
}  // namespace

bool Behaviour::declares(const std::string& op) {
    OpFinder finder(op);
    // Runs the whole declaration but invokes none of the functions, so asking has no effect on the
    // operations themselves.
    operations(finder);
    return finder.found;
}

bool Behaviour::call(const std::string& name, const OpArg& arg) {
    OpCaller caller(name, arg);
    operations(caller);
    if (caller.wrongArg)
        log::error("{}.{} on '{}': wrong kind of argument", typeName(), name, object_ ? object_->name() : "?");
    return caller.found && !caller.wrongArg;
}

bool Behaviour::startSequence(const std::string& name) {
    if (call(name)) return true;
    // The key joins type and name, so objects of one type that lack the same sequence share one
    // key.
    log::once(std::string("seq:") + typeName() + name, "{} has no timed sequence named '{}'", typeName(), name);
    return false;
}

void Behaviour::invokeRepeating(std::function<void()> fn, float delay, float interval) {
    scene().scheduler().repeat(ObjectRef(object_), delay, interval, std::move(fn));
}

}  // namespace bf
