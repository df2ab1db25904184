#pragma once
// The immediate-mode GUI: boxes drawn during the GUI pass, in GUI
// coordinates (origin at the top left, pixels). Each frame's boxes are kept
// until the next GUI pass, so the renderer draws them and tests read them.
#include <string>
#include <vector>

#include "platform/engine/fields.h"
#include "platform/engine/math.h"

namespace bf {

struct GuiBox {
    Rect rect;
    std::string text;
    GuiStyle style;
};

class Gui {
public:
    void box(Rect r, const std::string& text, const GuiStyle& style) { boxes_.push_back({r, text, style}); }
    const std::vector<GuiBox>& boxes() const { return boxes_; }
    void beginPass() { boxes_.clear(); }

private:
    std::vector<GuiBox> boxes_;
};

}  // namespace bf
