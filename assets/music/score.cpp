// score.cpp - the composition: sections, chords, grooves and melodies.
//
// The track is in D minor (E minor after the key change at 128 s). Positions
// are beats (quarter notes); each section starts where the show changes
// scene, and a section that is not a whole number of bars ends in a two-beat
// fill. Patterns are strings of sixteenth steps, read left to right.

#include "dsp.h"
#include "mix.h"
#include "score.h"

namespace {

// Section starts in beats; BeatTime maps them onto the show's scene changes.
constexpr double kIntro = 0, kTitle = 14, kBuild = 28, kDrop = 42, kGlare = 72, kWeb = 100,
                 kRings = 138, kGlare2 = 170, kVortex = 198, kCut1 = 240, kCut2 = 242,
                 kCut3 = 244, kCut4 = 246, kLift = 256, kFinal = 268;

// A bass root plus up to six pad keys; only the first count keys are meaningful. Arp reads the top
// four and BellBar the top three, so count must be at least four.
struct Chord {
  int bass;     // root in the bass octave
  int keys[6];  // pad voicing, low to high
  int count;
};

// In four-note chords the two unused slots are zero and never read, because every loop stops at
// count.
const Chord kDm{38, {57, 62, 65, 69}, 4};
const Chord kBb{34, {58, 62, 65, 70}, 4};
const Chord kF{41, {57, 60, 65, 69}, 4};
const Chord kC{36, {55, 60, 64, 67}, 4};
const Chord kGm{43, {55, 58, 62, 67}, 4};
const Chord kAm7{33, {55, 57, 60, 64}, 4};
const Chord kA{33, {57, 61, 64, 69}, 4};
const Chord kDm9{38, {50, 57, 60, 64, 65}, 5};
const Chord kBbMaj7{34, {46, 53, 57, 62, 65}, 5};
const Chord kGm9{43, {43, 50, 57, 58, 62}, 5};
const Chord kAsus{33, {45, 52, 57, 62, 64}, 5};
// The only six-note voicing; it is used for the closing chord.
const Chord kEmAdd9{40, {52, 59, 64, 66, 67, 71}, 6};

// Transposes root and voicing together; for example, Up(kDm, 2) gives bass 40 and keys 59 64 67
// 71, the E minor of the key change.
Chord Up(const Chord& c, int semis) {
  Chord r = c;
  r.bass += semis;
  for (int k = 0; k < r.count; ++k) r.keys[k] += semis;
  return r;
}

// Every note time goes through BeatTime.
double T(double beat) { return BeatTime(beat); }
// Taken as a difference of two mapped times rather than a beat count times a fixed beat length, so
// it stays right wherever the mapping is not linear.
double Span(double beat, double beats) { return T(beat + beats) - T(beat); }

// Small, fixed variations of loudness so repeated hits do not sound stamped.
Rng humanise(20240611);
// Scales the velocity by a factor between 0.94 and 1.06.
double Vary(double vel) { return vel * (1.0 + 0.06 * humanise.Next()); }

// Any character other than the three marks, '.' included, means silence on that step.
double StepLevel(char c) {
  switch (c) {
    case 'x': return 1.0;
    case 'o': return 0.6;
    case '-': return 0.35;
    default: return 0.0;
  }
}

// One bar (or the first `steps` sixteenths of it) of drums. Hats: 'x' 'o' '-'
// closed; in `open`, any mark is an open hat.
void Drums(double b0, const char* kick, const char* clap, const char* hat, const char* open,
           double vel, int steps = 16) {
  // Every pattern passed in must have at least `steps` characters. Kicks are not varied, so the
  // side-chain depth stays steady.
  for (int s = 0; s < steps; ++s) {
    double b = b0 + s * 0.25;
    if (kick && StepLevel(kick[s]) > 0) Kick(T(b), vel * StepLevel(kick[s]));
    if (clap && StepLevel(clap[s]) > 0) Clap(T(b), Vary(vel * StepLevel(clap[s])));
    // Closed hats use a 35 ms decay panned right of centre; open hats use 200 ms panned left, at
    // 70% of the level.
    if (hat && StepLevel(hat[s]) > 0) Hat(T(b), Vary(vel * StepLevel(hat[s])), 0.035, 0.25);
    if (open && StepLevel(open[s]) > 0) Hat(T(b), Vary(vel * 0.7 * StepLevel(open[s])), 0.2, -0.2);
  }
}

// Bass line over one bar: 'r' root, 'o' octave, 'f' fifth, '-' holds the
// previous note one more step, '.' rest.
void BassBar(double b0, const Chord& c, const char* pattern, double vel, double bright,
             int steps = 16) {
  for (int s = 0; s < steps; ++s) {
    char ch = pattern[s];
    // Any character other than 'r', 'o' or 'f' starts no note, so '-' and '.' are both skipped
    // here.
    int key = ch == 'r' ? c.bass : ch == 'o' ? c.bass + 12 : ch == 'f' ? c.bass + 7 : -1;
    if (key < 0) continue;
    int len = 1;
    while (s + len < steps && pattern[s + len] == '-') ++len;
    double b = b0 + s * 0.25;
    // Each note is shortened to 90% of its span, leaving a gap before the next one.
    Bass(T(b), Span(b, len * 0.25) * 0.9, key, Vary(vel), bright);
  }
}

void PadChord(double b0, double beats, const Chord& c, double vel, double cutoff,
              double attack = 0.08, double release = 0.7) {
  // Because the release sounds beyond the chord's span, consecutive chords overlap and do not
  // leave gaps.
  Pad(T(b0), Span(b0, beats), c.keys, c.count, vel, cutoff, attack, release);
}

// Sixteenth arpeggio up and down the top four chord notes, an octave up.
void Arp(double b0, double beats, const Chord& c, double vel, double cutoff) {
  // The walk runs up through all five notes and back down, repeating every eight sixteenths.
  static const int kOrder[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  int top[5];
  // Points at the four highest keys of the voicing.
  const int* k = c.keys + c.count - 4;
  for (int i = 0; i < 4; ++i) top[i] = k[i] + 12;
  // The fifth note is the lowest of those four, two octaves up. For kDm (57 62 65 69) this gives
  // 69 74 77 81 81.
  top[4] = k[0] + 24;
  // Truncates, so a partial sixteenth is dropped.
  int steps = static_cast<int>(beats * 4);
  for (int s = 0; s < steps; ++s) {
    double b = b0 + s * 0.25;
    double accent = s % 4 == 0 ? 1.0 : 0.75;
    // Each beat is accented, and the plucks alternate between left and right.
    Pluck(T(b), top[kOrder[s % 8]], Vary(vel * accent), s % 2 ? 0.35 : -0.35, cutoff);
  }
}

// A syncopated bell figure over the chord's upper notes.
void BellBar(double b0, const Chord& c, double vel) {
  const int* k = c.keys + c.count - 3;
  const int steps[5] = {0, 3, 6, 10, 12};
  // For kDm (top three keys 62 65 69) the figure plays 81 77 74 77 69 on steps 0, 3, 6, 10 and 12.
  const int notes[5] = {k[2] + 12, k[1] + 12, k[0] + 12, k[1] + 12, k[2]};
  for (int i = 0; i < 5; ++i) Bell(T(b0 + steps[i] * 0.25), notes[i], Vary(vel), i % 2 ? 0.4 : -0.4);
}

// beat is the offset within the theme and len the length, both in beats; key is a MIDI note.
struct Note {
  double beat, len;
  int key;
};

void Melody(double b0, const Note* notes, int count, int semis, double vel, double bright,
            double from = 0.0, double to = 1e9) {
  for (int i = 0; i < count; ++i) {
    const Note& n = notes[i];
    // Notes in [from, to) are played and shifted so that `from` lands on b0. The filter looks only
    // at start beats, so a note that begins inside the window may ring past `to`.
    if (n.beat < from || n.beat >= to) continue;
    double b = b0 + n.beat - from;
    // Each note is shortened to 92% of its span to keep lines detached.
    Lead(T(b), Span(b, n.len) * 0.92, n.key + semis, Vary(vel), bright);
  }
}

void BellMelody(double b0, const Note* notes, int count, int semis, double vel, double from,
                double to) {
  for (int i = 0; i < count; ++i) {
    const Note& n = notes[i];
    if (n.beat < from || n.beat >= to) continue;
    // Bells ignore note lengths; the pan alternates on the note's index in the whole array, not
    // within the window.
    Bell(T(b0 + n.beat - from), n.key + semis, Vary(vel), i % 2 ? 0.25 : -0.25);
  }
}

// The main theme: eight bars over Dm Bb F C | Dm Bb F C.
const Note kTheme[] = {
    {0, .5, 69},     {.5, .5, 74},    {1, .75, 77},    {1.75, .75, 76}, {2.5, 1, 74},
    {3.5, .5, 72},   {4, .75, 74},    {4.75, .75, 77}, {5.5, .5, 74},   {6, 1.5, 77},
    {7.5, .5, 79},   {8, 1.5, 81},    {9.5, .5, 79},   {10, .75, 77},   {10.75, .75, 76},
    {11.5, .5, 72},  {12, .75, 76},   {12.75, .75, 74}, {13.5, .5, 72}, {14, 2, 76},
    {16, .5, 69},    {16.5, .5, 74},  {17, .75, 77},   {17.75, .75, 76}, {18.5, 1, 74},
    {19.5, .5, 81},  {20, .75, 82},   {20.75, .75, 81}, {21.5, .5, 77}, {22, 1.5, 74},
    {23.5, .5, 77},  {24, .75, 81},   {24.75, .75, 79}, {25.5, .5, 77}, {26, 1, 81},
    {27, .5, 79},    {27.5, .5, 77},  {28, 1.5, 79},   {29.5, .5, 76},  {30, 2, 74},
};
constexpr int kThemeCount = sizeof(kTheme) / sizeof(kTheme[0]);

// The theme slowed down, over the breakdown chords Dm9 Bbmaj7 Gm9 A Dm9 Bbmaj7 A.
const Note kThemeWide[] = {
    {0, 1.5, 69},  {1.5, 1.5, 74},  {3, 1, 77},   {4, 2, 77},     {6, 2, 74},
    {8, 1.5, 74},  {9.5, 1.5, 70},  {11, 1, 69},  {12, 2, 73},    {14, 2, 76},
    {16, 1.5, 77}, {17.5, 1.5, 76}, {19, 1, 74},  {20, 1.5, 74},  {21.5, 1.5, 77},
    {23, 1, 81},   {24, 2, 79},     {26, 2, 76},
};
constexpr int kThemeWideCount = sizeof(kThemeWide) / sizeof(kThemeWide[0]);

// The second theme, over Bbmaj7 C Am7 Dm.
const Note kThemeB[] = {
    {0, .5, 77},   {.5, .5, 74},  {1, .5, 77},   {1.5, .5, 79},  {2, 1, 81},    {3, .5, 79},
    {3.5, .5, 77}, {4, .5, 76},   {4.5, .5, 72}, {5, .5, 76},    {5.5, .5, 77}, {6, 1.5, 79},
    {7.5, .5, 76}, {8, 1, 76},    {9, .5, 72},   {9.5, .5, 69},  {10, .5, 72},  {10.5, .5, 76},
    {11, 1, 79},   {12, 1.5, 77}, {13.5, .5, 76}, {14, 2, 74},
};
constexpr int kThemeBCount = sizeof(kThemeB) / sizeof(kThemeB[0]);

const char* const kFour = "x...x...x...x...";
const char* const kBackbeat = "....x.......x...";
const char* const kHats16 = "-.x.-.x.-.x.-.x-";
const char* const kHatsFull = "-o-x-o-x-o-x-o-x";
const char* const kOpenOff = "..x...x...x...x.";
const char* const kRollBass = ".rrr.rro.rrr.rro";
const char* const kOffBass = "..r-..r-..r-..r-";

// Two-beat snare fill, rising, with toms under it.
void Fill(double b0, double vel) {
  // Eight sixteenth claps rising from 45% to 94% of the velocity over the two beats.
  for (int s = 0; s < 8; ++s) Clap(T(b0 + s * 0.25), vel * (0.45 + 0.07 * s));
  // Toms descend through keys 50, 47 and 43 under the claps.
  Tom(T(b0), 50, vel * 0.8);
  Tom(T(b0 + 0.75), 47, vel * 0.8);
  Tom(T(b0 + 1.25), 43, vel * 0.9);
}

// Crash and low boom on the first beat of a section.
void Hit(double b, double vel) {
  Crash(T(b), vel);
  Impact(T(b), vel * 0.8);
}

void Intro() {
  const Chord chords[4] = {kDm9, kBbMaj7, kGm9, kAsus};
  for (int i = 0; i < 4; ++i) {
    // Chords change every seven beats; the last one is cut to five so that the A chord fills beats
    // 26–28.
    double b = kIntro + i * 7;
    // Pad cutoffs rise 600, 850, 1300, 1550, opening the sound bar by bar.
    double bright = i < 2 ? 600 + 250 * i : 1300 + 250 * (i - 2);
    // Only the first chord gets the 2 s swell; later ones enter with 0.4 s.
    PadChord(b, i == 3 ? 5 : 7, chords[i], 0.85, bright, i == 0 ? 2.0 : 0.4, 1.2);
    Bass(T(b), Span(b, i == 3 ? 5 : 7), chords[i].bass, 0.5, 0.12);
  }
  PadChord(kIntro + 26, 2, kA, 0.85, 1800, 0.1, 0.8);
  Bass(T(kIntro + 26), Span(kIntro + 26, 2), kA.bass, 0.5, 0.12);
  // Plucks fade in under the pads, opening up towards the title.
  for (int i = 0; i < 4; ++i) {
    // The first arpeggio waits three beats. Lengths come out as 4, 7, 7 and 5 beats, so each ends
    // where the next starts and the last stops at beat 26.
    double b = kIntro + i * 7 + (i == 0 ? 3 : 0);
    Arp(b, kIntro + (i + 1) * 7 - b - (i == 3 ? 2 : 0), chords[i], 0.25 + 0.12 * i, 300 + 300 * i);
  }
  Arp(kIntro + 26, 2, kA, 0.65, 1300);
  ReverseCrash(T(kTitle), 1.6, 0.9);
  Hit(kTitle, 0.8);
  // The first four beats of the theme, an octave up on bells, over the title.
  BellMelody(kTitle, kTheme, kThemeCount, 12, 0.45, 0, 4);
  // A kick on every beat from 20 to 27, rising from 0.25 to 0.53.
  for (int b = 20; b < 28; ++b) Kick(T(kIntro + b), 0.25 + 0.04 * (b - 20));
  Riser(T(kIntro + 22), T(kBuild), 0.6);
}

// Fourteen beats: three bars, then a two-beat fill that lands on the drop.
void Build() {
  const Chord chords[4] = {kDm, kBb, kF, kC};
  for (int bar = 0; bar < 3; ++bar) {
    double b = kBuild + bar * 4;
    // Claps enter only in the third bar, and the first bar has offbeat hats only.
    Drums(b, kFour, bar == 2 ? kBackbeat : nullptr, bar == 0 ? "..x...x...x...x." : kHats16,
          nullptr, 0.85);
    BassBar(b, chords[bar], kOffBass, 0.8, 0.35 + 0.1 * bar);
    PadChord(b, 4, chords[bar], 0.6, 1100 + 200 * bar);
    Arp(b, 4, chords[bar], 0.5, 600 + 200 * bar);
  }
  double b = kBuild + 12;
  Drums(b, "x...x...", nullptr, "-.x.-.x.", nullptr, 0.85, 8);
  Fill(b, 0.9);
  BassBar(b, kC, kOffBass, 0.8, 0.6, 8);
  PadChord(b, 2, kC, 0.6, 1700);
  Arp(b, 2, kC, 0.55, 1200);
  // A long riser from beat 34 carries across the fill into the drop.
  Riser(T(kBuild + 6), T(kDrop), 0.8);
  ReverseCrash(T(kDrop), 1.2, 0.8);
}

// Thirty beats: seven bars cycling the four chords, then a two-beat fill.
void Drop() {
  const Chord chords[4] = {kDm, kBb, kF, kC};
  for (int bar = 0; bar < 7; ++bar) {
    double b = kDrop + bar * 4;
    const Chord& c = chords[bar % 4];
    Drums(b, kFour, kBackbeat, kHatsFull, kOpenOff, 1.0);
    BassBar(b, c, kRollBass, 0.85, 0.8);
    PadChord(b, 4, c, 0.55, 2000);
    Arp(b, 4, c, 0.55, 1100);
    BellBar(b, c, 0.6);
  }
  double b = kDrop + 28;
  Drums(b, "x...x...", nullptr, kHatsFull, nullptr, 1.0, 8);
  Fill(b, 1.0);
  BassBar(b, kC, kRollBass, 0.85, 0.8, 8);
  PadChord(b, 2, kC, 0.55, 2200);
  Arp(b, 2, kC, 0.55, 1300);
  // The downbeat crash and boom; the sum does not depend on where this call sits, since Hit draws
  // nothing from humanise.
  Hit(kDrop, 0.9);
  Riser(T(kDrop + 24), T(kGlare), 0.7);
}

// Twenty-eight beats of half-time groove, seven whole bars, so no fill.
void Glare() {
  const Chord chords[7] = {kDm9, kBbMaj7, kGm9, kA, kDm9, kBbMaj7, kAsus};
  for (int bar = 0; bar < 7; ++bar) {
    double b = kGlare + bar * 4;
    const Chord& c = chords[bar];
    Drums(b, "x.........x.....", "........x.......", "x.-.o.-.x.-.o.-.", nullptr, 0.85);
    // A root held almost the whole bar plus an octave stab on beat 2.5.
    Bass(T(b), Span(b, 3.8), c.bass, 0.75, 0.3);
    Bass(T(b + 2.5), Span(b + 2.5, 0.5), c.bass + 12, 0.5, 0.4);
    PadChord(b, 4, c, 0.95, 2600, 0.15, 0.9);
    // Arpeggios join only from the third bar.
    if (bar >= 2) Arp(b, 4, c, 0.3, 700);
  }
  // The slowed theme spans 28 beats, exactly the section.
  Melody(kGlare, kThemeWide, kThemeWideCount, 0, 0.8, 0.7);
  Hit(kGlare, 0.85);
  Riser(T(kGlare + 20), T(kWeb), 0.8);
  ReverseCrash(T(kWeb), 1.5, 0.8);
}

// Thirty-eight beats: nine bars, then a fill.
void Web() {
  const Chord chords[4] = {kDm, kBb, kF, kC};
  for (int bar = 0; bar < 9; ++bar) {
    double b = kWeb + bar * 4;
    const Chord& c = bar == 8 ? kDm : chords[bar % 4];
    Drums(b, kFour, kBackbeat, kHatsFull, kOpenOff, 1.0);
    BassBar(b, c, kRollBass, 0.85, 0.85);
    PadChord(b, 4, c, 0.5, 2200);
    Arp(b, 4, c, 0.4, 1000);
  }
  double b = kWeb + 36;
  Drums(b, "x...x...", nullptr, kHatsFull, nullptr, 1.0, 8);
  Fill(b, 1.0);
  BassBar(b, kC, kRollBass, 0.85, 0.85, 8);
  PadChord(b, 2, kC, 0.5, 2400);
  // The 32-beat theme covers the first eight bars, and a held D fills the ninth.
  Melody(kWeb, kTheme, kThemeCount, 0, 0.85, 1.0);
  Lead(T(kWeb + 32), Span(kWeb + 32, 3.5), 74, 0.8, 1.0);
  Hit(kWeb, 0.95);
  Crash(T(kWeb + 16), 0.7);
  Riser(T(kWeb + 30), T(kRings), 0.7);
}

// Thirty-two beats: the 16-beat second theme played twice, the repeat brighter and doubled by
// bells an octave up.
void Rings() {
  const Chord chords[4] = {kBbMaj7, kC, kAm7, kDm};
  for (int bar = 0; bar < 8; ++bar) {
    double b = kRings + bar * 4;
    const Chord& c = chords[bar % 4];
    // Toms on fixed offbeats of every bar sit under the dense hats.
    Drums(b, kFour, kBackbeat, "xoxxxoxxxoxxxoxo", nullptr, 0.9);
    Tom(T(b + 0.75), 55, 0.55);
    Tom(T(b + 1.75), 52, 0.5);
    Tom(T(b + 3.5), 48, 0.6);
    BassBar(b, c, "r--r--r-r--r--o-", 0.85, 0.7);
    PadChord(b, 4, c, 0.55, 1800);
    Arp(b, 4, c, 0.75, 1500);
  }
  Melody(kRings, kThemeB, kThemeBCount, 0, 0.75, 0.8);
  Melody(kRings + 16, kThemeB, kThemeBCount, 0, 0.8, 1.0);
  BellMelody(kRings + 16, kThemeB, kThemeBCount, 12, 0.35, 0, 16);
  Hit(kRings, 0.9);
  Riser(T(kRings + 26), T(kGlare2), 0.7);
}

// Twenty-eight beats with a broken kick; the main theme is heard on bells only, cut at beat 28.
void Glare2() {
  const Chord chords[7] = {kDm, kBb, kF, kC, kDm, kBb, kF};
  for (int bar = 0; bar < 7; ++bar) {
    double b = kGlare2 + bar * 4;
    const Chord& c = chords[bar];
    Drums(b, "x.....x...x.....", "........x.......", kHatsFull, nullptr, 0.95);
    BassBar(b, c, kOffBass, 0.85, 0.6);
    PadChord(b, 4, c, 0.75, 2400, 0.1, 0.8);
    Arp(b, 4, c, 0.45, 1200);
  }
  BellMelody(kGlare2, kTheme, kThemeCount, 12, 0.65, 0, 28);
  Hit(kGlare2, 0.9);
  Riser(T(kGlare2 + 20), T(kVortex), 0.8);
  ReverseCrash(T(kVortex), 1.5, 0.9);
}

// Forty-two beats: two lead-in bars on Bb and C, eight bars of the cycle, then a fill.
void Vortex() {
  const Chord intro[2] = {kBb, kC};
  const Chord chords[4] = {kDm, kBb, kF, kC};
  for (int bar = 0; bar < 10; ++bar) {
    double b = kVortex + bar * 4;
    const Chord& c = bar < 2 ? intro[bar] : chords[(bar - 2) % 4];
    Drums(b, kFour, kBackbeat, kHatsFull, kOpenOff, 1.0);
    BassBar(b, c, bar < 2 ? kOffBass : kRollBass, 0.85, 0.9);
    PadChord(b, 4, c, 0.6, bar < 2 ? 1800 + 400 * bar : 3000);
    Arp(b, 4, c, 0.45, 1200);
  }
  double b = kVortex + 40;
  Drums(b, "x...x...", nullptr, kHatsFull, nullptr, 1.0, 8);
  Fill(b, 1.0);
  BassBar(b, kC, kRollBass, 0.85, 0.9, 8);
  PadChord(b, 2, kC, 0.6, 3000);
  // The theme starts with the cycle at bar three and ends at beat 40, doubled an octave down at
  // lower level and brightness.
  Melody(kVortex + 8, kTheme, kThemeCount, 0, 0.85, 1.1);
  Melody(kVortex + 8, kTheme, kThemeCount, -12, 0.5, 0.8);
  Hit(kVortex, 1.0);
  Crash(T(kVortex + 8), 0.8);
  Crash(T(kVortex + 24), 0.7);
  Riser(T(kVortex + 32), T(kCut1), 0.8);
}

// Three one-second cuts, each a chord stab on its own scene, then the drive
// back into the groove before the key change.
void Cuts() {
  // Three stabs two beats apart, each with kicks on both beats and a hi-hat burst.
  const double starts[3] = {kCut1, kCut2, kCut3};
  const Chord chords[3] = {kDm, kBb, kC};
  const int leads[3] = {81, 77, 79};
  for (int i = 0; i < 3; ++i) {
    double b = starts[i];
    Hit(b, 0.9);
    Kick(T(b), 1.0);
    Kick(T(b + 1), 0.9);
    // The third cut has no clap on its second beat; the rising four-clap run that follows takes
    // its place.
    if (i < 2) Clap(T(b + 1), 0.9);
    Bass(T(b), Span(b, 1.8), chords[i].bass, 0.9, 0.9);
    // A near-instant attack and a short release make the pad a stab, not a swell.
    PadChord(b, 2, chords[i], 0.9, 4000, 0.005, 0.3);
    Lead(T(b), Span(b, 1.8), leads[i], 0.8, 1.1);
    Drums(b, nullptr, nullptr, "x-x-x-x-", nullptr, 0.9, 8);
  }
  for (int s = 0; s < 4; ++s) Clap(T(kCut3 + 1 + s * 0.25), 0.6 + 0.1 * s);
  const Chord drive[3] = {kDm, kBb, kC};
  for (int bar = 0; bar < 3; ++bar) {
    double b = kCut4 + bar * 4;
    // Two full bars and one half bar: ten beats that reach kLift exactly, with the fill on the
    // last two.
    int steps = bar == 2 ? 8 : 16;
    Drums(b, kFour, kBackbeat, kHatsFull, kOpenOff, 1.0, steps);
    BassBar(b, drive[bar], kRollBass, 0.85, 0.9, steps);
    PadChord(b, steps / 4.0, drive[bar], 0.6, 3000);
    Arp(b, steps / 4.0, drive[bar], 0.45, 1300);
  }
  Fill(kCut4 + 8, 1.0);
  // Only the first eight beats of the theme, over the drive.
  Melody(kCut4, kTheme, kThemeCount, 0, 0.85, 1.1, 0, 8);
  Riser(T(kCut4 + 4), T(kLift), 0.8);
}

void Lift() {
  // Every chord is up two semitones: the key change to E minor.
  const Chord chords[3] = {Up(kDm, 2), Up(kBb, 2), Up(kF, 2)};
  for (int bar = 0; bar < 3; ++bar) {
    double b = kLift + bar * 4;
    Drums(b, kFour, kBackbeat, kHatsFull, kOpenOff, 1.0);
    BassBar(b, chords[bar], kRollBass, 0.85, 0.95);
    PadChord(b, 4, chords[bar], 0.6, 3200);
    Arp(b, 4, chords[bar], 0.5, 1400);
  }
  // Twelve beats of the theme up two semitones, doubled ten semitones down, one octave under the
  // transposed line.
  Melody(kLift, kTheme, kThemeCount, 2, 0.85, 1.15, 0, 12);
  Melody(kLift, kTheme, kThemeCount, -10, 0.5, 0.8, 0, 12);
  Hit(kLift, 1.0);
}

void Final() {
  // Up two semitones, these are D, C and D.
  const Chord chords[3] = {Up(kC, 2), Up(kBb, 2), Up(kC, 2)};
  for (int bar = 0; bar < 3; ++bar) {
    double b = kFinal + bar * 4;
    // The third bar replaces the backbeat with a clap build into the outro.
    Drums(b, kFour, bar == 2 ? "....x...x.x.xxxx" : kBackbeat, kHatsFull, kOpenOff, 1.0);
    BassBar(b, chords[bar], kRollBass, 0.85, 0.95);
    PadChord(b, 4, chords[bar], 0.6, 3200 + 300 * bar);
    Arp(b, 4, chords[bar], 0.5, 1400 + 300 * bar);
  }
  // Theme beats 12–16 and 20–24, each four beats long, are laid end to end; three hand-placed lead
  // notes finish the line.
  Melody(kFinal, kTheme, kThemeCount, 2, 0.85, 1.15, 12, 16);
  Melody(kFinal + 4, kTheme, kThemeCount, 2, 0.85, 1.15, 20, 24);
  Lead(T(kFinal + 8), Span(kFinal + 8, 1.5), 81, 0.85, 1.15);
  Lead(T(kFinal + 9.5), Span(kFinal + 9.5, 0.5), 78, 0.85, 1.15);
  Lead(T(kFinal + 10), Span(kFinal + 10, 2), 76, 0.85, 1.15);
  Hit(kFinal, 0.9);
  Riser(T(kFinal + 4), T(kOutroBeat), 0.9);
  ReverseCrash(T(kOutroBeat), 2.0, 0.9);
}

// The closing chord rings out under the last picture.
void Outro() {
  // Everything rings from the outro beat; main's Shape later fades the tail to silence.
  double b = kOutroBeat;
  Hit(b, 1.0);
  Kick(T(b), 1.0);
  PadChord(b, 8, kEmAdd9, 1.0, 2600, 0.01, 2.5);
  Bass(T(b), Span(b, 6), kEmAdd9.bass, 0.9, 0.4);
  Lead(T(b), Span(b, 4), 76, 0.85, 1.0);
  const int bells[4] = {88, 83, 79, 76};
  // Four descending bell notes, 1.5 beats apart, alternating sides.
  for (int i = 0; i < 4; ++i) Bell(T(b + 1 + i * 1.5), bells[i], 0.5, i % 2 ? 0.4 : -0.4);
}

}  // namespace

// Beat ranges that main's Shape mutes, with short ramps. They cover the last quarter beat before
// the second, third and fourth cuts and the last half beat before the outro, so each of those
// starts from silence.
const Gap kGaps[] = {
    {kCut2 - 0.25, kCut2}, {kCut3 - 0.25, kCut3}, {kCut4 - 0.25, kCut4}, {kOutroBeat - 0.5, kOutroBeat}};
const int kGapCount = sizeof(kGaps) / sizeof(kGaps[0]);

// Must run after InitMix and before the effects, which read the filled buses and kick list. The
// call order fixes the sequence of humanise draws, so reordering changes velocities even though
// every note keeps its time.
void PlayScore() {
  Intro();
  Build();
  Drop();
  Glare();
  Web();
  Rings();
  Glare2();
  Vortex();
  Cuts();
  Lift();
  Final();
  Outro();
}
