/*
 * Turns the troop list into buttons and keeps their look current. buildTroopButtons stores each
 * button in its troop entry, and the highlight and grey-out functions later find the buttons
 * through that reference, skipping entries that have none. A click runs the other way: the
 * button's name is parsed to an index and handed to the command's selectUnit.
 */
#include "battle/troop.h"

#include <charconv>
#include <system_error>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/outline.h"
#include "platform/ui/text.h"

namespace bf {

namespace {

constexpr Color kAffordable{1, 1, 1, 1};
constexpr Color kUnaffordable{0.7f, 0.7f, 0.7f, 1};

}  // namespace

// to_chars without a precision gives the shortest form that round-trips, whatever the locale;
// to_string serves only if the buffer were too small.
std::string shortestDecimal(float v) {
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::to_string(v);
}

void Troop::fields(Fields& f) {
    f.field("deployableTroops", deployableTroops);
    f.field("troopCosts", troopCosts);
    f.field("buttonImage", buttonImage);
}

void buildTroopButtons(Scene& scene, std::vector<Troop>& troops, GameObject& list, const TroopButtons& how,
                       std::vector<Quat>& rotations) {
    // Filled with identity before any early return, so each troop has an entry even where no
    // template could be read.
    rotations.assign(troops.size(), Quat::identity());
    const ObjectRef commandObject = how.command ? how.command->gameObject().ref() : ObjectRef{};
    const std::string commandType = how.command ? how.command->typeName() : "";
    for (size_t i = 0; i < troops.size(); ++i) {
        Troop& troop = troops[i];
        GameObject* b = scene.spawnLocal(how.button, &list);
        // Ends the whole build, not just this entry: this troop and the later ones get no new
        // button.
        if (!b) return how.missing("the troop button template 'button' is not set");
        auto* outline = b->getInChildren<Outline>(true);
        auto* image = b->getInChildren<Image>(true);
        auto* clickable = b->getInChildren<Button>(true);
        auto* text = b->getInChildren<Text>(true);
        if (!outline || !image || !clickable || !text)
            return how.missing("the troop button template lacks an Outline, an Image, a Button or a Text");
        outline->effectColor = how.highlight;
        outline->setEnabled(i == 0 && how.outlineFirst);
        image->sprite = troop.buttonImage;
        // The name says which troop type the button chooses.
        b->setName(std::to_string(i));
        // The listener outlives this call, so it captures references and a copied type name, and
        // resolves them at each click.
        const ObjectRef pressedRef = b->ref();
        clickable->addListener([pressedRef, commandObject, commandType] {
            GameObject* pressed = pressedRef.get();
            if (!pressed) return;
            const std::string& name = pressed->name();
            int unit = 0;
            auto r = std::from_chars(name.data(), name.data() + name.size(), unit);
            // The whole name must be a number: "12" selects 12, while "12a" stops at the letter
            // and an empty name fails to parse, so both are refused.
            if (r.ec != std::errc{} || r.ptr != name.data() + name.size()) {
                log::error("troop button '{}' is not named by a troop number", name);
                return;
            }
            GameObject* owner = commandObject.get();
            if (Behaviour* command = owner ? owner->get(commandType) : nullptr)
                command->call("selectUnit", OpArg::ofInt(unit));
        });

        // The stats come from a copy of the template that never wakes or
        // shows: it is read and removed at the end of the frame, and not
        // counted as a removed copy of the template.
        std::string damage = "?", lives = "?";
        if (const Template* t = troop.deployableTroops.tmpl) {
            if (GameObject* proto = instantiateTemplate(scene, *t, nullptr)) {
                proto->setActive(false);
                proto->setSourceTemplate(nullptr);
                // Taken before the stats, so the rotation is kept even when the copy has no unit
                // behaviour.
                rotations[i] = proto->localRotation();
                float d = 0, l = 0;
                if (how.stats(*proto, d, l)) {
                    damage = shortestDecimal(d);
                    lives = shortestDecimal(l);
                } else {
                    how.missing("troop template '" + t->name() + "' has no " + how.unitBehaviour);
                }
                scene.remove(proto);
            }
        } else {
            how.missing("troop " + std::to_string(i) + " has no template 'deployableTroops'");
        }
        text->text = "Price: " + std::to_string(troop.troopCosts) + "\n Damage: " + damage + "\n Lives: " + lives;
        troop.button = clickable;
    }
}

bool highlightPressedTroopButton(std::vector<Troop>& troops, GameObject* pressed) {
    // All stored buttons are cleared first and the pressed one lit last, since it is normally
    // among them; a null press leaves them all without an outline.
    for (Troop& t : troops)
        if (Button* b = t.button.get())
            if (auto* o = b->gameObject().getInChildren<Outline>(true)) o->setEnabled(false);
    Outline* outline = pressed ? pressed->getInChildren<Outline>(true) : nullptr;
    if (outline) outline->setEnabled(true);
    return outline != nullptr;
}

void greyOutUnaffordable(std::vector<Troop>& troops, double gold) {
    for (Troop& t : troops) {
        Button* b = t.button.get();
        Image* image = b ? b->gameObject().getInChildren<Image>(true) : nullptr;
        // A price equal to the gold is still affordable: with 100 gold, 100 stays white and 101
        // turns grey. Only the colour changes here, not whether the button takes clicks.
        if (image) image->color = t.troopCosts > gold ? kUnaffordable : kAffordable;
    }
}

}  // namespace bf
