#include "TiffTagCheck.h"

#include <algorithm>
#include <iterator>

namespace quill {

namespace {

enum class TKind { Text, Integer, Rational };

// One checked tag: the kind of value, how many values (0: any, for text; OrCount a
// second count the tag may have), the range of integer values, and whether a rational
// must be positive.
struct TTagRule {
  uint16_t Tag;
  TKind Kind;
  uint32_t Count = 0;
  uint32_t OrCount = 0;
  uint32_t Low = 0;
  uint32_t High = 0xFFFF;
  bool Positive = false;
};

constexpr uint16_t kResolutionUnit = 296;
// One integer of any value, read as a ResolutionUnit.
constexpr TTagRule kAnyUnit = {kResolutionUnit, TKind::Integer, 1, 0, 0, UINT32_MAX};

constexpr TTagRule kRules[] = {
    {269, TKind::Text},                     // DocumentName
    {270, TKind::Text},                     // ImageDescription
    {271, TKind::Text},                     // Make
    {272, TKind::Text},                     // Model
    {274, TKind::Integer, 1, 0, 1, 8},      // Orientation
    {282, TKind::Rational, 1, 0, 0, 0, true},  // XResolution
    {283, TKind::Rational, 1, 0, 0, 0, true},  // YResolution
    {285, TKind::Text},                     // PageName
    {286, TKind::Rational, 1},              // XPosition
    {287, TKind::Rational, 1},              // YPosition
    {kResolutionUnit, TKind::Integer, 1, 0, 1, 3},
    {297, TKind::Integer, 2},               // PageNumber
    {301, TKind::Integer, 768, 256},        // TransferFunction of 8-bit samples: all three, or one for all
    {305, TKind::Text},                     // Software
    {306, TKind::Text},                     // DateTime
    {315, TKind::Text},                     // Artist
    {316, TKind::Text},                     // HostComputer
    {318, TKind::Rational, 2},              // WhitePoint
    {319, TKind::Rational, 6},              // PrimaryChromaticities
    {321, TKind::Integer, 2},               // HalftoneHints
    {529, TKind::Rational, 3},              // YCbCrCoefficients
    {531, TKind::Integer, 1, 0, 1, 2},      // YCbCrPositioning
    {532, TKind::Rational, 6},              // ReferenceBlackWhite
    {33432, TKind::Text},                   // Copyright
};

uint32_t Unsigned(const uint8_t* p, uint32_t size) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < size; ++i) value |= uint32_t{p[i]} << (8 * i);
  return value;
}

bool IntegersFit(const TImagePropertyItem& item, const TTagRule& rule) {
  const uint32_t size = item.Type == kTiffByte ? 1 : item.Type == kTiffShort ? 2 : item.Type == kTiffLong ? 4 : 0;
  if (size == 0 || item.Value.size() % size != 0) return false;
  const size_t count = item.Value.size() / size;
  if (count != rule.Count && count != rule.OrCount) return false;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t value = Unsigned(item.Value.data() + i * size, size);
    if (value < rule.Low || value > rule.High) return false;
  }
  return true;
}

bool RationalsFit(const TImagePropertyItem& item, const TTagRule& rule) {
  if (item.Type != kTiffRational || item.Value.size() != size_t{8} * rule.Count) return false;
  for (uint32_t i = 0; rule.Positive && i < rule.Count; ++i) {
    if (Unsigned(item.Value.data() + 8 * i, 4) == 0 || Unsigned(item.Value.data() + 8 * i + 4, 4) == 0) return false;
  }
  return true;
}

// Whether Item may be written, after making its text end at its first zero.
bool MakeReadable(TImagePropertyItem& item, const TTagRule& rule) {
  switch (rule.Kind) {
    case TKind::Text: {
      if (item.Type != kTiffAscii || item.Value.empty()) return false;
      const auto zero = std::find(item.Value.begin(), item.Value.end(), uint8_t{0});
      if (zero == item.Value.end()) {
        item.Value.push_back(0);
      } else {
        item.Value.erase(zero + 1, item.Value.end());
      }
      return true;
    }
    case TKind::Integer:
      // A unit outside TIFF's three is one nobody knows: no absolute unit.
      if (rule.Tag == kResolutionUnit && !IntegersFit(item, rule) && IntegersFit(item, kAnyUnit)) {
        item.Type = kTiffShort;
        item.Value = {1, 0};
      }
      return IntegersFit(item, rule);
    case TKind::Rational: return RationalsFit(item, rule);
  }
  return false;
}

}  // namespace

void KeepReadableTiffItems(TImagePropertyList& items) {
  std::erase_if(items, [](TImagePropertyItem& item) {
    if (item.Id > 0xFFFF) return false;  // another directory's
    const auto rule = std::find_if(std::begin(kRules), std::end(kRules),
                                   [&item](const TTagRule& r) { return r.Tag == item.Id; });
    return rule != std::end(kRules) && !MakeReadable(item, *rule);
  });
}

}  // namespace quill
