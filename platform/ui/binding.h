#pragma once
// What a scene binds to a button, a slider or a dropdown: the target object,
// the behaviour on it, the operation and its argument (none, int, string or
// bool). Data: {"target": "Manager", "component": "CharacterManager",
//               "op": "selectUnit", "argType": "int", "int": 2}
// On a dropdown, argType "value" passes the dropdown's new index instead.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/fields.h"

namespace bf {

struct Binding {
    ObjectRef target;
    std::string component;
    std::string op;
    std::string argType = "none";  // "none", "int", "string", "bool", "value"
    int intArg = 0;
    std::string stringArg;
    bool boolArg = false;

    void fields(Fields& f);
    // Calls the operation; a missing target, behaviour or operation is
    // logged once and nothing else happens.
    void invoke() const;
    // The same, with argType "value" taking the widget's value.
    void invokeWith(const OpArg& value) const;
    OpArg arg() const;
    // Problems a loaded binding has (an unknown operation or argument
    // kind); a target that is not known yet is left to the scene.
    void check(const std::string& field, std::vector<std::string>& problems) const;
};

void checkBindings(const char* field, const std::vector<Binding>& list, std::vector<std::string>& problems);

// A widget's value changed: its bindings, then its code listeners (walked
// as a copy, since a listener may remove listeners).
template <class T>
void notifyChanged(const std::vector<Binding>& bindings, const std::vector<std::function<void(T)>>& listeners,
                   T value, const OpArg& arg = {}) {
    for (const Binding& b : bindings) b.invokeWith(arg);
    auto copy = listeners;
    for (auto& fn : copy) fn(value);
}

}  // namespace bf
