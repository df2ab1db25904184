#pragma once
// What a behaviour on a button's object implements to hear the pointer come
// over the button, leave it and press it (a hover pop-up, say). The event
// system tells every such behaviour of the button's object.
namespace bf {

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerEnter() {}
    virtual void onPointerExit() {}
    virtual void onPointerDown() {}
};

}  // namespace bf
