// hsv_wide.cpp - ChangeHsv for eight pixels at a time, one per double lane.
//
// Every value the pixel rule keeps as a single is a double lane rounded to
// single and back (Single), every other step is the same IEEE double
// operation as in the rule, so each lane gives the rule's bytes. Branches
// become selections: every lane works out all cases and keeps its own. A
// group of eight with a hue of 2^31 or more to wrap goes through the pixel
// rule instead.
#include "kernel_sets.h"

#include <algorithm>

#include "wide.h"

namespace {

using Lanes = __m512d;
using Ints = __m256i;  // 32-bit lanes
using Mask = __mmask8;

WIDE_INLINE Lanes Splat(double v) { return _mm512_set1_pd(v); }
WIDE_INLINE Lanes Single(Lanes x) { return _mm512_cvtps_pd(_mm512_cvtpd_ps(x)); }
WIDE_INLINE Lanes Pick(Mask m, Lanes yes, Lanes no) { return _mm512_mask_blend_pd(m, no, yes); }
WIDE_INLINE Lanes Pick(Mask m, double yes, Lanes no) { return Pick(m, Splat(yes), no); }
WIDE_INLINE Mask Less(Lanes a, double b) { return _mm512_cmp_pd_mask(a, Splat(b), _CMP_LT_OQ); }
WIDE_INLINE Mask Greater(Lanes a, double b) { return _mm512_cmp_pd_mask(a, Splat(b), _CMP_GT_OQ); }
WIDE_INLINE Mask AtLeast(Lanes a, double b) { return _mm512_cmp_pd_mask(a, Splat(b), _CMP_GE_OQ); }
WIDE_INLINE Lanes Double(Ints v) { return _mm512_cvtepi32_pd(v); }
WIDE_INLINE Mask Same(Ints a, Ints b) { return _mm256_cmpeq_epi32_mask(a, b); }

struct HsvLanes {
  Lanes h, s, v;
};

// RgbToHsv. Its hue before wrapping lies in [-60, 300], so only the step
// from below 0 is needed.
WIDE_INLINE HsvLanes RgbToHsv(Ints r, Ints g, Ints b) {
  const Ints max = _mm256_max_epi32(_mm256_max_epi32(r, g), b);
  const Ints min = _mm256_min_epi32(_mm256_min_epi32(r, g), b);
  const Lanes v = Double(max), delta = Double(_mm256_sub_epi32(max, min));
  const Mask grey = Same(max, min);  // s = 0 exactly then, max = 0 included
  const Lanes s = Pick(grey, 0.0, Single(delta / v));
  const Mask rMax = Same(r, max), gMax = Same(g, max) & ~rMax;
  // bc - gc is g - b, rc - bc is b - r and gc - rc is r - g, all exact. And
  // 0 + x is x here: a difference of equal whole numbers is +0, not -0.
  const Lanes base = Pick(rMax, 0.0, Pick(gMax, 2.0, Splat(4.0)));
  const Ints gbr = _mm256_mask_blend_epi32(gMax, _mm256_sub_epi32(r, g), _mm256_sub_epi32(b, r));
  const Lanes num = Double(_mm256_mask_blend_epi32(rMax, gbr, _mm256_sub_epi32(g, b)));
  Lanes h = Single(Single(base + num / delta) * 60.0);
  h = Pick(Less(h, 0.0), Single(h + 360.0), h);
  h = Pick(AtLeast(h, 360.0), 0.0, h);
  return {Pick(grey, -1.0, h), s, v};
}

WIDE_INLINE HsvLanes Change(HsvLanes c, const HsvChange& change) {
  if (change.scale) {
    c.h = Single(c.h * change.h);
    c.s = Single(c.s * change.s);
    c.v = Single(c.v * change.v);
  } else {
    c.h = Single(c.h + change.h);
    c.s = Single(c.s + change.s);
    c.v = Single(c.v + change.v);
  }
  c.s = Pick(Greater(c.s, 1.0), 1.0, Pick(Less(c.s, 0.0), 0.0, c.s));
  c.v = Pick(Greater(c.v, 255.0), 255.0, Pick(Less(c.v, 0.0), 0.0, c.v));
  return c;
}

// WrapHue for finite hues below 2^31 in size, through fmod(h, 360) worked
// out exactly: h / 360 rounded to double stays on the same side of every
// whole number as the true quotient (a single below a multiple of 360 lies
// at least 2^-25 of it below, far beyond the rounding), so q is the whole
// quotient, q 360 is a whole number below 2^32, and h - q 360, below 360,
// needs no more bits than h. -0 comes out as +0 (for h a negative multiple
// of 360), which no later step tells apart.
WIDE_INLINE Lanes WrapHue(Lanes h) {
  const Lanes q = _mm512_roundscale_pd(h / Splat(360.0), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  Lanes r = Single(h - q * Splat(360.0));
  r = Pick(Less(r, 0.0), Single(r + 360.0), r);
  r = Pick(AtLeast(r, 360.0), 0.0, r);
  return Pick(AtLeast(h, 0.0) & Less(h, 360.0), h, r);
}

// TruncChannel: 0 to 255 where c is in [0, 256), else (NaN) 0.
WIDE_INLINE Ints Trunc(Lanes c) {
  return _mm512_maskz_cvttpd_epi32(AtLeast(c, 0.0) & Less(c, 256.0), c);
}

struct RgbLanes {
  Ints r, g, b;
};

// HsvToRgb; hues that need wrapping are below 2^31 in size.
WIDE_INLINE RgbLanes HsvToRgb(Lanes h, Lanes s, Lanes v) {
  const Mask finite = Less(_mm512_abs_pd(h), __builtin_inf());
  const Mask grey = ~finite | _mm512_cmp_pd_mask(s, Splat(0.0), _CMP_EQ_OQ);
  const Lanes hh = Single(WrapHue(h) * 0.016666667);
  const Ints i = _mm512_cvttpd_epi32(hh);  // 0 to 5 where not grey
  const Lanes f = hh - Double(i);          // exact: a single less its whole part
  const Lanes one = Splat(1.0);
  const Lanes p = Single((one - s) * v), q = Single((one - s * f) * v);
  const Lanes t = Single((one - (one - f) * s) * v);
  Mask sector[6];
  for (int k = 0; k < 6; ++k) sector[k] = Same(i, _mm256_set1_epi32(k));
  const Lanes r = Pick(sector[1], q, Pick(sector[2] | sector[3], p, Pick(sector[4], t, v)));
  const Lanes g = Pick(sector[0], t, Pick(sector[3], q, Pick(sector[4] | sector[5], p, v)));
  const Lanes b = Pick(sector[0] | sector[1], p, Pick(sector[2], t, Pick(sector[5], q, v)));
  return {Trunc(Pick(grey, v, r)), Trunc(Pick(grey, v, g)), Trunc(Pick(grey, v, b))};
}

// Byte 3k + channel of 24 bytes into 32-bit lane k.
WIDE_INLINE Ints Channel(__m256i bytes, int channel) {
  const __m256i first = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
  const __m256i index = _mm256_add_epi32(first, _mm256_set1_epi32(channel));
  return _mm256_maskz_permutexvar_epi8(0x11111111u, index, bytes);
}

// Lane k's low byte of r, g and b to bytes 3k, 3k + 1, 3k + 2.
WIDE_INLINE __m256i Interleave(RgbLanes c) {
  const __m256i words =
      _mm256_or_si256(c.r, _mm256_or_si256(_mm256_slli_epi32(c.g, 8), _mm256_slli_epi32(c.b, 16)));
  const __m256i index = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21,
                                         22, 24, 25, 26, 28, 29, 30, 0, 0, 0, 0, 0, 0, 0, 0);
  return _mm256_permutexvar_epi8(index, words);
}

// The pixel rule for a group the lanes leave out.
void ChangeEach(const uint8_t* in, uint8_t* out, size_t pixels, const HsvChange& change) {
  for (size_t k = 0; k < pixels; ++k) {
    const Rgb c = ChangeHsv({in[3 * k], in[3 * k + 1], in[3 * k + 2]}, change);
    out[3 * k] = c.r;
    out[3 * k + 1] = c.g;
    out[3 * k + 2] = c.b;
  }
}

// A run of up to kRun pixels in two passes, so that the long chains of
// dependent steps of neighbouring groups overlap: RGB to changed HSV for
// every group, then back to RGB.
constexpr size_t kRun = 64;

}  // namespace

WIDE void ChangeHsvLanes(const uint8_t* in, uint8_t* out, size_t pixels, const HsvChange& change) {
  HsvLanes hsv[kRun / 8];
  for (size_t run = 0; run < pixels; run += kRun) {
    const size_t end = pixels - run < kRun ? pixels : run + kRun;
    for (size_t at = run; at < end; at += 8) {
      const __mmask32 bytes = (1u << (3 * std::min<size_t>(end - at, 8))) - 1;
      const __m256i rgb = _mm256_maskz_loadu_epi8(bytes, in + 3 * at);
      hsv[(at - run) / 8] =
          Change(RgbToHsv(Channel(rgb, 0), Channel(rgb, 1), Channel(rgb, 2)), change);
    }
    for (size_t at = run; at < end; at += 8) {
      const HsvLanes& c = hsv[(at - run) / 8];
      const size_t count = std::min<size_t>(end - at, 8);
      const Lanes size = _mm512_abs_pd(c.h);
      if (AtLeast(size, 0x1p31) & Less(size, __builtin_inf()))
        ChangeEach(in + 3 * at, out + 3 * at, count, change);
      else
        _mm256_mask_storeu_epi8(out + 3 * at, (1u << (3 * count)) - 1,
                                Interleave(HsvToRgb(c.h, c.s, c.v)));
    }
  }
}
