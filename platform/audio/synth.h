#pragma once
// The game's sounds, synthesised at start (no sound files): mono 16-bit
// PCM at a given sample rate. Clips: "strike" (sword hit), "arrow" (bow
// twang and whoosh), "shot" (gun), "place" (troop placed), "explosion",
// "victory" (rising jingle), "defeat" (falling jingle), "click" (UI),
// "spawn" (magic), "gold" (coin).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

// The names above, in that order.
const std::vector<std::string>& synthClipNames();

// The clip's samples; an unknown name gets a short generic blip and
// `known` (when given) is set false.
std::vector<int16_t> synthesizeClip(std::string_view name, int sampleRate, bool* known = nullptr);

}  // namespace bf
