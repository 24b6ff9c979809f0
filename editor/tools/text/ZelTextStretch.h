// The text tool's mask stretched to its box: the mask's grey levels resampled to the
// box's size with the triangle kernel (ZelResample.h: linear between the two nearest
// pixels when enlarging, an average of the pixels beneath when reducing).
//
// Nothing of the stretched mask is held: the contributor tables of both axes are made
// once per mask and box size, and any row of the stretched mask, at any of its columns,
// is computed alone from them. A value is the same integer sum however few columns are
// asked for, the one pass down the mask's columns for the row and the one across for
// each column adding exact products in units of 1/256 per axis, as ResamplePixels adds
// them. So the view, asking only for the columns it samples, shows exactly what the
// whole stretched mask holds there.
//
// Row costs the mask columns under the asked columns times the row's taps, plus each
// asked column's taps (two, fixed, when enlarging); the tables hold the box's width and height in lists of a few
// taps each (more when reducing: together about twice the mask's width and height).
// Immutable once made: Row may run on several threads at once.

#ifndef QUILL_EDITOR_ZELTEXTSTRETCH_H_
#define QUILL_EDITOR_ZELTEXTSTRETCH_H_

#include <QImage>

#include <cstdint>
#include <vector>

#include "ZelResample.h"

namespace quill {

class TTextStretch {
 public:
  // Mask (Grayscale8, at least 1 x 1) stretched to Width x Height (each at least 1).
  TTextStretch(const QImage& mask, int32_t width, int32_t height);

  int32_t Width() const { return columns_.Size(); }
  int32_t Height() const { return rows_.Size(); }

  // Out[i] := the stretched mask's value at (Columns[i], Row), for Count columns that
  // lie in 0..Width - 1 and run in one direction (rising or falling); Row in
  // 0..Height - 1. False, with Out untouched, when every one of them is 0.
  bool Row(int32_t row, const int32_t* columns, int32_t count, uint8_t* out) const;

 private:
  // One axis's contributor lists, one after the other: list I is Taps[Start[I]] up to
  // Taps[Start[I + 1]]. Where no list has more than two taps (enlarging) and no weight
  // is below 0, every list has two (a missing one weighs 0), so that list I is
  // Taps[2 I] and Taps[2 I + 1].
  struct TTable {
    explicit TTable(const std::vector<TContributorList>& lists);
    int32_t Size() const { return static_cast<int32_t>(Start.size()) - 1; }
    std::vector<int32_t> Start;
    std::vector<TContributor> Taps;
    bool Pairs = true;
  };

  QImage mask_;
  TTable columns_;
  TTable rows_;
};

}  // namespace quill

#endif  // QUILL_EDITOR_ZELTEXTSTRETCH_H_
