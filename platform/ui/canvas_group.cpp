/*
 * Works out what the groups on an object and its ancestors add up to. The three queries share one
 * upward walk and differ in their callback: alpha multiplies on through the groups, the two
 * switches stop at the first group that says no.
 */
#include "platform/ui/canvas_group.h"

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace bf {

void CanvasGroup::fields(Fields& f) {
    f.field("alpha", alpha);
    f.field("interactable", interactable);
    f.field("blocksRaycasts", blocksRaycasts);
    f.field("ignoreParentGroups", ignoreParentGroups);
}

namespace {

// Calls fn for each switched-on group from the object up, until fn says stop
// or a group ignores its parents.
template <class F>
void walkGroups(const GameObject& o, F fn) {
    for (const GameObject* p = &o; p; p = p->parent()) {
        for (const auto& b : p->behaviours()) {
            auto* g = dynamic_cast<const CanvasGroup*>(b.get());
            if (!g || !g->enabled()) continue;
            // The group's own value counts before its flag ends the walk: alpha 0.5 under a parent
            // of 0.4 gives 0.2, or 0.5 with ignoreParentGroups.
            if (!fn(*g) || g->ignoreParentGroups) return;
        }
    }
}

}  // namespace

float CanvasGroup::effectiveAlpha(const GameObject& o) {
    float a = 1;
    walkGroups(o, [&](const CanvasGroup& g) {
        a *= clampf(g.alpha, 0, 1);
        return true;
    });
    return a;
}

bool CanvasGroup::interactableAt(const GameObject& o) {
    bool on = true;
    walkGroups(o, [&](const CanvasGroup& g) { return on = g.interactable; });
    return on;
}

bool CanvasGroup::blocksRaycastsAt(const GameObject& o) {
    bool on = true;
    walkGroups(o, [&](const CanvasGroup& g) { return on = g.blocksRaycasts; });
    return on;
}

}  // namespace bf
