/*
 * Turns pointer input into hover, press, drag and click calls on the widgets. drawOrder() flattens
 * the active canvases into a list in painting order, and hitIn() reads it backwards so that the
 * topmost element wins. process() first lets an overlay or an open dropdown take the pointer, then
 * handles hover, press, drag and release in that order. What must last from one call to the next
 * is kept in object references, which are tested before use because a binding may have removed the
 * object.
 */
#include "platform/ui/event_system.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

namespace bf {

namespace {

// Tells the pointer handlers on a button's object (hover pop-ups).
void tellHandlers(Button* b, void (PointerHandler::*event)()) {
    if (!b) return;
    // A handler may add or remove behaviours: collect first.
    std::vector<PointerHandler*> handlers;
    for (const auto& c : b->gameObject().behaviours())
        if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && c->activeAndEnabled()) handlers.push_back(h);
    for (PointerHandler* h : handlers) (h->*event)();
}

// Pointer travel (pixels) before a press inside a scroll view becomes a drag.
constexpr float kDragThreshold = 10;

// Rectangles are worked out top-down in one walk, each element from its
// parent's, the way UiRect::screenRect() does for one element alone.
void collect(GameObject* o, Rect parentRect, float k, Vec2 inherited, const Rect& screen,
             std::vector<UiElement>& out) {
    // An inactive object takes its whole subtree with it, as the walk does not reach its children.
    if (!o->activeSelf()) return;
    UiRect* ui = o->get<UiRect>();
    Canvas* cv = o->get<Canvas>();
    if (cv) k = cv->scaleFactor();
    Rect childParent = cv ? screen : parentRect;
    Vec2 childInherited{1, 1};  // a non-UI object in between stops the scale
    if (ui) {
        // The factor holds the scales of the UI parents but not the element's own, which only its
        // children receive: under parents scaled 2 and 0.5 the factor is k * 1. A canvas fills the
        // screen even when nested.
        Rect r = cv ? screen : ui->rectIn(parentRect, {k * inherited.x, k * inherited.y});
        out.push_back({o, ui, r, cv != nullptr});
        childParent = r;
        childInherited = {inherited.x * o->localScale().x, inherited.y * o->localScale().y};
    }
    for (GameObject* c : o->children()) collect(c, childParent, k, childInherited, screen, out);
}

// The nearest switched-on widget of type T on the element or its UI parents.
template <class T>
T* widgetOf(GameObject* o) {
    for (; o; o = o->parent()) {
        // The object is tested before the break below, so a widget on the first non-UI parent is
        // still found, but nothing higher. A switched-off widget is passed over in favour of one
        // further up.
        if (T* w = o->get<T>(); w && w->enabled()) return w;
        if (!o->get<UiRect>()) break;
    }
    return nullptr;
}

// An element drawn only by graphics that are all switched off is not there
// for the pointer; one with no graphic at all (a bare panel) is.
bool graphicTakesPointer(const GameObject& o) {
    bool any = false;
    for (const auto& b : o.behaviours()) {
        if (!dynamic_cast<const Image*>(b.get()) && !dynamic_cast<const Text*>(b.get())) continue;
        if (b->enabled()) return true;
        any = true;
    }
    return !any;
}

void fire(const std::vector<Binding>& list) {
    for (const Binding& b : list) b.invoke();
}

GameObject* hitIn(const std::vector<UiElement>& order, Vec2 p) {
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const UiElement& e = *it;
        // Canvases are skipped because they span the screen and would make empty space count as
        // UI. The rectangle test comes before the group walk, so only elements under the pointer
        // pay for that.
        if (e.isCanvas || !e.ui->raycastTarget || !e.rect.contains(p) || !e.ui->enabled()) continue;
        if (!graphicTakesPointer(*e.object) || !CanvasGroup::blocksRaycastsAt(*e.object)) continue;
        return e.object;
    }
    return nullptr;
}

}  // namespace

std::vector<UiElement> EventSystem::drawOrder(Scene& scene) {
    std::vector<std::pair<Canvas*, GameObject*>> canvases;
    for (GameObject* o : scene.allObjects()) {
        Canvas* c = o->get<Canvas>();
        if (!c || !c->enabled() || !o->activeInHierarchy()) continue;
        bool nested = false;
        // Only outermost canvases start a walk. collect() reaches a nested one through its parent,
        // and listing it here too would put its elements in twice.
        for (GameObject* a = o->parent(); a && !nested; a = a->parent()) nested = a->get<Canvas>() != nullptr;
        if (!nested) canvases.push_back({c, o});
    }
    // Stable, so canvases with equal sortOrder keep their scene order, and the later one is on
    // top.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](auto& a, auto& b) { return a.first->sortOrder < b.first->sortOrder; });
    Engine& e = scene.engine();
    const Rect screen{0, 0, static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight())};
    std::vector<UiElement> order;
    for (auto& [c, o] : canvases) collect(o, screen, c->scaleFactor(), {1, 1}, screen, order);
    return order;
}

GameObject* EventSystem::hit(Scene& scene, float x, float y) { return hitIn(drawOrder(scene), {x, y}); }

void EventSystem::reset() {
    // The overlay hook outlives a reset: it is moved out before the assignment wipes all members,
    // then put back.
    auto overlay = std::move(overlay_);
    *this = EventSystem{};
    overlay_ = std::move(overlay);
}

void EventSystem::leaveHover() {
    if (GameObject* o = hoveredButton_.get())
        if (Button* b = o->get<Button>()) {
            fire(b->onLeave);
            tellHandlers(b, &PointerHandler::onPointerExit);
        }
    hoveredButton_ = {};
    hovered_ = {};
}

void EventSystem::process(Scene& scene, const Input& input) {
    const Vec2 p = input.pointer();
    const bool down = input.buttonPressed(PointerButton::Primary);
    const bool up = input.buttonReleased(PointerButton::Primary);
    const bool held = input.button(PointerButton::Primary);
    const std::vector<UiElement> order = drawOrder(scene);

    // Over the UI: an overlay, an open dropdown list, or the rest of a
    // press that one of them took.
    Dropdown* open = open_.live() ? open_->get<Dropdown>() : nullptr;
    // A list that was hidden or switched off since the last call no longer takes the pointer.
    if (open && (!open->expanded || !open->activeAndEnabled())) open = nullptr;
    if (!open) open_ = {};
    const bool covered = overlay_ && overlay_(p);
    // Choosing an option closes the list on the press itself; swallowing_ keeps the widgets
    // underneath from being hovered while that press is still held.
    blocked_ = covered || open || swallowing_;
    if (blocked_) {
        leaveHover();
        // A press under way is given up, so neither onRelease nor a click follows when the pointer
        // comes up.
        pressed_ = pressedDropdown_ = dragged_ = {};
        drag_ = Drag::None;
        if (down) {
            swallowing_ = true;
            if (open && !covered) {
                int i = open->optionAt(p);
                // Closed before the value changes, so listeners called by setValue() find the list
                // already shut.
                open->hide();
                if (i >= 0) open->setValue(i);
            }
        }
        // Comes after the press branch, so a press and release within one call do not leave the
        // flag set. Testing held also clears it if the release was not seen.
        if (up || !held) swallowing_ = false;
        lastPos_ = p;
        return;
    }

    GameObject* over = hitIn(order, p);
    hovered_ = ObjectRef(over);
    Button* overButton = widgetOf<Button>(over);
    Button* before = hoveredButton_.live() ? hoveredButton_->get<Button>() : nullptr;
    // Leave fires before enter, and both fire even on a button that is not interactable, unlike
    // press, release and click.
    if (before != overButton) {
        if (before) {
            fire(before->onLeave);
            tellHandlers(before, &PointerHandler::onPointerExit);
        }
        if (overButton) {
            fire(overButton->onEnter);
            tellHandlers(overButton, &PointerHandler::onPointerEnter);
        }
        hoveredButton_ = overButton ? ObjectRef(&overButton->gameObject()) : ObjectRef();
    }

    if (down) {
        pressed_ = overButton ? ObjectRef(&overButton->gameObject()) : ObjectRef(over);
        // A press on empty space keeps the earlier selection.
        if (over) selected_ = pressed_;
        if (overButton && overButton->isInteractable()) fire(overButton->onPress);
        tellHandlers(overButton, &PointerHandler::onPointerDown);
        Dropdown* dd = widgetOf<Dropdown>(over);
        pressedDropdown_ = dd ? ObjectRef(&dd->gameObject()) : ObjectRef();
        pressPos_ = p;
        dragging_ = false;
        drag_ = Drag::None;
        dragged_ = {};
        // One press drags one widget, and a slider or scrollbar goes before the scroll view around
        // it. If it is not interactable, the drag falls through to the view.
        if (Slider* s = widgetOf<Slider>(over); s && s->isInteractable()) {
            drag_ = Drag::Slider;
            dragged_ = &s->gameObject();
        } else if (Scrollbar* sb = widgetOf<Scrollbar>(over); sb && sb->isInteractable()) {
            drag_ = Drag::Scrollbar;
            dragged_ = &sb->gameObject();
        } else if (ScrollView* sv = widgetOf<ScrollView>(over)) {
            drag_ = Drag::View;
            dragged_ = &sv->gameObject();
        }
    }

    // Including down makes a slider or scrollbar follow the pointer in the same call as the press.
    if ((held || down) && dragged_.live()) {
        GameObject* d = dragged_.get();
        if (drag_ == Drag::Slider) {
            if (Slider* s = d->get<Slider>()) s->dragTo(p);
        } else if (drag_ == Drag::Scrollbar) {
            if (Scrollbar* s = d->get<Scrollbar>()) s->dragTo(p);
        } else if (ScrollView* sv = d->get<ScrollView>()) {
            float moved = 0;
            // Straight-line distance: 6 across and 8 down is exactly 10 and starts the drag. That
            // first step passes on all 6 pixels travelled since the press and later ones only the
            // travel since the last call, so the steps add up to the whole horizontal movement.
            if (!dragging_ && std::hypot(p.x - pressPos_.x, p.y - pressPos_.y) >= kDragThreshold) {
                // A drag is no click: the button under it lets go.
                dragging_ = true;
                pressed_ = pressedDropdown_ = {};
                moved = p.x - pressPos_.x;
            } else if (dragging_) {
                moved = p.x - lastPos_.x;
            }
            // Vertical movement alone still fires onDrag, though dragBy() is then given 0.
            if (dragging_ && (moved != 0 || p.y != lastPos_.y)) {
                sv->dragBy(moved);
                fire(sv->onDrag);
            }
        }
    }
    lastPos_ = p;

    if (up) {
        GameObject* wasDown = pressed_.get();
        // Cleared before the bindings run, so code they call no longer finds this press in
        // progress.
        pressed_ = {};
        if (wasDown) {
            Button* b = wasDown->get<Button>();
            // onRelease goes to the button where the press began, wherever the pointer is now; the
            // click also needs the pointer to be over it still. click() tests interactable again,
            // so an onRelease binding that switches the button off prevents the click.
            if (b && b->isInteractable()) fire(b->onRelease);
            if (b && b == overButton) b->click();
        }
        // The list opens on release, and only over the dropdown that was pressed, so the opening
        // press is not also taken as a choice.
        if (GameObject* o = pressedDropdown_.get())
            if (Dropdown* dd = o->get<Dropdown>(); dd && dd == widgetOf<Dropdown>(over)) dd->show();
        pressedDropdown_ = dragged_ = {};
        drag_ = Drag::None;
        dragging_ = false;
    }
}

}  // namespace bf
