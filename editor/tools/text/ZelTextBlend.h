// The text tool's blend: its stretched mask (ZelTextStretch.h) laid over image rows.
//
// A pixel under the box moves toward the text's colour by the mask's value A there
// (the blend of two colours: A = 0 leaves it, A = 255 gives the colour, otherwise each
// channel P becomes P + (A * (C - P)) >> 8, shifted arithmetically). The colour is the
// chosen one, or (mode 1) the inverse of the pixel itself: each channel C becomes
// 255 - C, or with MaxInverse 0 for C >= 128 and 255 below. The box may be mirrored:
// mirrored across, its mask column for image column X is (box right - X - 1); down,
// its mask row for image row Y is (box bottom - Y - 1).
//
// TTextBlend is a row filter (ZelBitmap.h): each pixel's result depends only on its
// own value and position, so blending whole rows of the live image and blending only
// the pixels a view samples give the same pixels. Immutable: it may run on several
// threads at once.

#ifndef QUILL_EDITOR_ZELTEXTBLEND_H_
#define QUILL_EDITOR_ZELTEXTBLEND_H_

#include <cstdint>
#include <memory>

#include "ZelTextStretch.h"
#include "ZelTypes.h"

namespace quill {

struct TTextColouring {
  int32_t Mode = 0;  // 0 the colour below, 1 the inverse of each pixel
  bool MaxInverse = false;
  uint8_t Blue = 0;
  uint8_t Green = 0;
  uint8_t Red = 0;
};

// Pixel (B, G, R) blended toward Colouring's colour for it by Alpha (0..255).
inline void BlendTextPixel(uint8_t* pixel, int32_t alpha, const TTextColouring& colouring) {
  if (alpha == 0) return;
  const uint8_t chosen[3] = {colouring.Blue, colouring.Green, colouring.Red};
  for (int c = 0; c < 3; ++c) {
    int32_t colour = chosen[c];
    if (colouring.Mode == 1) colour = colouring.MaxInverse ? (pixel[c] >= 128 ? 0 : 255) : 255 - pixel[c];
    pixel[c] = static_cast<uint8_t>(alpha == 255 ? colour : pixel[c] + ((alpha * (colour - pixel[c])) >> 8));
  }
}

class TTextBlend {
 public:
  // Stretch's mask (of Box's size) laid over Box (image coordinates, not empty).
  TTextBlend(std::shared_ptr<const TTextStretch> stretch, const TRect& box, bool mirrorX, bool mirrorY,
             const TTextColouring& colouring);

  // The pixels of image row Y at the image columns Columns[0..Count - 1] (never
  // decreasing), 3 bytes each from Pixels on: those under the box blended.
  void operator()(int32_t y, const int32_t* columns, int32_t count, uint8_t* pixels) const;

 private:
  std::shared_ptr<const TTextStretch> stretch_;
  TRect box_;
  bool mirrorX_;
  bool mirrorY_;
  TTextColouring colouring_;
};

}  // namespace quill

#endif  // QUILL_EDITOR_ZELTEXTBLEND_H_
