#pragma once
// The pointer images, drawn in code: "cursor" (an arrow), "cursor_select"
// (a crosshair in a selection box), "cursor_target" (a round target).
// Other names that contain "select", "cross" or "target" take those; names
// with "arrow", "cursor" or "pointer" take the arrow.
#include <cstdint>
#include <string_view>
#include <vector>

namespace bf {

struct CursorImage {
    int size = 0;                 // square, pixels
    std::vector<uint32_t> rgba;   // row by row from the top, R G B A bytes in memory order
};

// False when the name is none of the game's cursors (the system pointer is shown).
bool cursorImage(std::string_view name, CursorImage& out);

}  // namespace bf
