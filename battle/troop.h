#pragma once
// One troop type the player can buy: its template, its price and the image
// of its button. The army command builds one button per entry, in order.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/fields.h"
#include "platform/engine/math.h"
#include "platform/engine/object_ref.h"

namespace bf {

class Behaviour;
class Button;
class GameObject;
class Scene;

struct Troop {
    TemplateRef deployableTroops;  // carries a Character on itself or a child
    int troopCosts = 0;            // gold paid per placed troop
    SpriteRef buttonImage;
    ComponentRef<Button> button;   // made at start, not data

    void fields(Fields& f);
};

// How an army command's troop buttons look and what they do.
struct TroopButtons {
    TemplateRef button;  // image, outline, button and a text in its children
    Color highlight;
    bool outlineFirst = true;
    // Reads damage and lives from a sleeping copy of a troop template;
    // false when the copy has no unit behaviour.
    std::function<bool(GameObject& copy, float& damage, float& lives)> stats;
    const char* unitBehaviour = "Character";  // for messages
    // Its "selectUnit" takes each click; found again by its object and type
    // at the click, so a removed army command is never called.
    const Behaviour* command = nullptr;
    std::function<void(const std::string&)> missing;
};

// One button per troop under `list`, named by the troop's index (the click
// reads it back), with the troop's picture and "Price: / Damage: / Lives:"
// text; the first is outlined when asked. Fills each troop's `button` and
// `rotations` with each troop template's own rotation.
void buildTroopButtons(Scene& scene, std::vector<Troop>& troops, GameObject& list, const TroopButtons& how,
                       std::vector<Quat>& rotations);

// Outlines the pressed troop button alone; false when it has no outline.
bool highlightPressedTroopButton(std::vector<Troop>& troops, GameObject* pressed);

// The shortest decimal form that reads back as the same float: 100 as
// "100", 2.5 as "2.5".
std::string shortestDecimal(float v);

// Greys out the buttons of the troops that cost more than `gold`; the
// others are white.
void greyOutUnaffordable(std::vector<Troop>& troops, double gold);

}  // namespace bf
