// TIFFs of floating-point samples, as scientific and HDR programs write them, read
// through the image codecs.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "ImageCodecs.h"

namespace {

namespace fs = std::filesystem;

using TiffFloatPixels = quill::CodecTest;

// Sample values and the 8-bit level each must give: 0..1 maps to 0..255, rounded to
// the nearest level with halves to even, and everything outside clips. Every value is
// exact at 16, 32 and 64 bits.
struct TLevel {
  double Value;
  int Level;
  int WhiteLevel;  // of 1 - Value: how min-is-white grey reads it
};
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();
const std::vector<TLevel> kLevels = {
    {0, 0, 255},
    {1, 255, 0},
    {0.5, 128, 128},  // 127.5 both ways: halves go to the even level
    {0.25, 64, 191},  // 63.75 and 191.25
    {0.125, 32, 223},
    {-0.5, 0, 255},
    {2, 255, 0},
    {kNaN, 0, 0},
    {kInfinity, 255, 0},
    {-kInfinity, 0, 255},
    {0x1p-9, 0, 255},  // 0.498 and 254.502
    {0x3p-9, 1, 254},
    {0.99609375, 254, 1},
    {0x1p-24, 0, 255},  // the smallest half above 0
};
// The value table's entry for sample S of pixel (X, Y).
size_t Entry(int x, int y, int s) { return static_cast<size_t>(x + 2 * y + 5 * s) % kLevels.size(); }

// A half-precision number's bits for the table's values.
uint16_t HalfBits(double value) {
  if (value != value) return 0x7E00;
  const uint16_t sign = std::signbit(value) ? 0x8000 : 0;
  value = std::fabs(value);
  if (value == kInfinity) return sign | 0x7C00;
  if (value == 0) return sign;
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);  // value = fraction * 2^exponent, fraction in [0.5, 1)
  if (exponent - 1 < -14) return sign | static_cast<uint16_t>(std::ldexp(value, 24));  // subnormal
  return sign | static_cast<uint16_t>((exponent + 14) << 10) |
         static_cast<uint16_t>(std::ldexp(fraction * 2 - 1, 10));
}

struct TFloatTiff {
  const char* Name;
  int Bits = 32;
  uint16_t Photometric = PHOTOMETRIC_MINISBLACK;
  int Samples = 1;  // beyond the colour samples: alpha
  bool Tiled = false;
  bool Planes = false;
  uint16_t Compression = COMPRESSION_NONE;
  // 3: the floating-point predictor. (libtiff 4.5 writes it wrongly into big-endian
  // files: its own reader gets other values back.)
  uint16_t Predictor = 1;
  const char* Mode = "w";  // "wb": big-endian
};

constexpr int kWidth = 20;
constexpr int kHeight = 18;

// A kWidth x kHeight TIFF of the layout: strips of 4 rows (the last one short) or tiles
// of 16 x 16 (the last ones partly outside), sample S of pixel (X, Y) the table's
// Entry(X, Y, S), the alpha samples 1.
void WriteFloatTiff(const fs::path& fileName, const TFloatTiff& file) {
  TIFF* tiff = TIFFOpen(fileName.c_str(), file.Mode);
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, file.Bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, file.Samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, file.Photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, file.Planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, file.Compression);
  if (file.Predictor != 1) TIFFSetField(tiff, TIFFTAG_PREDICTOR, file.Predictor);
  const int colours = file.Photometric == PHOTOMETRIC_RGB ? 3 : 1;
  if (file.Samples > colours) {
    const uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alpha);
  }
  const int bytes = file.Bits / 8;
  auto put = [&](std::vector<uint8_t>& to, size_t at, int x, int y, int s) {
    const double value = s >= colours ? 1.0 : kLevels[Entry(x, y, s)].Value;
    uint8_t* p = to.data() + at * static_cast<size_t>(bytes);
    if (file.Bits == 16) {
      const uint16_t half = HalfBits(value);
      std::memcpy(p, &half, 2);
    } else if (file.Bits == 32) {
      const float single = static_cast<float>(value);
      std::memcpy(p, &single, 4);
    } else if (file.Bits == 64) {
      std::memcpy(p, &value, 8);
    } else {
      std::memset(p, 0x3F, static_cast<size_t>(bytes));  // a width no reader here takes
    }
  };
  const int planes = file.Planes ? file.Samples : 1;
  const int perPixel = file.Planes ? 1 : file.Samples;
  const int blockWidth = file.Tiled ? 16 : kWidth;
  const int blockHeight = file.Tiled ? 16 : 4;
  if (file.Tiled) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
  }
  std::vector<uint8_t> block(static_cast<size_t>(blockWidth * blockHeight * perPixel * bytes));
  for (int plane = 0; plane < planes; ++plane) {
    for (int top = 0; top < kHeight; top += blockHeight) {
      for (int left = 0; left < kWidth; left += blockWidth) {
        std::fill(block.begin(), block.end(), 0);
        const int rows = file.Tiled ? blockHeight : std::min(blockHeight, kHeight - top);
        for (int y = 0; y < rows; ++y) {
          for (int x = 0; x < blockWidth; ++x) {
            for (int s = 0; s < perPixel; ++s) {
              put(block, static_cast<size_t>((y * blockWidth + x) * perPixel + s), left + x, top + y,
                  file.Planes ? plane : s);
            }
          }
        }
        const tmsize_t size = static_cast<tmsize_t>(rows * blockWidth * perPixel * bytes);
        if (file.Tiled) {
          ASSERT_GE(TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, static_cast<uint16_t>(plane)),
                                         block.data(), size), 0);
        } else {
          ASSERT_GE(TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, top, static_cast<uint16_t>(plane)),
                                          block.data(), size), 0);
        }
      }
    }
  }
  TIFFClose(tiff);
}

TEST_F(TiffFloatPixels, EveryLayoutMapsZeroToOneOntoTheLevels) {
  const TFloatTiff layouts[] = {
      {"grey32-strips.tif"},
      {"rgb32-tiles-deflate-predictor.tif", 32, PHOTOMETRIC_RGB, 3, true, false, COMPRESSION_ADOBE_DEFLATE, 3},
      {"rgb32-deflate-bigendian.tif", 32, PHOTOMETRIC_RGB, 3, false, false, COMPRESSION_ADOBE_DEFLATE, 1, "wb"},
      {"rgb32-tiles-bigendian.tif", 32, PHOTOMETRIC_RGB, 3, true, false, COMPRESSION_NONE, 1, "wb"},
      {"rgba32-planes-lzw.tif", 32, PHOTOMETRIC_RGB, 4, false, true, COMPRESSION_LZW},
      {"greyalpha32-tiled-planes.tif", 32, PHOTOMETRIC_MINISBLACK, 2, true, true},
      {"grey64-min-is-white.tif", 64, PHOTOMETRIC_MINISWHITE},
      {"rgb16-deflate-predictor.tif", 16, PHOTOMETRIC_RGB, 3, false, false, COMPRESSION_ADOBE_DEFLATE, 3},
      {"grey16-bigendian.tif", 16, PHOTOMETRIC_MINISBLACK, 1, false, false, COMPRESSION_NONE, 1, "wb"},
  };
  for (const TFloatTiff& layout : layouts) {
    SCOPED_TRACE(layout.Name);
    WriteFloatTiff(Path(layout.Name), layout);
    TZelLTBitmap image;
    quill::TImageRawFormat format;
    quill::TImageMetadata metadata;
    quill::TImageLoadFailure failure;
    ASSERT_TRUE(quill::LoadImageFile(Path(layout.Name), image, format, metadata, failure));
    EXPECT_EQ(format, quill::TImageRawFormat::Tiff);
    ASSERT_EQ(image.GetWidth(), kWidth);
    ASSERT_EQ(image.GetHeight(), kHeight);
    const bool rgb = layout.Photometric == PHOTOMETRIC_RGB;
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = image.GetPixels().GetPixelAddress(x, y);
        for (int s = 0; s < 3; ++s) {
          const TLevel& expected = kLevels[Entry(x, y, rgb ? s : 0)];
          const int level = layout.Photometric == PHOTOMETRIC_MINISWHITE ? expected.WhiteLevel : expected.Level;
          if (p[2 - s] != level && wrong++ == 0) {
            first = "pixel " + std::to_string(x) + ", " + std::to_string(y) + " channel " + std::to_string(s) +
                    " is " + std::to_string(p[2 - s]) + ", not " + std::to_string(level);
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0) << first;
    // The open dialog's preview reads the same rows.
    QImage thumbnail;
    EXPECT_TRUE(quill::MakeThumbnail(Path(layout.Name), 10, 10, thumbnail));
    EXPECT_EQ(thumbnail.size(), QSize(10, 9));
  }
}

// A kind of floating-point TIFF that no reader here takes says so; a cut one is damaged.
TEST_F(TiffFloatPixels, KindsNotReadAreUnsupportedAndCutFilesDamaged) {
  const std::pair<TFloatTiff, quill::TImageLoadFailure> cases[] = {
      {{"grey24.tif", 24}, quill::TImageLoadFailure::Unsupported},
      {{"lab32.tif", 32, PHOTOMETRIC_CIELAB, 3}, quill::TImageLoadFailure::Unsupported},
      {{"cmyk32.tif", 32, PHOTOMETRIC_SEPARATED, 4}, quill::TImageLoadFailure::Unsupported},
      {{"rgb-in-one-sample.tif", 32, PHOTOMETRIC_RGB, 1}, quill::TImageLoadFailure::Unsupported},
  };
  TZelLTBitmap image;
  quill::TImageRawFormat format;
  quill::TImageMetadata metadata;
  for (const auto& [file, why] : cases) {
    WriteFloatTiff(Path(file.Name), file);
    quill::TImageLoadFailure failure = quill::TImageLoadFailure::None;
    EXPECT_FALSE(quill::LoadImageFile(Path(file.Name), image, format, metadata, failure)) << file.Name;
    EXPECT_EQ(failure, why) << file.Name;
    EXPECT_TRUE(image.IsEmpty());
  }
  // Compressed pixels that do not inflate: libtiff writes them ahead of the directory,
  // from offset 8, so the directory still reads.
  for (const TFloatTiff& file : {TFloatTiff{"grey32.tif", 32, PHOTOMETRIC_MINISBLACK, 1, false, false, COMPRESSION_ADOBE_DEFLATE},
                                 TFloatTiff{"rgb32-tiles.tif", 32, PHOTOMETRIC_RGB, 3, true, false, COMPRESSION_ADOBE_DEFLATE}}) {
    WriteFloatTiff(Path(file.Name), file);
    std::vector<uint8_t> bytes = quill::FileBytes(Path(file.Name));
    std::fill(bytes.begin() + 8, bytes.begin() + 24, uint8_t{0xFF});
    quill::WriteBytes(Path(file.Name), bytes);
    quill::TImageLoadFailure failure = quill::TImageLoadFailure::None;
    EXPECT_FALSE(quill::LoadImageFile(Path(file.Name), image, format, metadata, failure)) << file.Name;
    EXPECT_EQ(failure, quill::TImageLoadFailure::Damaged) << file.Name;
  }
}

}  // namespace
