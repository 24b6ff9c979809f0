// The text tool's stretched mask and its blend: any row at any columns equals the
// whole stretched mask there, which is the resize's own resampling of the mask; the
// blend of one pixel in both colour modes; a blend row leaves what lies outside the box.

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

#include "ZelBitmap.h"
#include "ZelResample.h"
#include "ZelTextBlend.h"
#include "ZelTextStretch.h"

namespace quilltest {
namespace {

// A grey mask with detail everywhere.
QImage Mask(int width, int height) {
  QImage mask(width, height, QImage::Format_Grayscale8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) mask.scanLine(y)[x] = static_cast<uint8_t>((x * 37 + y * 101) ^ (x * y));
  }
  return mask;
}

// The mask resampled by the resize's own passes: as a 24-bit grey image, with the
// triangle kernel; Channel 0 of each pixel.
std::vector<uint8_t> Resampled(const QImage& mask, int width, int height) {
  TZelPixelBuffer source, dest;
  EXPECT_TRUE(source.Allocate(quill::kPixelFormat24, {0, 0, mask.width(), mask.height()}));
  EXPECT_TRUE(dest.Allocate(quill::kPixelFormat24, {0, 0, width, height}));
  for (int y = 0; y < mask.height(); ++y) {
    for (int x = 0; x < mask.width(); ++x) {
      uint8_t* p = source.GetPixelAddress(x, y);
      p[0] = p[1] = p[2] = mask.constScanLine(y)[x];
    }
  }
  ResamplePixels(dest, dest.GetBounds(), dest.GetBounds(), source, source.GetBounds(), TTriangleResampler());
  std::vector<uint8_t> values;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) values.push_back(dest.GetPixelAddress(x, y)[0]);
  }
  return values;
}

// Enlarged, reduced, both, to one pixel and kept: a whole row, every third column and
// the columns backwards (a mirrored box) each give the resize's values.
TEST(TextStretch, AnyColumnsOfARowAreTheResizesValues) {
  const QImage mask = Mask(57, 23);
  const struct {
    int width, height;
  } sizes[] = {{400, 160}, {19, 7}, {300, 9}, {1, 1}, {57, 23}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const quill::TTextStretch stretch(mask, size.width, size.height);
    ASSERT_EQ(stretch.Width(), size.width);
    ASSERT_EQ(stretch.Height(), size.height);
    const std::vector<uint8_t> expected = Resampled(mask, size.width, size.height);
    for (int32_t row = 0; row < size.height; ++row) {
      std::vector<int32_t> all, third, backwards;
      for (int32_t x = 0; x < size.width; ++x) all.push_back(x);
      for (int32_t x = 1; x < size.width; x += 3) third.push_back(x);
      for (int32_t x = size.width - 1; x >= 0; --x) backwards.push_back(x);
      for (const std::vector<int32_t>* columns : {&all, &third, &backwards}) {
        std::vector<uint8_t> values(columns->size(), 0);
        stretch.Row(row, columns->data(), static_cast<int32_t>(columns->size()), values.data());
        for (size_t i = 0; i < columns->size(); ++i) {
          ASSERT_EQ(values[i], expected[static_cast<size_t>(row * size.width + (*columns)[i])])
              << "row " << row << ", column " << (*columns)[i];
        }
      }
    }
  }
}

TEST(TextBlend, APixelMovesTowardTheTextsColourByTheMask) {
  quill::TTextColouring inverse;
  inverse.Mode = 1;
  uint8_t pixel[3] = {128, 200, 10};  // R 10, G 200, B 128
  quill::BlendTextPixel(pixel, 255, inverse);
  EXPECT_EQ(pixel[2], 245);
  EXPECT_EQ(pixel[1], 55);
  EXPECT_EQ(pixel[0], 127);
  inverse.MaxInverse = true;
  uint8_t strong[3] = {128, 200, 10};
  quill::BlendTextPixel(strong, 255, inverse);
  EXPECT_EQ(strong[2], 255);
  EXPECT_EQ(strong[1], 0);
  EXPECT_EQ(strong[0], 0);

  quill::TTextColouring red;
  red.Red = 255;
  uint8_t untouched[3] = {1, 2, 3};
  quill::BlendTextPixel(untouched, 0, red);
  EXPECT_EQ(untouched[0], 1);
  // Half way, the shift rounding toward minus infinity: 200 + (128 * -200) >> 8 = 100,
  // 2 + (128 * -2) >> 8 = 1, 3 + (128 * 252) >> 8 = 129.
  uint8_t half[3] = {200, 2, 3};
  quill::BlendTextPixel(half, 128, red);
  EXPECT_EQ(half[0], 100);
  EXPECT_EQ(half[1], 1);
  EXPECT_EQ(half[2], 129);
}

// A row of sampled columns, some left of the box, some under it, some right of it: only
// those under it change, each by the mask at its own place, mirrored or not.
TEST(TextBlend, ARowChangesOnlyThePixelsUnderTheBox) {
  QImage mask(4, 2, QImage::Format_Grayscale8);
  mask.fill(0);
  mask.scanLine(0)[0] = 255;  // the box's top left pixel only
  const quill::TRect box{10, 20, 14, 22};
  const auto stretch = std::make_shared<const quill::TTextStretch>(mask, 4, 2);
  quill::TTextColouring black;
  const int32_t columns[] = {2, 9, 10, 11, 13, 14, 40};
  for (const bool mirrored : {false, true}) {
    const quill::TTextBlend blend(stretch, box, mirrored, mirrored, black);
    std::vector<uint8_t> pixels(std::size(columns) * 3, 200);
    blend(mirrored ? 21 : 20, columns, static_cast<int32_t>(std::size(columns)), pixels.data());
    const size_t inked = mirrored ? 4 : 2;  // column 13 mirrored, 10 otherwise
    for (size_t i = 0; i < std::size(columns); ++i) {
      EXPECT_EQ(pixels[i * 3], i == inked ? 0 : 200) << "column " << columns[i] << (mirrored ? " mirrored" : "");
    }
    std::vector<uint8_t> outside(std::size(columns) * 3, 200);
    blend(22, columns, static_cast<int32_t>(std::size(columns)), outside.data());
    EXPECT_EQ(outside, std::vector<uint8_t>(std::size(columns) * 3, 200));
  }
}

}  // namespace
}  // namespace quilltest
