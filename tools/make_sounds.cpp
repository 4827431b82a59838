// Writes the game's sound effects and music loop as 16-bit mono 22050 Hz WAV files.
// Built with the project, under its warnings; run from the repository root:
//   build/dev/make_sounds content/sounds
// Everything is synthesised from formulas and a private noise generator, so the output is the
// same on every run.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Count, Time, the filters and the WAV header all take the rate from here. Half of it, 11025 Hz,
// is the highest pitch that can be rendered; a partial above that folds back as a wrong, lower
// tone.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

using Samples = std::vector<double>;

// xorshift32: tiny, deterministic, good enough for hiss and crashes.
class Noise {
  public:
    // A zero state would stay zero through every shift and xor, so a zero seed becomes 1.
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
    // Each call advances the state, so the number and order of draws shape the sound: one extra
    // call changes every value after it.
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;  // [-1, 1)
    }

  private:
    std::uint32_t state_;
};

// One-pole filters: enough to take the edge off noise.
class LowPass {
  public:
    // Turns a cutoff into the share of the gap closed per sample: 3000 Hz gives 1 - exp(-0.855),
    // about 0.575. A lower cutoff gives a smaller share and a duller sound.
    explicit LowPass(double cutoffHz) : a_(1 - std::exp(-kTwoPi * cutoffHz / kRate)) {}
    // Carries y_ from one call to the next, so each signal needs its own filter, called once per
    // sample in time order.
    double operator()(double x) { return y_ += a_ * (x - y_); }

  private:
    double a_;
    double y_ = 0;
};

// Keeps what the low pass removes, by subtracting the smoothed signal from the input.
class HighPass {
  public:
    explicit HighPass(double cutoffHz) : low_(cutoffHz) {}
    double operator()(double x) { return x - low_(x); }

  private:
    LowPass low_;
};

// Note 69 is 440 Hz and each 12 steps double it, so note 60 gives about 261.6 Hz.
double Midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Rounds to the nearest sample, halves away from zero: 0.25 s is 5512.5 samples and becomes 5513.
int Count(double seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

// Waveforms of a phase in cycles.
double Sine(double phase) {
    return std::sin(kTwoPi * phase);
}
double Triangle(double phase) {
    // Keeps only the fraction, so a phase may grow without limit. Phase 0 gives 1, 0.25 gives 0
    // and 0.5 gives -1. Unlike Sine, the wave starts at its peak, so an attack or Fade has to
    // cover the step at the start of a note.
    double p = phase - std::floor(phase);
    return 4 * std::fabs(p - 0.5) - 1;
}
// A square built from its first few odd harmonics: round-shouldered, not buzzy.
double SoftSquare(double phase, int harmonics) {
    double sum = 0;
    for (int k = 0; k < harmonics; ++k) {
        int n = 2 * k + 1;
        sum += std::sin(kTwoPi * n * phase) / n;
    }
    // 4 / pi scales the odd-harmonic series to a square of height 1; 0.8 then lowers the overshoot
    // left by cutting the series short.
    return sum * 4 / kPi * 0.8;
}

// Attack, exponential decay towards a sustain level, release at the end of `length`.
double Adsr(double t, double length, double attack, double decay, double sustain, double release) {
    // Silence outside the note lets callers pass times before its start or after its end.
    if (t < 0 || t >= length) return 0;
    // Rises linearly to 1, then closes on the sustain level with time constant `decay`. In Jump
    // (attack 0.006, decay 0.08, sustain 0.35), the level at 0.086 s is 0.35 + 0.65 / e, about
    // 0.59.
    double level =
        t < attack ? t / attack : sustain + (1 - sustain) * std::exp(-(t - attack) / decay);
    // The release scales whatever level the note has reached, so it begins without a jump even if
    // the decay is still running.
    double left = length - t;
    if (left < release) level *= left / release;
    return level;
}

// A frequency gliding exponentially from `from` to `to` over `length`.
double Glide(double t, double length, double from, double to) {
    // The clamp holds the pitch at `to` once `length` has passed. Equal times cover equal musical
    // intervals: 330 to 880 over 0.2 s passes about 539 at 0.1 s, not 605. Both frequencies must
    // be above zero.
    double k = std::clamp(t / length, 0.0, 1.0);
    return from * std::pow(to / from, k);
}

// Scales the loudest sample, of either sign, to `peak`. The effects call it after Fade, since a
// fade can lower the loudest sample. An empty or silent buffer returns early, which avoids
// dividing by zero.
void Normalize(Samples& s, double peak) {
    double max = 0;
    for (double v : s) max = std::max(max, std::fabs(v));
    if (max <= 0) return;
    for (double& v : s) v *= peak / max;
}

// Raised-cosine fades so the first and last samples are silent.
void Fade(Samples& s, double inSeconds, double outSeconds) {
    // At least one sample each, so the divisions below never have a zero divisor.
    int in = std::max(1, Count(inSeconds));
    int out = std::max(1, Count(outSeconds));
    int n = static_cast<int>(s.size());
    for (int i = 0; i < n; ++i) {
        double g = 1;
        if (i < in) g *= 0.5 - 0.5 * std::cos(kPi * i / in);
        // Counts down to 0 at the last sample, which makes its gain exactly 0. Where the two fades
        // overlap in a short buffer, both gains apply.
        int fromEnd = n - 1 - i;
        if (fromEnd < out) g *= 0.5 - 0.5 * std::cos(kPi * fromEnd / out);
        s[static_cast<std::size_t>(i)] *= g;
    }
}

Samples Effect(double seconds) {
    return Samples(static_cast<std::size_t>(Count(seconds)), 0.0);
}

double Time(int i) {
    return static_cast<double>(i) / kRate;
}

// --- Effects ---------------------------------------------------------------------------------

Samples Button() {
    Samples s = Effect(0.08);
    Noise noise(11);
    LowPass soften(3000);
    double phase = 0, low = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = Time(static_cast<int>(i));
        // The pitch moves, so the phase is summed sample by sample; multiplying the current
        // frequency by t would bend the pitch wrongly. The glide ends at 0.03 s and the tone then
        // stays at 900 Hz.
        phase += Glide(t, 0.03, 1500, 900) / kRate;
        low += 650.0 / kRate;
        double body = Sine(phase) * 0.7 + Triangle(low) * 0.3;
        // The filtered noise dies away in a few milliseconds, leaving a click at the front of the
        // longer tone.
        double tap = soften(noise.Next()) * std::exp(-t / 0.002);
        s[i] = body * std::exp(-t / 0.014) + tap * 0.6;
    }
    Fade(s, 0.001, 0.01);
    Normalize(s, 0.5);
    return s;
}

Samples Jump() {
    Samples s = Effect(0.25);
    double phase = 0, octave = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = Time(static_cast<int>(i));
        double f = Glide(t, 0.2, 330, 880);
        phase += f / kRate;
        // Advances at twice the rate of the main phase, so the overtone stays an octave above
        // throughout the glide.
        octave += 2 * f / kRate;
        double env = Adsr(t, 0.25, 0.006, 0.08, 0.35, 0.06);
        s[i] = (SoftSquare(phase, 3) * 0.8 + Sine(octave) * 0.2) * env;
    }
    Fade(s, 0.003, 0.015);
    Normalize(s, 0.6);
    return s;
}

// A struck bell-like tone: fundamental with a little of the upper partials.
double Chime(double t, double f, double decay) {
    // Callers delay a note by passing t minus its start time, so negative times must be silent.
    if (t < 0) return 0;
    double attack = std::min(1.0, t / 0.002);
    // The second and third partials fade faster than the fundamental, so the tone starts bright
    // and ends nearly pure.
    return attack * std::exp(-t / decay) *
           (Sine(f * t) + 0.3 * Sine(2 * f * t) * std::exp(-t / (decay * 0.5)) +
            0.12 * Sine(3 * f * t) * std::exp(-t / (decay * 0.3)));
}

// A pure ping, for pitches too high to carry overtones below the Nyquist limit.
double Ping(double t, double f, double decay) {
    if (t < 0) return 0;
    return std::min(1.0, t / 0.001) * std::exp(-t / decay) * Sine(f * t);
}

Samples Coin() {
    Samples s = Effect(0.4);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = Time(static_cast<int>(i));
        // The first note is at full level until 0.07 s, then falls linearly to zero at 0.09 s; at
        // 0.08 s the factor is 0.5. The second note enters at 0.07 s, so the two cross over
        // without a click.
        double first = t < 0.09 ? Chime(t, Midi(83), 0.1) * (t > 0.07 ? (0.09 - t) / 0.02 : 1)
                                : 0;  // B5, cut as the second note takes over
        s[i] = first * 0.8 + Chime(t - 0.07, Midi(88), 0.14);  // E6
    }
    Fade(s, 0.002, 0.03);
    Normalize(s, 0.6);
    return s;
}

Samples Magnet() {
    Samples s = Effect(0.6);
    // The 1.006 voice beats against the first, faster as the pitch climbs: 1.8 times a second at
    // 300 Hz, 7.2 at 1200 Hz.
    const double ratios[] = {1.0, 1.006, 1.5, 2.012};
    const double gains[] = {0.5, 0.4, 0.25, 0.2};
    double phases[4] = {0, 0.25, 0.5, 0.75};
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = Time(static_cast<int>(i));
        double f = Glide(t, 0.6, 300, 1200);
        double v = 0;
        for (int k = 0; k < 4; ++k) {
            phases[k] += f * ratios[k] / kRate;
            v += gains[k] * Sine(phases[k]);
        }
        // Swings the volume between 0.3 and 1 eighteen times a second.
        double shimmer = 0.65 + 0.35 * Sine(18 * t);
        // With sustain at 1 the decay time has no effect: the level holds from 0.12 s until the
        // release starts at 0.38 s.
        s[i] = v * shimmer * Adsr(t, 0.6, 0.12, 1.0, 1.0, 0.22);
    }
    Fade(s, 0.005, 0.02);
    Normalize(s, 0.5);
    return s;
}

Samples Obstacle() {
    Samples s = Effect(0.45);
    Noise noise(23);
    LowPass crashTone(2200);
    LowPass tailTone(900);
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = Time(static_cast<int>(i));
        phase += Glide(t, 0.18, 120, 42) / kRate;
        double thud = Sine(phase) * std::exp(-t / 0.11);
        // One draw feeds both filters, so the crash and its duller, longer tail come from the same
        // noise.
        double n = noise.Next();
        double crash = crashTone(n) * std::exp(-t / 0.05);
        double tail = tailTone(n) * std::exp(-t / 0.16);
        // tanh bends the summed layers smoothly into -1 to 1, thickening the hit where they pile
        // up at the start.
        s[i] = std::tanh(1.6 * (thud * 0.9 + crash * 0.9 + tail * 0.8));
    }
    Fade(s, 0.002, 0.04);
    Normalize(s, 0.8);
    return s;
}

Samples Fall() {
    Samples s = Effect(0.8);
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = Time(static_cast<int>(i));
        // The pitch wavers by 2 percent six times a second on top of the fall, so it goes into the
        // summed phase too.
        double f = Glide(t, 0.8, 1400, 260) * (1 + 0.02 * Sine(6 * t));
        phase += f / kRate;
        double env = Adsr(t, 0.8, 0.03, 1.0, 1.0, 0.3);
        s[i] = (Sine(phase) * 0.85 + Triangle(phase) * 0.15) * env;
    }
    Fade(s, 0.003, 0.02);
    Normalize(s, 0.55);
    return s;
}

// A brassy-but-soft note: square with few harmonics over a triangle an octave below.
double Horn(double t, double length, double f) {
    if (t < 0 || t >= length) return 0;
    double env = Adsr(t, length, 0.012, 0.15, 0.6, 0.05);
    return env * (SoftSquare(f * t, 4) * 0.7 + Triangle(f * 0.5 * t) * 0.3);
}

Samples PassLevel() {
    Samples s = Effect(1.0);
    const int run[] = {72, 76, 79};  // C5 E5 G5
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = Time(static_cast<int>(i));
        double v = 0;
        // Notes start 0.12 s apart but last 0.13 s, so each one's release overlaps the next one's
        // attack and leaves no gap.
        for (int k = 0; k < 3; ++k) v += Horn(t - 0.12 * k, 0.13, Midi(run[k]));
        // The final chord starts where a fourth step would fall and ends with the buffer: 0.36 +
        // 0.64 = 1.0 s.
        double held = t - 0.36;
        v += Horn(held, 0.64, Midi(84));  // C6
        for (int note : {72, 76, 79}) v += 0.35 * Horn(held, 0.64, Midi(note));
        s[i] = v;
    }
    Fade(s, 0.003, 0.08);
    Normalize(s, 0.65);
    return s;
}

Samples Rewarded() {
    Samples s = Effect(0.8);
    const int notes[] = {84, 88, 91, 96, 100, 103};  // C6 up to G7
    Noise noise(37);
    // Glints: short high pings at fixed, seeded places.
    double glintAt[8], glintF[8];
    for (int k = 0; k < 8; ++k) {
        // Each glint takes two draws, time first and then pitch. The time shifts by at most 0.02 s
        // around slots 0.07 s apart, so glints keep their order; pitches lie between 2000 and 5000
        // Hz.
        glintAt[k] = 0.1 + 0.07 * k + 0.02 * noise.Next();
        glintF[k] = 3500 + 1500 * noise.Next();
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = Time(static_cast<int>(i));
        double v = 0;
        // The top note is about 3136 Hz, so even the third partial in Chime, near 9408 Hz, stays
        // below 11025 Hz.
        for (int k = 0; k < 6; ++k) v += Chime(t - 0.06 * k, Midi(notes[k]), 0.22);
        for (int k = 0; k < 8; ++k) v += 0.15 * Ping(t - glintAt[k], glintF[k], 0.02);
        s[i] = v;
    }
    Fade(s, 0.002, 0.1);
    Normalize(s, 0.55);
    return s;
}

Samples Unlock() {
    Samples s = Effect(0.7);
    const int chord[] = {67, 72, 76, 79};  // G4 C5 E5 G5
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = Time(static_cast<int>(i));
        double v = 0;
        for (int k = 0; k < 4; ++k) {
            double u = t - 0.03 * k;  // strummed upwards
            // Before a string starts, the envelope formula would go negative and grow in size, so
            // the note is skipped.
            if (u < 0) continue;
            double f = Midi(chord[k]);
            double env = std::min(1.0, u / 0.008) * std::exp(-u / 0.3);
            v +=
                env * (Triangle(f * u) * 0.6 + SoftSquare(f * u, 3) * 0.25 + Sine(2 * f * u) * 0.1);
        }
        s[i] = v;
    }
    Fade(s, 0.002, 0.08);
    Normalize(s, 0.6);
    return s;
}

Samples Tick() {
    Samples s = Effect(0.05);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = Time(static_cast<int>(i));
        s[i] = (Sine(2200 * t) + 0.3 * Sine(4400 * t)) * std::exp(-t / 0.007);
    }
    Fade(s, 0.0005, 0.01);
    Normalize(s, 0.45);
    return s;
}

// --- Music -----------------------------------------------------------------------------------

// Eight seconds at 120 beats a minute: four bars of C, G, Am, F. Notes are rendered into a ring
// so anything ringing past the end lands at the start, and the loop has no seam.
class Loop {
  public:
    static constexpr double kEighth = 0.25;
    static constexpr int kEighths = 32;

    // 32 eighths of 0.25 s make 8 s, or 176400 samples. The ring length sets the loop length, so
    // the note tables have to fill 32 eighths.
    Loop() : ring_(static_cast<std::size_t>(Count(kEighth * kEighths)), 0.0) {}

    // Adds `voice(t)` for t in [0, seconds) starting at `start` seconds.
    template <class Voice>
    void Add(double start, double seconds, Voice voice) {
        // Start times are rounded one by one from the beginning of the loop, so rounding errors do
        // not pile up. `start` must not be negative, as the index below would be too. A 0.5 s
        // voice at 7.75 s puts 5512 samples at the end and the other 5513 at the front.
        int first = Count(start);
        int n = Count(seconds);
        auto size = static_cast<int>(ring_.size());
        for (int i = 0; i < n; ++i) {
            ring_[static_cast<std::size_t>((first + i) % size)] += voice(Time(i));
        }
    }

    Samples Take() { return ring_; }

  private:
    Samples ring_;
};

Samples Background() {
    Loop loop;
    const double e = Loop::kEighth;
    // Roots for the bass and three-note chords for the off-beat stabs.
    const int roots[4] = {48, 43, 45, 41};  // C3 G2 A2 F2
    // One row per bar, voiced so that no chord note moves more than two semitones from one bar to
    // the next, including the return from the last bar to the first.
    const int chords[4][3] = {{60, 64, 67}, {59, 62, 67}, {60, 64, 69}, {60, 65, 69}};
    struct Note {
        int midi;
        int at;      // eighth
        int length;  // eighths
    };
    // Positions count eighths from the start of the loop, not of the bar; each row of the table is
    // one bar.
    const Note melody[] = {
        {67, 0, 1},  {72, 1, 1},  {76, 2, 2},  {74, 4, 1},  {76, 5, 1},  {79, 6, 2},
        {74, 8, 1},  {71, 9, 1},  {67, 10, 2}, {71, 12, 1}, {74, 13, 1}, {79, 14, 2},
        {76, 16, 1}, {72, 17, 1}, {69, 18, 2}, {72, 20, 1}, {76, 21, 1}, {81, 22, 2},
        {77, 24, 1}, {81, 25, 1}, {84, 26, 2}, {81, 28, 1}, {77, 29, 1}, {74, 30, 2},
    };

    for (int bar = 0; bar < 4; ++bar) {
        for (int k = 0; k < 8; ++k) {
            double at = (bar * 8 + k) * e;
            // Bass: root, octave, root, octave ... with the fifth before the next bar.
            int note = roots[bar] + (k % 2 == 1 ? 12 : 0);
            // Replaces the root on the seventh eighth. Bar 0 therefore plays 48, 60, 48, 60, 48,
            // 60, 55, 60.
            if (k == 6) note = roots[bar] + 7;
            double f = Midi(note);
            // The envelope gets the same length as Add, so the note is fully released when
            // rendering stops. At 0.225 s it leaves a short gap before the next eighth.
            loop.Add(at, e * 0.9, [f, e](double t) {
                double env = Adsr(t, e * 0.9, 0.005, 0.12, 0.5, 0.03);
                return 0.32 * env * (Triangle(f * t) * 0.8 + Sine(f * t) * 0.2);
            });
            // Chord stabs on the off-beats.
            if (k % 2 == 1) {
                for (int c = 0; c < 3; ++c) {
                    double cf = Midi(chords[bar][c]);
                    loop.Add(at, 0.18, [cf](double t) {
                        return 0.07 * Adsr(t, 0.18, 0.006, 0.06, 0.3, 0.04) *
                               (Triangle(cf * t) * 0.7 + SoftSquare(cf * t, 2) * 0.3);
                    });
                }
            }
        }
    }

    for (const Note& n : melody) {
        double f = Midi(n.midi);
        double length = n.length * e * 0.92;
        loop.Add(n.at * e, length, [f, length](double t) {
            // The wobble grows in over the first 0.15 s and touches only the square layer; the
            // triangle holds the pitch steady.
            double vibrato = 1 + 0.004 * Sine(5.5 * t) * std::min(1.0, t / 0.15);
            double env = Adsr(t, length, 0.01, 0.2, 0.55, 0.04);
            return 0.2 * env * (SoftSquare(f * vibrato * t, 4) * 0.6 + Triangle(f * t) * 0.4);
        });
    }

    // Light kit: kick on 1 and 3, snare on 2 and 4, closed hat on the off-beats.
    Noise noise(5);
    for (int beat = 0; beat < 16; ++beat) {
        double at = beat * 2 * e;
        if (beat % 2 == 0) {
            loop.Add(at, 0.2, [](double t) {
                // This is the summed phase in closed form for a frequency of 50 + 100 * exp(-t /
                // 0.035), so the drop needs no running state between calls.
                double phase = 100 * 0.035 * (1 - std::exp(-t / 0.035)) + 50 * t;  // 150→50 Hz
                return 0.45 * Sine(phase) * std::exp(-t / 0.07);
            });
        } else {
            HighPass hiss(1200);
            std::vector<double> burst(static_cast<std::size_t>(Count(0.15)));
            // Rendered ahead because the noise and filter must step once per sample in order,
            // while a voice is given only a time. The generator is shared across beats, so each
            // hit gets different noise.
            for (double& b : burst) b = hiss(noise.Next());
            // Capturing by reference works because Add finishes calling the voice before it
            // returns, while `burst` is still alive.
            loop.Add(at, 0.15, [&burst](double t) {
                // Turns the time back into a sample index; the min keeps it within the buffer at
                // the end.
                auto i = std::min(burst.size() - 1, static_cast<std::size_t>(t * kRate));
                return 0.14 * burst[i] * std::exp(-t / 0.045) +
                       0.12 * Sine(185 * t) * std::exp(-t / 0.03);
            });
        }
        // A new filter for each hat starts from zero, so nothing of the previous hit carries over.
        HighPass sizzle(6000);
        std::vector<double> hat(static_cast<std::size_t>(Count(0.05)));
        for (double& h : hat) h = sizzle(noise.Next());
        loop.Add(at + e, 0.05, [&hat](double t) {
            auto i = std::min(hat.size() - 1, static_cast<std::size_t>(t * kRate));
            return 0.05 * hat[i] * std::exp(-t / 0.012);
        });
    }

    Samples s = loop.Take();
    // Tames the peaks where layers coincide. It works on each sample alone, so the join between
    // end and start is kept; a Fade here would put a dip in every repeat.
    for (double& v : s) v = std::tanh(v * 1.2);
    Normalize(s, 0.75);
    return s;
}

// --- Output ----------------------------------------------------------------------------------

void Put(std::string& out, std::uint32_t v, int bytes) {
    // Lowest byte first, as WAV requires: 22050 is 0x5622 and is written in four bytes as 22 56 00
    // 00. `bytes` must not exceed 4, the width of the value.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool WriteWav(const std::filesystem::path& file, const Samples& samples) {
    auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: the 44-byte header less 8 is 36, plus the
    // sample data.
    Put(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    Put(out, 16, 4);
    Put(out, 1, 2);  // PCM
    Put(out, 1, 2);  // mono
    Put(out, kRate, 4);
    // Bytes per second, followed by bytes per sample frame and bits per sample. All three follow
    // from 16-bit mono and must change together with the sample format.
    Put(out, kRate * 2, 4);
    Put(out, 2, 2);
    Put(out, 16, 2);
    out += "data";
    Put(out, dataBytes, 4);
    for (double v : samples) {
        // The clamp keeps the scaled value within 16 bits, where an overshoot would otherwise wrap
        // to the opposite sign. Full scale is 32767 both ways, so -32768 is never written.
        long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        Put(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(q)) & 0xFFFF, 2);
    }
    std::ofstream f(file, std::ios::binary);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    // If the file could not be opened the stream is already in a failed state, the write does
    // nothing and this returns false.
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir = argc > 1 ? argv[1] : "content/sounds";
    std::error_code ec;
    // The error code stops this call from throwing on a file system error. It is not examined; a
    // directory that could not be made shows up as the first failed WriteWav.
    std::filesystem::create_directories(dir, ec);
    struct Sound {
        const char* name;
        Samples (*make)();
    };
    // Each name becomes the file name before .wav, so a new sound needs a function and a row here.
    const Sound sounds[] = {
        {"background", Background},
        {"button", Button},
        {"jump", Jump},
        {"coin", Coin},
        {"magnet", Magnet},
        {"obstacle", Obstacle},
        {"fall", Fall},
        {"passLevel", PassLevel},
        {"rewarded", Rewarded},
        {"unlock", Unlock},
        {"tick", Tick},
    };
    std::uintmax_t total = 0;
    for (const Sound& sound : sounds) {
        std::filesystem::path file = dir / (std::string(sound.name) + ".wav");
        Samples s = sound.make();
        // Stops at the first failure with exit code 1; files written before it stay in place.
        if (!WriteWav(file, s)) {
            std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
            return 1;
        }
        // The stream in WriteWav has been closed by now, so the size on disk includes everything
        // it buffered.
        total += std::filesystem::file_size(file);
        std::printf("%-12s %6.3f s\n", sound.name, static_cast<double>(s.size()) / kRate);
    }
    std::printf("total %ju bytes\n", total);
    return 0;
}
