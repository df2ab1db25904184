// The synthesised sounds: audible, never clipping, of sensible length,
// free of clicks at the end, and the jingles going the right way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/audio/synth.h"

namespace bf {
namespace {

constexpr int kRate = 44100;

double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

// Sign changes per second: rises with the pitch of a tone.
double crossingsPerSecond(const std::vector<int16_t>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n * static_cast<double>(kRate) / static_cast<double>(to - from);
}

TEST(Synth, EveryClipIsAudibleUnclippedAndEndsQuietly) {
    ASSERT_EQ(synthClipNames().size(), 11u);
    for (const std::string& name : synthClipNames()) {
        bool known = false;
        std::vector<int16_t> s = synthesizeClip(name, kRate, &known);
        EXPECT_TRUE(known) << name;
        const double seconds = static_cast<double>(s.size()) / kRate;
        EXPECT_GT(seconds, 0.03) << name;
        // Effects are short; the menu music is a loop of some bars.
        EXPECT_LT(seconds, name == "menu music" ? 20.0 : 2.0) << name;
        int peak = 0;
        for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
        // Headroom for a few voices at once.
        EXPECT_LT(peak, 32767 * 6 / 10) << name;
        EXPECT_GT(rms(s, 0, s.size()), 800) << name << " is near silent";
        EXPECT_LT(std::abs(s.back()), 200) << name << " ends with a click";
    }
}

TEST(Synth, TheVictoryJingleRisesAndTheDefeatJingleFalls) {
    auto firstAndLastNote = [](const std::string& name) {
        std::vector<int16_t> s = synthesizeClip(name, kRate);
        size_t n = s.size();
        return std::pair{crossingsPerSecond(s, 0, n / 8), crossingsPerSecond(s, n * 5 / 8, n * 7 / 8)};
    };
    auto [vFirst, vLast] = firstAndLastNote("victory");
    EXPECT_GT(vLast, vFirst * 1.5);
    auto [dFirst, dLast] = firstAndLastNote("defeat");
    EXPECT_LT(dLast, dFirst * 0.85);
}

TEST(Synth, ClipsAreTheirOwnSounds) {
    const auto& names = synthClipNames();
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j)
            EXPECT_NE(synthesizeClip(names[i], kRate), synthesizeClip(names[j], kRate)) << names[i] << " " << names[j];
}

TEST(Synth, AnUnknownNameGetsAShortBlipAndTheRateSetsTheLength) {
    bool known = true;
    std::vector<int16_t> blip = synthesizeClip("fanfare", kRate, &known);
    EXPECT_FALSE(known);
    EXPECT_LT(blip.size(), static_cast<size_t>(kRate / 5));
    EXPECT_GT(rms(blip, 0, blip.size()), 800);
    const size_t full = synthesizeClip("gold", kRate).size(), half = synthesizeClip("gold", kRate / 2).size();
    EXPECT_NEAR(static_cast<double>(half), full / 2.0, 2);
}

}  // namespace
}  // namespace bf
