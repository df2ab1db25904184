/*
 * Turns bindings read from scene data into operation calls on a behaviour. The component and the
 * operation are looked up by name on each call, so a target that has gone or lost its behaviour is
 * noticed at the moment of use. check() makes the same lookups without calling anything and
 * gathers messages, while the invoke functions log a failed lookup once and return.
 */
#include "platform/ui/binding.h"

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace bf {

void Binding::fields(Fields& f) {
    f.field("target", target);
    f.field("component", component);
    f.field("op", op);
    f.field("argType", argType);
    f.field("int", intArg);
    f.field("string", stringArg);
    f.field("bool", boolArg);
}

OpArg Binding::arg() const {
    if (argType == "int") return OpArg::ofInt(intArg);
    if (argType == "string") return OpArg::ofString(stringArg);
    if (argType == "bool") return OpArg::ofBool(boolArg);
    return OpArg::none();
}

void Binding::check(const std::string& field, std::vector<std::string>& problems) const {
    auto problem = [&](const std::string& what) { problems.push_back("field '" + field + "': " + what); };
    if (argType != "none" && argType != "int" && argType != "string" && argType != "bool" && argType != "value")
        problem("unknown argType '" + argType + "' (none, int, string, bool or value)");
    GameObject* t = target.get();
    if (!t) return;
    Behaviour* b = t->get(component);
    if (!b) problem("'" + t->name() + "' has no " + (component.empty() ? std::string("component") : component));
    else if (!b->declares(op)) problem(component + " has no operation '" + op + "'");
}

void checkBindings(const char* field, const std::vector<Binding>& list, std::vector<std::string>& problems) {
    for (size_t i = 0; i < list.size(); ++i) list[i].check(std::string(field) + "[" + std::to_string(i) + "]", problems);
}

void Binding::invoke() const { invokeWith(arg()); }

void Binding::invokeWith(const OpArg& value) const {
    // Only argType "value" takes the caller's value; a binding with "int" and 2 passes 2 whatever
    // the widget shows. Through invoke() the "value" kind ends up with no argument, because arg()
    // has no case for it.
    const OpArg a = argType == "value" ? value : arg();
    GameObject* t = target.get();
    if (!t) {
        // The key has no object name, since the object can no longer be asked for it; lost targets
        // with the same component and op share one line.
        log::once("bind-target:" + component + op, "binding {}.{}: its target object is gone", component, op);
        return;
    }
    Behaviour* b = t->get(component);
    if (!b) {
        log::once("bind-comp:" + t->name() + component + op, "binding {}.{}: '{}' has no {}", component, op, t->name(), component);
        return;
    }
    if (!b->call(op, a))
        log::once("bind-op:" + t->name() + component + op, "binding {}.{}: no such operation on '{}'", component, op, t->name());
}

}  // namespace bf
