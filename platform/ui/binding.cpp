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

void Binding::invoke() const { invokeWith(arg()); }

void Binding::invokeWith(const OpArg& value) const {
    const OpArg a = argType == "value" ? value : arg();
    GameObject* t = target.get();
    if (!t) {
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
