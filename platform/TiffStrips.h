// The pixel data of the TIFF files the program writes: 8-bit R, G, B strips with
// horizontal differencing (each sample minus the same sample of the pixel before it in
// the row, TIFF's predictor 2), compressed with Deflate at level 6 in the zlib format
// (TIFF's compression 8).
//
// MakeTiffStrips cuts the rows into strips of RowsPerStrip rows (the last may hold
// fewer) and gives each its compressed bytes. Deflate is the whole cost of a TIFF save,
// so the strips are compressed with libdeflate, which takes a fraction of zlib's time
// for the same level, in bands of strips on a few threads (see RowBands.h); the bytes
// do not depend on how the strips were banded. False when memory runs short.

#ifndef QUILL_PLATFORM_TIFFSTRIPS_H_
#define QUILL_PLATFORM_TIFFSTRIPS_H_

#include <cstdint>
#include <vector>

#include "ZelBitmap.h"

namespace quill {

// Pixels is 24-bit B, G, R.
bool MakeTiffStrips(const TZelPixels& pixels, uint32_t rowsPerStrip, std::vector<std::vector<uint8_t>>& strips);

}  // namespace quill

#endif  // QUILL_PLATFORM_TIFFSTRIPS_H_
