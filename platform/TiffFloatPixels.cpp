/*
 * Converts TIFF pixels stored as IEEE floating-point samples into 24-bit B, G, R rows handed to a
 * pixel sink. ReadLayout checks the directory and fills a TFloatLayout, which ReadTiffFloatPixels
 * uses to size its blocks against MaxAllocation. The image is walked in bands of one strip or tile
 * height, each band in pieces of at most chunk rows. For each piece, every block column and plane
 * is loaded into its plane's TBlock, its samples are turned into levels by SampleValue and Level,
 * and the rows are committed. Sink.Begin precedes every Rows and Commit call.
 */
#include "TiffFloatPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ZelUtils.h"

namespace quill {

namespace {

// What the directory says of the samples, once it passed ReadLayout.
struct TFloatLayout {
  // Bits divided by 8: 16 gives 2 (half), 32 gives 4, 64 gives 8.
  uint32_t Bytes = 0;          // per sample: 2, 4 or 8
  uint32_t SamplesPerPixel = 0;
  uint32_t Channels = 0;       // the colour samples used: 1 grey, 3 RGB
  bool Planes = false;         // each sample in a plane of its own
  bool MinIsWhite = false;
};

bool ReadLayout(TIFF* tiff, TFloatLayout& layout) {
  uint16_t format = SAMPLEFORMAT_UINT, bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  if (format != SAMPLEFORMAT_IEEEFP || (bits != 16 && bits != 32 && bits != 64)) return false;
  // Photometric is read without a default, so a file lacking the tag is refused rather than
  // guessed.
  if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1) return false;
  if (photometric == PHOTOMETRIC_RGB) {
    layout.Channels = 3;
  } else if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
    layout.Channels = 1;
  } else {
    return false;
  }
  // Extra samples pass: RGB with 4 samples keeps 3 channels, and the fourth is stepped over when
  // reading; RGB with 1 sample fails.
  if (samples < layout.Channels) return false;
  layout.Bytes = bits / 8u;
  layout.SamplesPerPixel = samples;
  layout.Planes = planar == PLANARCONFIG_SEPARATE;
  layout.MinIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
  return true;
}

// A half-precision number: 1 sign bit, 5 exponent bits (bias 15), 10 fraction bits.
double HalfValue(uint16_t half) {
  const int exponent = (half >> 10) & 0x1F;
  const int fraction = half & 0x3FF;
  double value = 0;
  if (exponent == 0) {
    // Subnormal: fraction times 2^-24, so fraction 1 gives 2^-24.
    value = std::ldexp(fraction, -24);
  } else if (exponent == 31) {
    value = fraction == 0 ? HUGE_VAL : NAN;
  } else {
    // The implicit leading 1 adds 1024: 0x3C00 has exponent 15 and fraction 0, giving 1024 x 2^-10
    // = 1.0.
    value = std::ldexp(fraction + 1024, exponent - 25);
  }
  return (half & 0x8000) != 0 ? -value : value;
}

double SampleValue(const uint8_t* at, uint32_t bytes) {
  if (bytes == 2) {
    uint16_t half;
    // memcpy reads the sample whatever the alignment of its bytes in the block.
    std::memcpy(&half, at, 2);
    return HalfValue(half);
  }
  if (bytes == 4) {
    float single;
    std::memcpy(&single, at, 4);
    return single;
  }
  double value;
  std::memcpy(&value, at, 8);
  return value;
}

uint8_t Level(double value) {
  if (!(value > 0)) return 0;  // NaN too
  if (value >= 1) return 255;
  // 0.5 gives 127.5, which rounds to the even level 128.
  return static_cast<uint8_t>(RoundHalfEven(value * 255));
}

// One decoded strip or tile of one plane, kept while rows of it are still wanted.
struct TBlock {
  // UINT32_MAX means no block is held; load sets it before decoding, so a failed read never leaves
  // a stale index.
  uint32_t Index = UINT32_MAX;
  std::vector<uint8_t> Bytes;
  uint64_t Size = 0;  // the bytes the decoder gave
};

}  // namespace

bool HasTiffFloatSamples(TIFF* tiff) {
  uint16_t format = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  return format == SAMPLEFORMAT_IEEEFP;
}

bool TiffFloatPixelsReadable(TIFF* tiff) {
  TFloatLayout layout;
  return ReadLayout(tiff, layout);
}

bool ReadTiffFloatPixels(TIFF* tiff, uint32_t width, uint32_t height, int64_t maxAllocation, TPixelSink& sink) {
  TFloatLayout layout;
  if (!ReadLayout(tiff, layout)) return false;
  const bool tiled = TIFFIsTiled(tiff) != 0;
  uint32_t blockWidth = width, blockHeight = 0;
  if (tiled) {
    if (TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blockWidth) != 1 ||
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockHeight) != 1) {
      return false;
    }
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &blockHeight);
    // The rows-per-strip value can exceed the image height; clamping keeps the band and chunk
    // arithmetic within the picture.
    blockHeight = std::min(blockHeight, height);
  }
  if (blockWidth == 0 || blockHeight == 0 || uint64_t{blockWidth} * blockHeight > static_cast<uint64_t>(maxAllocation)) {
    return false;
  }
  // A block's rows, as libtiff sizes them, must hold every sample the loops below read.
  const uint64_t samplesInBlock = layout.Planes ? 1 : layout.SamplesPerPixel;
  const uint64_t blockRowBytes = uint64_t{blockWidth} * samplesInBlock * layout.Bytes;
  const uint64_t blockSize = tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
  // Checks that the block holds blockHeight full rows and fits MaxAllocation before blocks are
  // allocated.
  if (blockSize < blockRowBytes * blockHeight || blockSize > static_cast<uint64_t>(maxAllocation)) return false;

  const uint32_t planes = layout.Planes ? layout.Channels : 1;
  std::vector<TBlock> blocks(planes);
  for (TBlock& block : blocks) block.Bytes.resize(static_cast<size_t>(blockSize));
  // Only the part of a block that the decoder gave is read: the last strip may be short.
  auto load = [&](TBlock& block, uint32_t index, uint32_t rows) {
    if (block.Index != index) {
      block.Index = UINT32_MAX;
      const tmsize_t got = tiled ? TIFFReadEncodedTile(tiff, index, block.Bytes.data(), static_cast<tmsize_t>(blockSize))
                                 : TIFFReadEncodedStrip(tiff, index, block.Bytes.data(), static_cast<tmsize_t>(blockSize));
      if (got < 0) return false;
      block.Index = index;
      block.Size = static_cast<uint64_t>(got);
    }
    // A short last strip passes when it covers the rows needed so far; e.g. 3 of 16 rows with 3
    // rows asked.
    return block.Size >= blockRowBytes * rows;
  };

  if (!sink.Begin(static_cast<int32_t>(width), static_cast<int32_t>(height))) return false;
  // Rows per piece for about kTiffChunkBytes of output: width 4000 gives 16777216 / 12000 = 1398
  // rows, clamped to 1..blockHeight, so a piece never crosses a band.
  const auto chunk = static_cast<uint32_t>(
      std::clamp<int64_t>(kTiffChunkBytes / (int64_t{3} * width), 1, static_cast<int64_t>(blockHeight)));
  for (uint32_t top = 0; top < height; top += blockHeight) {
    const uint32_t bandRows = std::min(blockHeight, height - top);
    for (uint32_t first = top; first < top + bandRows; first += chunk) {
      const uint32_t rows = std::min(chunk, top + bandRows - first);
      int64_t stride = 0;
      uint8_t* to = sink.Rows(static_cast<int32_t>(first), static_cast<int32_t>(rows), stride);
      if (to == nullptr) return false;
      for (uint32_t left = 0; left < width; left += blockWidth) {
        const uint32_t columns = std::min(blockWidth, width - left);
        for (uint32_t plane = 0; plane < planes; ++plane) {
          // The block index comes from the band's top; rows inside the block are addressed as
          // first - top.
          const uint32_t index = tiled ? TIFFComputeTile(tiff, left, top, 0, static_cast<uint16_t>(plane))
                                       : TIFFComputeStrip(tiff, top, static_cast<uint16_t>(plane));
          TBlock& block = blocks[plane];
          // The strip or tile holds the band's rows up to the end of this piece.
          if (!load(block, index, first - top + rows)) return false;
          // Plane P holds channel P; an interleaved block holds every channel.
          const uint32_t firstChannel = layout.Planes ? plane : 0;
          const uint32_t lastChannel = layout.Planes ? plane + 1 : layout.Channels;
          for (uint32_t r = 0; r < rows; ++r) {
            // Each block row is blockRowBytes long, so pixels to the right of blockWidth in a
            // partial tile are never read.
            const uint8_t* from = block.Bytes.data() + blockRowBytes * (first - top + r);
            uint8_t* pixel = to + stride * r + size_t{3} * left;
            // Steps over every sample of the pixel, extra ones too, but only colour channels are
            // converted.
            for (uint32_t x = 0; x < columns; ++x, pixel += 3, from += samplesInBlock * layout.Bytes) {
              for (uint32_t channel = firstChannel; channel < lastChannel; ++channel) {
                const double value = SampleValue(from + (layout.Planes ? 0 : channel * layout.Bytes), layout.Bytes);
                // Min-is-white grey is inverted before clamping: 0.0 becomes 255.
                const uint8_t level = Level(layout.MinIsWhite ? 1 - value : value);
                if (layout.Channels == 1) {
                  pixel[0] = pixel[1] = pixel[2] = level;
                } else {
                  pixel[2 - channel] = level;  // R, G, B into B, G, R
                }
              }
            }
          }
        }
      }
      // Committed only after every block column and plane has filled the piece's rows.
      sink.Commit(static_cast<int32_t>(first), static_cast<int32_t>(rows));
    }
  }
  return true;
}

}  // namespace quill
