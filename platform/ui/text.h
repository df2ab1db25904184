#pragma once
// A UI text label, drawn in its object's UiRect with the UI font.
#include <string>

#include "platform/engine/behaviour.h"

namespace bf {

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

class Text : public Behaviour {
    BF_BEHAVIOUR(Text)
public:
    void fields(Fields& f) override;
    std::string text;
    int fontSize = 14;  // canvas units
    Color color{0.2f, 0.2f, 0.2f, 1};
    TextAlign align = TextAlign::Left;
    TextVAlign verticalAlign = TextVAlign::Top;
    bool bold = false;

    // Text colour with the group opacity of its ancestors folded into alpha.
    Color drawColor() const;
};

}  // namespace bf
