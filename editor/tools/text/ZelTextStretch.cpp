#include "ZelTextStretch.h"

#include <algorithm>

namespace quill {

TTextStretch::TTable::TTable(const std::vector<TContributorList>& lists) {
  for (const TContributorList& list : lists) {
    Pairs = Pairs && list.size() <= 2;
    for (const TContributor& tap : list) Pairs = Pairs && tap.Weight >= 0;
  }
  Start.reserve(lists.size() + 1);
  Start.push_back(0);
  for (const TContributorList& list : lists) {
    Taps.insert(Taps.end(), list.begin(), list.end());
    if (Pairs && list.size() == 1) Taps.push_back({list[0].Pos, 0});
    Start.push_back(static_cast<int32_t>(Taps.size()));
  }
}

TTextStretch::TTextStretch(const QImage& mask, int32_t width, int32_t height)
    : mask_(mask),
      columns_(BuildContributors(0, width, 0, width, 0, mask.width(), TTriangleResampler())),
      rows_(BuildContributors(0, height, 0, height, 0, mask.height(), TTriangleResampler())) {}

bool TTextStretch::Row(int32_t row, const int32_t* columns, int32_t count, uint8_t* out) const {
  if (count <= 0) return false;
  const int32_t* start = columns_.Start.data();
  const TContributor* taps = columns_.Taps.data();
  // The mask columns that the first and the last asked column read bound those of all.
  const int32_t first = columns[0];
  const int32_t last = columns[count - 1];
  const int32_t low = std::min(taps[start[first]].Pos, taps[start[last]].Pos);
  const int32_t high = std::max(taps[start[first + 1] - 1].Pos, taps[start[last + 1] - 1].Pos);

  // Down: the row's taps summed for every mask column in low..high.
  thread_local std::vector<int32_t> down;
  down.assign(static_cast<size_t>(high - low + 1), 0);
  int32_t* sums = down.data();
  const int32_t width = high - low + 1;
  const uchar* bits = mask_.constBits() + low;
  const qsizetype stride = mask_.bytesPerLine();
  int32_t ink = 0;
  for (int32_t k = rows_.Start[static_cast<size_t>(row)]; k < rows_.Start[static_cast<size_t>(row) + 1]; ++k) {
    const TContributor& tap = rows_.Taps[static_cast<size_t>(k)];
    const uchar* line = bits + tap.Pos * stride;
    for (int32_t x = 0; x < width; ++x) {
      sums[x] += tap.Weight * line[x];
      ink |= line[x];
    }
  }
  if (ink == 0) return false;
  // Across: each asked column's taps over those sums, in units of 1/65536.
  const int32_t* __restrict across = sums - low;
  const int32_t* __restrict asked = columns;
  uint8_t* __restrict values = out;
  if (columns_.Pairs) {
    // Two weights of at least 0 that add up to 256 keep every value within 0..255.
    const TContributor* __restrict pairs = taps;
    for (int32_t i = 0; i < count; ++i) {
      const TContributor* pair = pairs + 2 * asked[i];
      values[i] = static_cast<uint8_t>((pair[0].Weight * across[pair[0].Pos] + pair[1].Weight * across[pair[1].Pos]) >> 16);
    }
  } else {
    // A list whose rounding was evened out on one tap may reach just beyond 0..255.
    for (int32_t i = 0; i < count; ++i) {
      const int32_t column = asked[i];
      int32_t sum = 0;
      for (int32_t k = start[column]; k < start[column + 1]; ++k) sum += taps[k].Weight * across[taps[k].Pos];
      values[i] = static_cast<uint8_t>(std::clamp(sum >> 16, 0, 255));
    }
  }
  return true;
}

}  // namespace quill
