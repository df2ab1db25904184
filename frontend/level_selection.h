#pragma once
// The level selection: twenty level buttons, unlocked as far as the stored
// "LevelOpen" says, each loading its level's scene; a back button (and on
// Android the back key) returns to the main menu; any click on a collider
// clicks.
#include <vector>

#include "platform/android/android_bridge.h"
#include "platform/engine/behaviour.h"
#include "platform/physics/physics_world.h"

namespace bf {

class LevelSelection1 : public Behaviour {
    BF_BEHAVIOUR(LevelSelection1)
public:
    void fields(Fields& f) override;
    void operations(Operations& o) override;
    void awake() override;
    void start() override;
    void update() override;

    // Shows the loading indicator, hides the button's image and loads level
    // n + 1 (scene n + 3).
    void button(int n);
    void backbuttton();

    std::vector<ObjectRef> levels;  // level 1 first; each with its lock icon as first child
    ObjectRef loading;
    SoundRef bsound;
    int levelOpen = 0;
    ObjectRef lockicon;
    bool check = false;
    RaycastHit hit;
    AndroidHandle exitClass;
    AndroidHandle exitClassObject;

    static constexpr int kLevels = 20;
    static constexpr int kFirstLevelScene = 3;
};

}  // namespace bf
