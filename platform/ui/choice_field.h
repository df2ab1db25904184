#pragma once
// An editor field that holds one of a few named choices ("left", "radial").
// Data names the choice; an unknown name is reported and the value kept.
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace bf {

template <class E>
void choiceField(Fields& f, const Behaviour& owner, const char* name, E& value,
                 std::initializer_list<std::pair<const char*, E>> choices) {
    std::string text;
    for (const auto& [n, v] : choices)
        if (v == value) text = n;
    const std::string before = text;
    f.field(name, text);
    if (text == before) return;
    for (const auto& [n, v] : choices)
        if (text == n) {
            value = v;
            return;
        }
    std::string names;
    for (const auto& c : choices) names += (names.empty() ? "" : ", ") + std::string(c.first);
    log::error("object '{}', {}, field '{}': '{}' is not one of {}", owner.gameObject().name(), owner.typeName(), name,
               text, names);
}

}  // namespace bf
