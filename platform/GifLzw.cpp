#include "GifLzw.h"

namespace quill {

TGifLzwReader::TGifLzwReader(TImageSource& source, uint64_t position, int codeSize)
    : source_(source),
      position_(position),
      codeSize_(codeSize),
      clearCode_(1u << codeSize),
      endCode_((1u << codeSize) + 1) {
  for (uint32_t value = 0; value < clearCode_; ++value) {
    suffix_[value] = static_cast<uint16_t>(value);
    first_[value] = static_cast<uint16_t>(value);
  }
  Clear();
}

void TGifLzwReader::Clear() {
  codeBits_ = codeSize_ + 1;
  next_ = endCode_ + 1;
  previous_ = kTableSize;
}

bool TGifLzwReader::NextByte(uint8_t& byte) {
  while (blockUsed_ == blockSize_) {
    uint8_t size = 0;
    if (ended_ || !source_.ReadExactly(position_, {&size, 1})) return false;
    if (size == 0) {
      ended_ = true;
      return false;
    }
    if (!source_.ReadExactly(position_ + 1, std::span(block_.data(), size))) return false;
    position_ += 1u + size;
    blockSize_ = size;
    blockUsed_ = 0;
  }
  byte = block_[blockUsed_++];
  return true;
}

bool TGifLzwReader::NextCode(uint32_t& code) {
  while (bitCount_ < codeBits_) {
    uint8_t byte = 0;
    if (!NextByte(byte)) return false;
    bits_ |= uint32_t{byte} << bitCount_;
    bitCount_ += 8;
  }
  code = bits_ & ((1u << codeBits_) - 1);
  bits_ >>= codeBits_;
  bitCount_ -= codeBits_;
  return true;
}

void TGifLzwReader::Expand(uint32_t code) {
  // Every entry's prefix is an earlier code, so the chain ends at a literal within
  // the table's size.
  pendingCount_ = 0;
  while (code > endCode_) {
    pending_[pendingCount_++] = suffix_[code];
    code = prefix_[code];
  }
  pending_[pendingCount_++] = static_cast<uint16_t>(code);
}

bool TGifLzwReader::ReadLine(std::span<uint16_t> line) {
  for (uint16_t& value : line) {
    while (pendingCount_ == 0) {
      uint32_t code = 0;
      if (finished_ || !NextCode(code)) return false;
      if (code == clearCode_) {
        Clear();
        continue;
      }
      if (code == endCode_) {
        finished_ = true;
        return false;
      }
      if (previous_ == kTableSize) {
        // The first code after a clear is a pixel value.
        if (code >= clearCode_) return false;
      } else {
        // A code one past the table is the previous string and its own first value.
        if (code > next_) return false;
        // A full table takes no more entries; its codes (12 bits) all lie below it.
        if (next_ < kTableSize) {
          prefix_[next_] = static_cast<uint16_t>(previous_);
          suffix_[next_] = code == next_ ? first_[previous_] : first_[code];
          first_[next_] = first_[previous_];
          ++next_;
          if (next_ == (1u << codeBits_) && codeBits_ < kMaxCodeBits) ++codeBits_;
        }
      }
      Expand(code);
      previous_ = code;
    }
    value = pending_[--pendingCount_];
  }
  return true;
}

}  // namespace quill
