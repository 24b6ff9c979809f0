#include "JpegBlockOrientation.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quill {

TJpegBlockOrientation MakeJpegBlockOrientation(int64_t a, int64_t b, int64_t d, int64_t e) {
  TJpegBlockOrientation o;
  o.Transposed = a == 0;
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      // Across the output, source X steps by A (or Y by D when transposed); down it, by B
      // (or E): a negative step mirrors that source axis.
      const bool negate = o.Transposed ? (b < 0 && (v & 1)) != (d < 0 && (u & 1))
                                       : (a < 0 && (u & 1)) != (e < 0 && (v & 1));
      o.Negate[static_cast<size_t>(v * 8 + u)] = negate ? -1 : 0;
    }
  }
  return o;
}

#if defined(__SSE2__)

void OrientJpegBlock(const JCOEF* from, JCOEF* to, const TJpegBlockOrientation& orientation) {
  static_assert(sizeof(JCOEF) == 2, "eight coefficients a 128-bit row");
  __m128i r[8];
  for (int v = 0; v < 8; ++v) r[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + v * 8));
  if (orientation.Transposed) {
    // Pairs of rows interleaved by 16, then 32, then 64 bits: row V of the result
    // holds column V of the block.
    __m128i a[8], b[8];
    for (int i = 0; i < 4; ++i) {
      a[2 * i] = _mm_unpacklo_epi16(r[2 * i], r[2 * i + 1]);
      a[2 * i + 1] = _mm_unpackhi_epi16(r[2 * i], r[2 * i + 1]);
    }
    for (int i = 0; i < 2; ++i) {
      b[4 * i] = _mm_unpacklo_epi32(a[4 * i], a[4 * i + 2]);
      b[4 * i + 1] = _mm_unpackhi_epi32(a[4 * i], a[4 * i + 2]);
      b[4 * i + 2] = _mm_unpacklo_epi32(a[4 * i + 1], a[4 * i + 3]);
      b[4 * i + 3] = _mm_unpackhi_epi32(a[4 * i + 1], a[4 * i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
      r[2 * i] = _mm_unpacklo_epi64(b[i], b[i + 4]);
      r[2 * i + 1] = _mm_unpackhi_epi64(b[i], b[i + 4]);
    }
  }
  for (int v = 0; v < 8; ++v) {
    // (x ^ m) - m negates x where m is -1 and keeps it where m is 0.
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(orientation.Negate.data() + v * 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + v * 8), _mm_sub_epi16(_mm_xor_si128(r[v], m), m));
  }
}

#else

void OrientJpegBlock(const JCOEF* from, JCOEF* to, const TJpegBlockOrientation& orientation) {
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      const int k = v * 8 + u;
      const int m = orientation.Negate[static_cast<size_t>(k)];
      to[k] = static_cast<JCOEF>((from[orientation.Transposed ? u * 8 + v : k] ^ m) - m);
    }
  }
}

#endif

}  // namespace quill
