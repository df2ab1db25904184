#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_rect.h"

namespace bf {

namespace {

// Draw order: canvases by sort order, then depth first through the
// hierarchy; later siblings are drawn over earlier ones.
void collect(GameObject* o, std::vector<GameObject*>& out) {
    if (!o->activeSelf()) return;
    if (o->get<UiRect>()) out.push_back(o);
    for (GameObject* c : o->children()) collect(c, out);
}

Button* buttonOf(GameObject* o) {
    for (; o; o = o->parent()) {
        if (Button* b = o->get<Button>(); b && b->enabled()) return b;
        if (!o->get<UiRect>()) break;
    }
    return nullptr;
}

void fire(const std::vector<Binding>& list) {
    for (const Binding& b : list) b.invoke();
}

}  // namespace

GameObject* EventSystem::hit(Scene& scene, float x, float y) {
    std::vector<std::pair<Canvas*, GameObject*>> canvases;
    for (GameObject* o : scene.allObjects())
        if (Canvas* c = o->get<Canvas>(); c && o->activeInHierarchy() && c->enabled()) canvases.push_back({c, o});
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](auto& a, auto& b) { return a.first->sortOrder < b.first->sortOrder; });
    std::vector<GameObject*> order;
    for (auto& [c, o] : canvases) collect(o, order);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        UiRect* r = (*it)->get<UiRect>();
        if (!r->enabled() || !r->raycastTarget) continue;
        if (r->screenRect().contains({x, y})) return *it;
    }
    return nullptr;
}

void EventSystem::process(Scene& scene, const Input& input) {
    Vec2 p = input.pointer();
    GameObject* over = hit(scene, p.x, p.y);
    hovered_ = ObjectRef(over);
    Button* overButton = buttonOf(over);
    Button* before = hoveredButton_.live() ? hoveredButton_->get<Button>() : nullptr;
    if (before != overButton) {
        if (before) fire(before->onLeave);
        if (overButton) fire(overButton->onEnter);
        hoveredButton_ = overButton ? ObjectRef(&overButton->gameObject()) : ObjectRef();
    }
    if (input.buttonPressed(PointerButton::Primary)) {
        pressed_ = overButton ? ObjectRef(&overButton->gameObject()) : ObjectRef(over);
        if (over) selected_ = pressed_;
        if (overButton && overButton->interactable) fire(overButton->onPress);
    }
    if (input.buttonReleased(PointerButton::Primary)) {
        GameObject* down = pressed_.get();
        pressed_ = {};
        if (down) {
            Button* b = down->get<Button>();
            if (b && b->interactable) fire(b->onRelease);
            if (b && b == overButton) b->click();
        }
    }
}

}  // namespace bf
