/*
 * Synthesises the game's sound effects from sines and seeded noise, without reading any files.
 * Each recipe sizes a buffer of doubles with Samples, adds decaying tones and noise at any
 * convenient level, and hands it to Finish, which fades, normalises and converts it to 16-bit
 * samples. Noise and filter state live inside each call, so clips don't affect one another, and
 * calling again rebuilds the same sound.
 */
#include "assets/sounds.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kSoundSampleRate;

// xorshift32 with a fixed seed per clip, so the "random" parts are the same every run.
class Noise {
 public:
  // Zero is replaced because xorshift maps zero to itself and would give a constant -1.
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  double Next() {  // uniform in [-1, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// Chamberlin state-variable filter; stable well above the band-passes used here.
class BandPass {
 public:
  explicit BandPass(double q) : damping_(1.0 / q) {}
  double Process(double in, double centreHz) {
    double f = 2.0 * std::sin(kPi * centreHz / kRate);
    // The low-pass state moves first, and the band-pass then uses its new value; both carry over
    // between samples, so the centre can sweep without a jump.
    low_ += f * band_;
    double high = in - low_ - damping_ * band_;
    band_ += f * high;
    return band_;
  }

 private:
  double damping_;
  double low_ = 0, band_ = 0;
};

size_t Samples(double seconds) { return static_cast<size_t>(seconds * kRate); }

// Raised-cosine fades at both ends, then scaling to `peak` of full scale.
engine::AudioClipPtr Finish(std::string name, std::vector<double> wave, double peak, double fadeIn = 0.002,
                            double fadeOut = 0.008) {
  size_t n = wave.size();
  // Capped at half the clip so that the two fades never overlap; 0.002 s is 88 samples.
  size_t in = std::min(n / 2, Samples(fadeIn)), out = std::min(n / 2, Samples(fadeOut));
  for (size_t i = 0; i < in; ++i) wave[i] *= 0.5 - 0.5 * std::cos(kPi * i / in);
  for (size_t i = 0; i < out; ++i) wave[n - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * i / out);
  double top = 0;
  for (double v : wave) top = std::max(top, std::fabs(v));
  auto clip = std::make_shared<engine::AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = kSoundSampleRate;
  clip->samples.resize(n);
  // Measured after the fades, so the loudest remaining sample lands on the peak: 0.35 gives about
  // 11468. Silence keeps a gain of 0 instead of dividing by zero, and a peak above 1 would
  // overflow int16_t.
  double gain = top > 0 ? peak * 32767.0 / top : 0;
  for (size_t i = 0; i < n; ++i) clip->samples[i] = static_cast<int16_t>(std::lround(wave[i] * gain));
  return clip;
}

engine::AudioClipPtr Tap() {
  std::vector<double> w(Samples(0.05));
  Noise noise(0x7A11);
  double phase = 0, smooth = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    double t = i / kRate;
    // A falling blip reads as a soft press rather than a beep.
    double freq = 1200.0 + 700.0 * std::exp(-t / 0.006);
    // Summed step by step because the pitch falls from 1900 towards 1200 Hz; multiplying the
    // current frequency by t would bend it wrongly.
    phase += 2 * kPi * freq / kRate;
    smooth += 0.35 * (noise.Next() - smooth);
    w[i] = std::sin(phase) * std::exp(-t / 0.009) + 0.4 * smooth * std::exp(-t / 0.0015);
  }
  return Finish("tap", std::move(w), 0.35, 0.001, 0.01);
}

engine::AudioClipPtr Turn() {
  std::vector<double> w(Samples(0.52));
  struct Note {
    double start, freq;
  };
  const Note notes[] = {{0.0, 783.99}, {0.13, 1046.50}};  // G5 then C6: a rising fourth
  for (const Note& note : notes)
    for (size_t i = Samples(note.start); i < w.size(); ++i) {
      double t = i / kRate - note.start;
      double env = std::min(1.0, t / 0.006) * std::exp(-t / 0.11);
      double x = 2 * kPi * note.freq * t;
      // Added, not assigned: the first note is still at about 31% when the second enters at 0.13
      // s. The octave partial dies faster, so each note mellows.
      w[i] += env * (std::sin(x) + 0.3 * std::sin(2 * x) * std::exp(-t / 0.05) + 0.1 * std::sin(3 * x));
    }
  return Finish("turn", std::move(w), 0.5, 0.002, 0.03);
}

engine::AudioClipPtr Chips() {
  std::vector<double> w(Samples(0.4));
  Noise noise(0xC415);
  const double hits[] = {0.000, 0.042, 0.081, 0.132, 0.170, 0.221, 0.262, 0.305};
  const double partials[] = {3150.0, 4730.0, 6380.0};  // inharmonic, so it rings like metal
  for (size_t h = 0; h < std::size(hits); ++h) {
    double level = 1.0 - 0.08 * h;
    double detune = 1.0 + 0.04 * noise.Next();
    // The added 0.004 offsets the jitter's lowest value, so the start can't go negative before the
    // cast to size_t.
    double start = hits[h] + 0.004 * noise.Next() + 0.004;
    // Strikes last 45 ms and may overlap the next one, hence the summing below.
    size_t first = Samples(start), last = std::min(w.size(), first + Samples(0.045));
    double prev = 0;
    for (size_t i = first; i < last; ++i) {
      double t = (i - first) / kRate;
      double n = noise.Next();
      double crack = (n - prev) * std::exp(-t / 0.0025);  // differenced noise: a bright tick
      prev = n;
      double ring = 0;
      for (size_t p = 0; p < std::size(partials); ++p)
        ring += std::sin(2 * kPi * partials[p] * detune * t + p) / (p + 1.5);
      w[i] += level * (0.5 * crack + ring * std::exp(-t / 0.011)) * std::min(1.0, t / 0.0004);
    }
  }
  return Finish("chips", std::move(w), 0.5);
}

engine::AudioClipPtr Deal() {
  std::vector<double> w(Samples(0.22));
  Noise noise(0xDEA1);
  BandPass filter(1.6);
  for (size_t i = 0; i < w.size(); ++i) {
    double u = static_cast<double>(i) / w.size();
    // Rising brightness and a swell that peaks early, like a card sliding past.
    double centre = 900.0 + 2600.0 * u;
    // The power moves the peak to about 37% of the clip, where u^0.7 reaches 0.5.
    double env = std::pow(std::sin(kPi * std::pow(u, 0.7)), 2.0);
    w[i] = filter.Process(noise.Next(), centre) * env;
  }
  return Finish("deal", std::move(w), 0.45);
}

engine::AudioClipPtr Play() {
  std::vector<double> w(Samples(0.16));
  Noise noise(0x5AA9);
  double phase = 0, prev = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    double t = i / kRate;
    double n = noise.Next();
    double snap = (n - 0.6 * prev) * std::exp(-t / 0.003);
    prev = n;
    // Drops from 160 towards 70 Hz, giving a thud beneath the noise snap, which fades within a few
    // milliseconds.
    double freq = 70.0 + 90.0 * std::exp(-t / 0.02);
    phase += 2 * kPi * freq / kRate;
    double thump = std::sin(phase) * std::min(1.0, t / 0.002) * std::exp(-t / 0.035);
    w[i] = 0.6 * snap + thump;
  }
  return Finish("play", std::move(w), 0.6, 0.001);
}

}  // namespace

// The order must match kTapEffect, kTurnEffect and kChipsEffect, which index this list.
std::vector<engine::AudioClipPtr> EffectClips() { return {Tap(), Turn(), Chips()}; }
engine::AudioClipPtr CardDealClip() { return Deal(); }
engine::AudioClipPtr CardPlayClip() { return Play(); }

}  // namespace assets
