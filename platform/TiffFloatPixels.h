// The pixels of a TIFF whose samples are IEEE floating-point numbers (SampleFormat 3),
// which libtiff's RGBA reader refuses: 16-bit (half), 32-bit and 64-bit samples, grey
// (min-is-black or min-is-white) or RGB, in strips or tiles, interleaved or in separate
// planes, under any compression and predictor that libtiff decodes.
//
// Each sample becomes an 8-bit level by one rule: 0.0 is 0 and 1.0 is 255, linearly in
// between, rounded to the nearest level with halves to even. Floating-point pictures
// keep their range in 0..1, so a value below 0 is 0, one above 1 (brighter than white)
// is 255, and NaN is 0. Min-is-white grey is read as 1 - value. Samples beyond the
// colour ones (alpha) are dropped, as they are for every other TIFF.
//
// The file is untrusted: its block sizes are checked against MaxAllocation before
// anything is allocated, and a block that does not decode whole fails the read. At most
// one block per plane is held, and rows reach the sink at most kTiffChunkBytes of 8-bit
// pixels at a time.

#ifndef QUILL_PLATFORM_TIFFFLOATPIXELS_H_
#define QUILL_PLATFORM_TIFFFLOATPIXELS_H_

#include <tiffio.h>

#include <cstdint>

#include "PixelSink.h"

namespace quill {

// The most bytes of pixels a TIFF reader hands its sink at once.
constexpr int64_t kTiffChunkBytes = int64_t{16} << 20;

// Whether the file's samples are floating-point numbers.
bool HasTiffFloatSamples(TIFF* tiff);

// Whether ReadTiffFloatPixels decodes the file's kind of floating-point pixels (see
// above); false for other sample sizes, colour models, or too few samples a pixel.
bool TiffFloatPixelsReadable(TIFF* tiff);

// Reads the Width x Height picture into Sink. False when the file's kind is not
// readable, a block is larger than MaxAllocation bytes or does not decode whole, or
// the sink refuses.
bool ReadTiffFloatPixels(TIFF* tiff, uint32_t width, uint32_t height, int64_t maxAllocation, TPixelSink& sink);

}  // namespace quill

#endif  // QUILL_PLATFORM_TIFFFLOATPIXELS_H_
