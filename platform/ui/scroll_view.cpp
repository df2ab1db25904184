/*
 * Turns a 0..1 position into the content's offset and pointer motion into a new position. The
 * position lives in the linked bar's value when there is one, else in ownPosition_. layout runs
 * after each setPosition and again in lateUpdate, which picks up a bar that was moved directly.
 */
#include "platform/ui/scroll_view.h"

#include "platform/engine/game_object.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/ui_rect.h"

namespace bf {

void ScrollView::fields(Fields& f) {
    f.field("content", content);
    f.field("horizontalScrollbar", horizontalScrollbar);
    f.records("onDrag", onDrag);
}

void ScrollView::checkData(std::vector<std::string>& problems) const {
    checkBindings("onDrag", onDrag, problems);
}

Scrollbar* ScrollView::scrollbar() const {
    GameObject* o = horizontalScrollbar.get();
    return o ? o->get<Scrollbar>() : nullptr;
}

UiRect* ScrollView::contentRect() const {
    GameObject* o = content.get();
    return o ? o->get<UiRect>() : nullptr;
}

float ScrollView::position() const {
    if (Scrollbar* s = scrollbar()) return s->value;
    return ownPosition_;
}

void ScrollView::setPosition(float v) {
    if (Scrollbar* s = scrollbar()) s->setValue(v);
    else ownPosition_ = clampf(v, 0, 1);
    layout();
}

void ScrollView::dragBy(float dx) {
    UiRect* view = gameObject().get<UiRect>();
    UiRect* c = contentRect();
    if (!view || !c) return;
    // A 400 pixel view on 1000 pixel content hides 600, so dragging 60 right lowers the position
    // by 0.1.
    float hidden = c->screenRect().w - view->screenRect().w;
    if (hidden <= 0) return;
    // Content follows the finger: dragging right shows what lies left.
    setPosition(position() - dx / hidden);
}

void ScrollView::lateUpdate() { layout(); }

void ScrollView::layout() {
    UiRect* view = gameObject().get<UiRect>();
    UiRect* c = contentRect();
    if (!view || !c) return;
    Rect vr = view->screenRect();
    Rect cr = c->screenRect();
    if (Scrollbar* s = scrollbar()) s->setSize(cr.w > 0 ? vr.w / cr.w : 1);
    float hidden = cr.w - vr.w;
    // Content no wider than the view stays at its left edge.
    float wantedLeft = vr.x - (hidden > 0 ? hidden * position() : 0);
    float perUnit = c->screenUnitsPerCanvasUnit().x;
    // Adds only the remaining error, turned from pixels into canvas units, so it works for any
    // anchors and pivot.
    if (perUnit > 0) c->anchoredPosition.x += (wantedLeft - cr.x) / perUnit;
}

}  // namespace bf
