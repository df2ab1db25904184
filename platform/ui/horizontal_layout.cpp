/*
 * Walks the active children with a running x and overwrites their anchors, pivot and position.
 */
#include "platform/ui/horizontal_layout.h"

#include "platform/engine/game_object.h"
#include "platform/ui/ui_rect.h"

namespace bf {

void HorizontalLayout::fields(Fields& f) {
    f.field("spacing", spacing);
    f.field("padding", padding);
}

void HorizontalLayout::arrange() {
    float x = padding.x;
    for (GameObject* c : gameObject().children()) {
        if (!c->activeSelf()) continue;
        UiRect* r = c->get<UiRect>();
        if (!r) continue;
        r->anchorMin = r->anchorMax = {0, 0};
        r->pivot = {0, 0};
        r->anchoredPosition = {x, padding.y};
        // With the default spacing and padding, a first child 100 wide puts the second at 116.
        x += r->sizeDelta.x + spacing;
    }
}

}  // namespace bf
