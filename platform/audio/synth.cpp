/*
 * Computes the game's sound effects and menu music as 16-bit samples of one channel, with no audio
 * files. synthesizeClip() passes a name to make(), which sizes a float buffer and has the helpers
 * add tones, noise, plucks and sweeps into it. The raw sum may go beyond 1, because
 * synthesizeClip() then scales it to a fixed peak, fades the end and converts it. Noise seeds are
 * constants, so a name and rate give the same samples on each call. A layer that would outrun its
 * clip is cut at the clip's end.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace bf {

namespace {

constexpr double kTau = 6.283185307179586;

struct Clip {
    std::vector<float> s;
    double rate;
    // At least one sample, so later code never meets an empty buffer.
    Clip(double seconds, int sampleRate)
        : s(static_cast<size_t>(std::max(1.0, seconds * sampleRate))), rate(sampleRate) {}
    double t(size_t i) const { return static_cast<double>(i) / rate; }
};

// Deterministic white noise: the same clip every start.
struct Noise {
    // Must not be zero: the shifts and xors would keep it zero, and next() would return -1 for
    // ever.
    uint32_t state = 0x12345678u;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// A sine tone added from `start` for `length` seconds, with a quick attack
// and an exponential decay (`decay` seconds to fall to about a third).
void tone(Clip& c, double start, double length, double freq, float amp, double decay, double harmonics = 0) {
    size_t a = static_cast<size_t>(start * c.rate), b = std::min(c.s.size(), static_cast<size_t>((start + length) * c.rate));
    for (size_t i = a; i < b; ++i) {
        double t = c.t(i) - start;
        // Three factors: a 4 ms rise, the decay, and a straight fall over the last 10 ms, so that
        // a tone starts and ends near zero without a click.
        double env = std::min(1.0, t / 0.004) * std::exp(-t / decay) * std::min(1.0, (length - t) / 0.01);
        double v = std::sin(kTau * freq * t) + harmonics * std::sin(kTau * 2 * freq * t) +
                   harmonics * 0.5 * std::sin(kTau * 3 * freq * t);
        c.s[i] += static_cast<float>(amp * env * v);
    }
}

// Noise through a one-pole low pass (cut-off in Hz), with its own envelope.
template <class Env>
void noise(Clip& c, double start, double length, double cutoff, float amp, Env env, uint32_t seed = 1) {
    Noise n{0x9E3779B9u * seed + 7};
    // The share of the gap to the new noise value closed at each sample: at 44100 Hz a 6000 Hz
    // cut-off gives about 0.57, a 150 Hz one about 0.02, which sounds duller and quieter.
    double alpha = 1 - std::exp(-kTau * cutoff / c.rate);
    double y = 0;
    size_t a = static_cast<size_t>(start * c.rate), b = std::min(c.s.size(), static_cast<size_t>((start + length) * c.rate));
    for (size_t i = a; i < b; ++i) {
        y += alpha * (n.next() - y);
        c.s[i] += static_cast<float>(amp * env(c.t(i) - start) * y);
    }
}

// A plucked string (Karplus-Strong): a bow string's twang.
void pluck(Clip& c, double freq, double length, float amp) {
    // One cycle in whole samples: 196 Hz at a rate of 44100 gives 225.
    size_t period = std::max<size_t>(2, static_cast<size_t>(c.rate / freq));
    std::vector<float> ring(period);
    Noise n{42};
    for (float& v : ring) v = n.next();
    size_t end = std::min(c.s.size(), static_cast<size_t>(length * c.rate));
    for (size_t i = 0; i < end; ++i) {
        size_t k = i % period;
        float v = ring[k];
        // Averaging neighbours on each pass dulls the noise into a tone; the two weights add up to
        // 0.994, so it also dies away.
        ring[k] = 0.497f * (v + ring[(k + 1) % period]);
        c.s[i] += amp * v;
    }
}

void sweep(Clip& c, double start, double length, double f0, double f1, float amp, double vibrato = 0) {
    size_t a = static_cast<size_t>(start * c.rate), b = std::min(c.s.size(), static_cast<size_t>((start + length) * c.rate));
    double phase = 0;
    for (size_t i = a; i < b; ++i) {
        double t = c.t(i) - start, k = t / length;
        // The glide is even in pitch, not in hertz: from 320 to 140 Hz it passes about 212 Hz at
        // half time. Both ends must be above zero. A vibrato of 0.02 sways the frequency by 2%,
        // seven times a second.
        double f = f0 * std::pow(f1 / f0, k) * (1 + vibrato * std::sin(kTau * 7 * t));
        // Summing the phase keeps the wave continuous while the frequency changes; sin(kTau * f *
        // t) would run off pitch.
        phase += kTau * f / c.rate;
        double env = std::min(1.0, t / 0.01) * std::min(1.0, (length - t) / 0.08);
        c.s[i] += static_cast<float>(amp * env * std::sin(phase));
    }
}

Clip make(std::string_view name, int rate, bool& known) {
    known = true;
    if (name == "strike") {
        Clip c(0.4, rate);
        for (auto [f, a, d] : {std::tuple{523.0, 0.5f, 0.12}, {1347.0, 0.35f, 0.08}, {2210.0, 0.25f, 0.06}, {3120.0, 0.15f, 0.04}})
            tone(c, 0, 0.4, f, a, d);
        noise(c, 0, 0.05, 6000, 0.9f, [](double t) { return std::exp(-t / 0.008); });
        return c;
    }
    if (name == "arrow") {
        Clip c(0.5, rate);
        pluck(c, 196, 0.25, 0.6f);
        // The envelope is half a sine wave: the rush is loudest 0.245 s into the clip and falls
        // back to nothing at 0.47 s.
        noise(c, 0.02, 0.45, 2500, 0.7f, [](double t) { return std::sin(kTau * 0.5 * t / 0.45) * 0.8; }, 3);
        return c;
    }
    if (name == "shot") {
        Clip c(0.6, rate);
        noise(c, 0, 0.6, 3500, 1.0f, [](double t) { return std::min(1.0, t / 0.002) * std::exp(-t / 0.07); }, 5);
        // A different seed from the layer above, so that the two noises do not move together.
        noise(c, 0, 0.6, 500, 0.8f, [](double t) { return std::exp(-t / 0.18); }, 6);
        tone(c, 0, 0.3, 70, 0.6f, 0.08);
        return c;
    }
    if (name == "place") {
        Clip c(0.2, rate);
        sweep(c, 0, 0.16, 320, 140, 0.7f);
        noise(c, 0, 0.03, 3000, 0.4f, [](double t) { return std::exp(-t / 0.006); }, 8);
        return c;
    }
    if (name == "explosion") {
        Clip c(1.5, rate);
        noise(c, 0, 1.5, 900, 1.0f, [](double t) { return std::min(1.0, t / 0.005) * std::exp(-t / 0.35); }, 9);
        // This rumble is still at about 8% of its envelope when the clip ends; the closing fade in
        // synthesizeClip() takes it to zero.
        noise(c, 0, 1.5, 180, 1.0f, [](double t) { return std::exp(-t / 0.6); }, 10);
        tone(c, 0, 1.0, 45, 0.5f, 0.3);
        return c;
    }
    if (name == "victory") {
        Clip c(1.1, rate);
        const double notes[] = {523.25, 659.25, 783.99, 1046.5};
        // Notes start 0.13 s apart but last 0.16 s, so they overlap a little; the fourth runs from
        // 0.39 to 0.99 s, inside the clip.
        for (int i = 0; i < 4; ++i) tone(c, i * 0.13, i == 3 ? 0.6 : 0.16, notes[i], 0.45f, i == 3 ? 0.35 : 0.12, 0.3);
        tone(c, 0.39, 0.6, 783.99, 0.2f, 0.35, 0.2);
        return c;
    }
    if (name == "defeat") {
        Clip c(1.45, rate);
        const double notes[] = {392.0, 349.23, 311.13, 261.63};
        for (int i = 0; i < 4; ++i) tone(c, i * 0.27, i == 3 ? 0.62 : 0.3, notes[i], 0.45f, i == 3 ? 0.4 : 0.2, 0.35);
        return c;
    }
    if (name == "click") {
        Clip c(0.045, rate);
        tone(c, 0, 0.045, 1800, 0.6f, 0.008);
        return c;
    }
    if (name == "spawn") {
        Clip c(0.9, rate);
        sweep(c, 0, 0.85, 380, 1500, 0.4f, 0.02);
        sweep(c, 0.05, 0.8, 570, 2250, 0.2f, 0.03);
        for (int i = 0; i < 6; ++i) tone(c, 0.1 + i * 0.12, 0.15, 1800 + 300 * (i % 3), 0.15f, 0.05);
        return c;
    }
    if (name == "gold") {
        Clip c(0.42, rate);
        tone(c, 0, 0.09, 987.77, 0.45f, 0.06, 0.2);
        tone(c, 0.08, 0.34, 1318.5, 0.45f, 0.12, 0.2);
        return c;
    }
    if (name == "menu music") {
        // Sixteen bars of a slow march in A minor, 12.8 s, that loops without
        // a seam: every note ends before the clip does.
        const double beat = 0.4;
        Clip c(beat * 32, rate);
        const double bass[] = {110.0, 87.31, 130.81, 98.0};  // A F C G, a bar each, twice
        // Odd beats jump up an octave: the first bar goes 110, 220, 110, 220 Hz, each note filling
        // 0.38 s of its 0.4 s beat.
        for (int bar = 0; bar < 8; ++bar)
            for (int b = 0; b < 4; ++b)
                tone(c, (bar * 4 + b) * beat, beat * 0.95, bass[bar % 4] * (b % 2 ? 2 : 1), 0.22f, 0.25, 0.4);
        const double melody[] = {440, 523.25, 659.25, 587.33, 523.25, 493.88, 440, 392,
                                 349.23, 440, 523.25, 493.88, 440, 392, 329.63, 392,
                                 440, 523.25, 659.25, 783.99, 698.46, 659.25, 587.33, 523.25,
                                 493.88, 440, 392, 440, 493.88, 523.25, 493.88, 440};
        for (int i = 0; i < 32; ++i) tone(c, i * beat, beat * 0.9, melody[i], 0.16f, 0.3, 0.25);
        // A soft drum on every first beat.
        for (int bar = 0; bar < 8; ++bar)
            noise(c, bar * 4 * beat, 0.25, 150, 0.35f, [](double t) { return std::exp(-t / 0.06); }, 20 + bar);
        return c;
    }
    // An unknown name still yields a short beep; only the flag tells the caller.
    known = false;
    Clip c(0.09, rate);
    tone(c, 0, 0.09, 660, 0.5f, 0.04);
    return c;
}

}  // namespace

// Keep this list in step with the names make() tests: one missing there would play as the beep.
const std::vector<std::string>& synthClipNames() {
    static const std::vector<std::string> names = {"strike", "arrow",  "shot",  "place", "explosion",
                                                   "victory", "defeat", "click", "spawn", "gold",
                                                   "menu music"};
    return names;
}

// A rate below 8000 is raised to 8000, and the samples are then spaced for that rate. `known` may
// be null.
std::vector<int16_t> synthesizeClip(std::string_view name, int sampleRate, bool* known) {
    bool k = true;
    Clip c = make(name, std::max(sampleRate, 8000), k);
    if (known) *known = k;
    // Every clip peaks at the same level, well below full scale, so that a
    // few voices together stay clear of clipping.
    float peak = 0;
    for (float v : c.s) peak = std::max(peak, std::fabs(v));
    // A raw peak of 1.1 gives a gain of 0.5. A silent clip gets 0 instead of a division by zero.
    const float gain = peak > 0 ? 0.55f / peak : 0;
    // A short fade at the end: a tail cut off mid-wave would click.
    const size_t fade = std::min(c.s.size(), static_cast<size_t>(c.rate * 0.008));
    // Counts back from the end: the last sample is multiplied by 0, earlier ones by steadily more.
    for (size_t i = 0; i < fade; ++i) c.s[c.s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    std::vector<int16_t> out(c.s.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(c.s[i] * gain, -1.0f, 1.0f) * 32767.0f));
    return out;
}

}  // namespace bf
