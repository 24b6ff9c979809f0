// GIFs whose LZW minimum code size is above 8, which giflib refuses and other readers
// decode, read through the image codecs.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "ImageCodecs.h"

namespace {

using quill::TGifColour;
using quill::TGifFrameContent;

using GifLzw = quill::CodecTest;

// 256 colours, each a different mix, so that a wrong index shows.
std::vector<TGifColour> Palette(int count) {
  std::vector<TGifColour> colours;
  for (int i = 0; i < count; ++i) {
    colours.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
  }
  return colours;
}

// Pixel values up to Limit - 1, with runs of one value (which code as "a string
// followed by its own first value") and repeats (which code as table entries).
std::vector<uint16_t> Values(int width, int height, int limit) {
  std::vector<uint16_t> values;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int value = (y % 4 == 0 ? 5 : x / 3 * 37 + y * 11 + (x * y) % 7) % limit;
      values.push_back(static_cast<uint16_t>(value));
    }
  }
  return values;
}

// Every pixel of Image against the frame's values at (Left, Top) in stored row order,
// interlaced or not, each value looked up in Colours (beyond them: black).
void ExpectFrame(const TZelLTBitmap& image, const TGifFrameContent& frame, const std::vector<TGifColour>& colours,
                 const std::vector<uint16_t>& rowsInOrder) {
  int wrong = 0;
  std::string first;
  for (int y = 0; y < frame.Height; ++y) {
    for (int x = 0; x < frame.Width; ++x) {
      const uint16_t value = rowsInOrder[static_cast<size_t>(y * frame.Width + x)];
      const TGifColour c = value < colours.size() ? colours[value] : TGifColour{0, 0, 0};
      const uint8_t* p = image.GetPixels().GetPixelAddress(frame.Left + x, frame.Top + y);
      if ((p[2] != c.Red || p[1] != c.Green || p[0] != c.Blue) && wrong++ == 0) {
        first = "pixel " + std::to_string(x) + ", " + std::to_string(y) + " of value " + std::to_string(value);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << first;
}

TEST_F(GifLzw, EveryMinimumCodeSizeDecodesAsCoded) {
  const std::vector<TGifColour> colours = Palette(256);
  // 9 and 10 with values beyond the table; 11 over enough pixels that the 12-bit table
  // fills, both when the coder then clears it and when it goes on with it full; 8 and 2
  // through giflib, as before.
  struct TCase {
    int CodeSize;
    int Limit;
    bool ClearWhenFull;
  };
  for (const TCase c : {TCase{9, 300, true}, TCase{10, 1024, true}, TCase{11, 2048, true}, TCase{11, 2048, false},
                        TCase{8, 256, true}, TCase{2, 4, true}}) {
    SCOPED_TRACE("code size " + std::to_string(c.CodeSize) + (c.ClearWhenFull ? "" : ", table kept full"));
    TGifFrameContent frame{0, 0, 150, 60, false, {}, Values(150, 60, c.Limit), c.CodeSize, c.ClearWhenFull};
    quill::WriteBytes(Path("wide.gif"), quill::WriteOneFrameGif(150, 60, colours, frame));
    TZelLTBitmap image;
    quill::TImageRawFormat format;
    quill::TImageMetadata metadata;
    quill::TImageLoadFailure failure;
    ASSERT_TRUE(quill::LoadImageFile(Path("wide.gif"), image, format, metadata, failure));
    EXPECT_EQ(format, quill::TImageRawFormat::Gif);
    ASSERT_EQ(image.GetWidth(), 150);
    ASSERT_EQ(image.GetHeight(), 60);
    ExpectFrame(image, frame, colours, frame.Values);
    QImage thumbnail;
    EXPECT_TRUE(quill::MakeThumbnail(Path("wide.gif"), 30, 30, thumbnail));
  }
}

TEST_F(GifLzw, AnInterlacedFrameWithItsOwnTableLandsInPlace) {
  // A 7 x 11 frame at (3, 2) of a 12 x 15 screen: its rows come in the four passes.
  const std::vector<TGifColour> local = Palette(4);
  const std::vector<uint16_t> rows = Values(7, 11, 4);
  std::vector<uint16_t> passes;
  for (const auto [start, step] : {std::array{0, 8}, std::array{4, 8}, std::array{2, 4}, std::array{1, 2}}) {
    for (int y = start; y < 11; y += step) passes.insert(passes.end(), rows.begin() + y * 7, rows.begin() + y * 7 + 7);
  }
  const TGifFrameContent frame{3, 2, 7, 11, true, local, passes, 9};
  const std::vector<TGifColour> global = {{9, 9, 9}, {200, 0, 0}};
  TZelLTBitmap image;
  quill::TImageRawFormat format;
  quill::TImageMetadata metadata;
  ASSERT_TRUE(quill::DecodeImage(quill::WriteOneFrameGif(12, 15, global, frame), image, format, metadata));
  ExpectFrame(image, frame, local, rows);
  const uint8_t* corner = image.GetPixels().GetPixelAddress(11, 14);  // outside the frame: the background
  EXPECT_EQ((std::array<int, 3>{corner[2], corner[1], corner[0]}), (std::array<int, 3>{9, 9, 9}));
}

// Codes of Bits bits, least significant first, in one sub-block, after a screen of
// 4 x 1 with two colours and a frame of minimum code size CodeSize.
std::vector<uint8_t> GifOfCodes(int codeSize, int bits, const std::vector<uint32_t>& codes) {
  std::vector<uint8_t> data;
  uint32_t buffer = 0;
  int count = 0;
  for (const uint32_t code : codes) {
    buffer |= code << count;
    for (count += bits; count >= 8; count -= 8, buffer >>= 8) data.push_back(static_cast<uint8_t>(buffer));
  }
  if (count > 0) data.push_back(static_cast<uint8_t>(buffer));
  // (Built byte by byte: GCC 12 misreads an insert after a list's end as out of bounds.)
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                              ',', 0, 0, 0, 0, 4, 0, 1, 0, 0, static_cast<uint8_t>(codeSize)};
  gif.push_back(static_cast<uint8_t>(data.size()));
  for (const uint8_t byte : data) gif.push_back(byte);
  gif.push_back(0);
  gif.push_back(';');
  return gif;
}

TEST_F(GifLzw, DataThatDoesNotDecodeIsDamaged) {
  // Minimum code size 9: clear 512, end 513, the first entry 514, codes of 10 bits.
  const std::vector<uint8_t> sound = GifOfCodes(9, 10, {512, 1, 0, 514, 513});
  TZelLTBitmap image;
  quill::TImageRawFormat format;
  quill::TImageMetadata metadata;
  ASSERT_TRUE(quill::DecodeImage(sound, image, format, metadata));  // 1, 0, then 514 = "1 0"
  for (int x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixels().GetPixelAddress(x, 0)[0], x % 2 == 0 ? 255 : 0) << x;
  const std::pair<const char*, std::vector<uint8_t>> damaged[] = {
      {"a code beyond the table", GifOfCodes(9, 10, {512, 1, 0, 600, 513})},
      {"a first code that is no pixel value", GifOfCodes(9, 10, {512, 514, 1, 0, 513})},
      {"the end before the last pixel", GifOfCodes(9, 10, {512, 1, 0, 513})},
      {"data that runs out", std::vector<uint8_t>(sound.begin(), sound.end() - 5)},
      {"minimum code size 12, whose clear code does not fit", GifOfCodes(12, 13, {4096, 1, 0, 1, 0, 4097})},
  };
  for (const auto& [what, bytes] : damaged) {
    quill::WriteBytes(Path("damaged.gif"), bytes);
    quill::TImageLoadFailure failure = quill::TImageLoadFailure::None;
    EXPECT_FALSE(quill::LoadImageFile(Path("damaged.gif"), image, format, metadata, failure)) << what;
    EXPECT_EQ(failure, quill::TImageLoadFailure::Damaged) << what;
    EXPECT_TRUE(image.IsEmpty()) << what;
  }
}

}  // namespace
