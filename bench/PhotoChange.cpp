/*
 * Brings an opened document to the state a save meets: idle preparation run to its end, then an
 * optional change.
 */
#include "PhotoChange.h"

#include <algorithm>
#include <cstring>

#include "ZelGraphicsDocument.h"

namespace quillbench {

void PrepareAsAfterOpen(TZelGraphicsDocument& document) {
  while (document.PrepareSlice(TZelGraphicsDocument::kPrepareSliceBytes)) {
  }
}

bool MakeChange(TZelGraphicsDocument& document, const std::string& change) {
  if (change == "none") return true;
  if (change == "turn") return document.RotateRight();
  if (change != "edit" || !document.BeginOperation(nullptr)) return false;
  TZelPixels& pixels = document.GetCurrentPixels();
  // On 6000 x 4000 the square spans 3000 to 3050 and 2000 to 2050; the min clamps it for pictures
  // narrower or shorter than 100 pixels.
  const int32_t left = pixels.Width() / 2, top = pixels.Height() / 2;
  const int32_t right = std::min(left + 50, pixels.Width()), bottom = std::min(top + 50, pixels.Height());
  for (int32_t y = top; y < bottom; ++y) {
    std::memset(pixels.GetPixelAddress(left, y), 255, static_cast<size_t>(right - left) * 3);
  }
  // The dirty rectangle is marked before the operation ends, and the committed copy is synced
  // last.
  document.AddDirtyRect({left, top, right, bottom}, true);
  document.ResetOperation();
  document.SyncCommittedCopy();
  return true;
}

}  // namespace quillbench
