/*
 * Lays the stretched text mask over one image row. The asked columns inside the box are found by
 * binary search and turned into mask columns, mirrored if set. The stretch then gives their alphas
 * for the row's mask row, and each pixel with a nonzero alpha is blended toward the colouring.
 */
#include "ZelTextBlend.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quill {

TTextBlend::TTextBlend(std::shared_ptr<const TTextStretch> stretch, const TRect& box, bool mirrorX, bool mirrorY,
                       const TTextColouring& colouring)
    : stretch_(std::move(stretch)), box_(box), mirrorX_(mirrorX), mirrorY_(mirrorY), colouring_(colouring) {}

void TTextBlend::operator()(int32_t y, const int32_t* columns, int32_t count, uint8_t* pixels) const {
  if (y < box_.Top || y >= box_.Bottom || count <= 0) return;
  // The columns under the box follow each other.
  const int32_t* begin = std::lower_bound(columns, columns + count, box_.Left);
  // Both searches need Columns sorted, and the run kept is the columns in Left..Right-1: columns
  // {3, 5, 9} with a box spanning 4..9 keep only 5.
  const int32_t* end = std::lower_bound(begin, columns + count, box_.Right);
  if (begin == end) return;
  // Per-thread scratch, so calls running at once on several threads never share these buffers.
  thread_local std::vector<int32_t> maskColumns;
  thread_local std::vector<uint8_t> alphas;
  const auto under = static_cast<size_t>(end - begin);
  maskColumns.resize(under);
  alphas.resize(under);
  int32_t* maskColumn = maskColumns.data();
  const int32_t left = box_.Left;
  const int32_t last = box_.Right - 1;
  if (mirrorX_) {
    for (size_t i = 0; i < under; ++i) maskColumn[i] = last - begin[i];
  } else {
    for (size_t i = 0; i < under; ++i) maskColumn[i] = begin[i] - left;
  }
  if (!stretch_->Row(mirrorY_ ? box_.Bottom - y - 1 : y - box_.Top, maskColumns.data(),
                     static_cast<int32_t>(under), alphas.data())) {
    return;  // no ink on this row
  }
  const uint8_t* alpha = alphas.data();
  const TTextColouring colouring = colouring_;
  uint8_t* pixel = pixels + (begin - columns) * 3;
  for (size_t i = 0; i < under; ++i, pixel += 3) {
    if (alpha[i] != 0) BlendTextPixel(pixel, alpha[i], colouring);
  }
}

}  // namespace quill
