// The DCT coefficients of an 8 x 8 block under a quarter turn or a mirror of the
// picture, so that a lossless JPEG save moves a block without decoding it.
//
// A geometry maps output pixel (X, Y) of a block to source pixel (A X + B Y, D X + E Y)
// (up to an offset), with exactly one of A and B, and one of D and E, non-zero and
// either 1 or -1. The output coefficient at frequency (U across, V down) is then the
// source's at (U, V), or at (V, U) when the geometry swaps the axes (A = 0); it is
// negated for an odd frequency along each mirrored source axis, because mirroring
// cos((2x + 1) u pi / 16) about the block's middle multiplies it by (-1)^u.
//
// MakeJpegBlockOrientation turns a geometry into the table that OrientJpegBlock uses;
// OrientJpegBlock writes one block (64 coefficients in natural row-major order) and
// runs in a few dozen instructions on SSE2, which a save does for every block of a
// turned photo.

#ifndef QUILL_PLATFORM_JPEGBLOCKORIENTATION_H_
#define QUILL_PLATFORM_JPEGBLOCKORIENTATION_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace quill {

struct TJpegBlockOrientation {
  // The source frequency (V, U) is read for output (U, V).
  bool Transposed = false;
  // -1 where the output coefficient is negated, else 0, in natural order.
  std::array<int16_t, 64> Negate{};
};

// For the linear part (A, B, D, E) of a geometry, as above.
TJpegBlockOrientation MakeJpegBlockOrientation(int64_t a, int64_t b, int64_t d, int64_t e);

// To := From under Orientation. The two blocks must not overlap.
void OrientJpegBlock(const JCOEF* from, JCOEF* to, const TJpegBlockOrientation& orientation);

}  // namespace quill

#endif  // QUILL_PLATFORM_JPEGBLOCKORIENTATION_H_
