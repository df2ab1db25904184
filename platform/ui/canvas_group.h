#pragma once
// Group opacity: one alpha, interactable and blocksRaycasts switch for a
// whole UI subtree. Alphas multiply down the hierarchy; a group that is not
// interactable disables every button, slider and dropdown below it, and one
// that does not block raycasts lets the pointer through its whole subtree.
#include "platform/engine/behaviour.h"

namespace bf {

class CanvasGroup : public Behaviour {
    BF_BEHAVIOUR(CanvasGroup)
public:
    void fields(Fields& f) override;
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;  // groups above this one stop counting

    // What the switched-on groups on the object and its ancestors add up to.
    static float effectiveAlpha(const GameObject& o);
    static bool interactableAt(const GameObject& o);
    static bool blocksRaycastsAt(const GameObject& o);
};

}  // namespace bf
