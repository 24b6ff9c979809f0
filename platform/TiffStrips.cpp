#include "TiffStrips.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#include "RowBands.h"

namespace quill {

namespace {

constexpr int kDeflateLevel = 6;
// Strips below which a save compresses on the calling thread alone: a band costs a few
// microseconds to hand to a helper, a strip of 256 KB a few milliseconds.
constexpr int kMinimumBandStrips = 4;

struct FreeCompressor {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Row Y of Pixels as R, G, B samples with horizontal differencing, into To.
void DifferenceRow(const TZelPixels& pixels, int32_t y, uint8_t* to) {
  const uint8_t* from = pixels.GetScanLine(pixels.Left(), pixels.Top() + y);
  uint8_t previous[3] = {0, 0, 0};
  for (int32_t x = 0; x < pixels.Width(); ++x, from += 3, to += 3) {
    // B, G, R in memory; R, G, B in the file.
    for (int i = 0; i < 3; ++i) {
      const uint8_t sample = from[2 - i];
      to[i] = static_cast<uint8_t>(sample - previous[i]);
      previous[i] = sample;
    }
  }
}

}  // namespace

bool MakeTiffStrips(const TZelPixels& pixels, uint32_t rowsPerStrip, std::vector<std::vector<uint8_t>>& strips) {
  const auto height = static_cast<uint32_t>(pixels.Height());
  const size_t rowBytes = size_t{3} * static_cast<size_t>(pixels.Width());
  try {
    strips.assign((height + rowsPerStrip - 1) / rowsPerStrip, {});
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::atomic<bool> made = true;
  RunRowBands(0, static_cast<int>(strips.size()), kMinimumBandStrips, [&](int first, int last) {
    const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(kDeflateLevel));
    std::vector<uint8_t> raw;
    try {
      raw.resize(rowBytes * rowsPerStrip);
      for (int s = first; s < last && compressor != nullptr; ++s) {
        const uint32_t top = static_cast<uint32_t>(s) * rowsPerStrip;
        const uint32_t rows = std::min(rowsPerStrip, height - top);
        for (uint32_t r = 0; r < rows; ++r) DifferenceRow(pixels, static_cast<int32_t>(top + r), raw.data() + r * rowBytes);
        std::vector<uint8_t>& strip = strips[static_cast<size_t>(s)];
        strip.resize(libdeflate_zlib_compress_bound(compressor.get(), rowBytes * rows));
        strip.resize(libdeflate_zlib_compress(compressor.get(), raw.data(), rowBytes * rows, strip.data(), strip.size()));
        if (strip.empty()) made = false;
      }
    } catch (const std::bad_alloc&) {
      made = false;
    }
    if (compressor == nullptr) made = false;
  });
  return made;
}

}  // namespace quill
