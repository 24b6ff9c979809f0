#include "ZelTextStretch.h"

#include <algorithm>

namespace quill {

TTextStretch::TTextStretch(const QImage& mask, int32_t width, int32_t height)
    : mask_(mask),
      columns_(BuildContributors(0, width, 0, width, 0, mask.width(), TTriangleResampler())),
      rows_(BuildContributors(0, height, 0, height, 0, mask.height(), TTriangleResampler())) {}

void TTextStretch::Row(int32_t row, const int32_t* columns, int32_t count, uint8_t* out) const {
  if (count <= 0) return;
  // The mask columns that the first and the last asked column read bound those of all.
  const TContributorList& first = columns_[static_cast<size_t>(columns[0])];
  const TContributorList& last = columns_[static_cast<size_t>(columns[count - 1])];
  const int32_t low = std::min(first.front().Pos, last.front().Pos);
  const int32_t high = std::max(first.back().Pos, last.back().Pos);

  // Down: the row's taps summed for every mask column in low..high.
  thread_local std::vector<int32_t> sums;
  sums.assign(static_cast<size_t>(high - low + 1), 0);
  const uchar* bits = mask_.constBits();
  const qsizetype stride = mask_.bytesPerLine();
  for (const TContributor& tap : rows_[static_cast<size_t>(row)]) {
    const uchar* line = bits + tap.Pos * stride + low;
    for (size_t x = 0; x < sums.size(); ++x) sums[x] += tap.Weight * line[x];
  }
  // Across: each asked column's taps over those sums, in units of 1/65536.
  for (int32_t i = 0; i < count; ++i) {
    int32_t sum = 0;
    for (const TContributor& tap : columns_[static_cast<size_t>(columns[i])]) {
      sum += tap.Weight * sums[static_cast<size_t>(tap.Pos - low)];
    }
    // A list whose rounding was evened out on one tap may reach just beyond 0..255.
    out[i] = static_cast<uint8_t>(std::clamp(sum >> 16, 0, 255));
  }
}

}  // namespace quill
