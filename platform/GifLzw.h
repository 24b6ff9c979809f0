// The image data of a GIF frame whose LZW minimum code size is 9, 10 or 11.
//
// giflib takes minimum code sizes 2..8 only (those of colour tables of up to 256
// entries) and calls a larger one damaged; other readers decode it as the LZW scheme
// defines it for any size, and such files exist. With minimum code size S, the codes
// below 2^S are the pixel values themselves (0 .. 2^S - 1, so values beyond a colour
// table's 256 entries can occur), 2^S clears the table, 2^S + 1 ends the data, and
// codes start S + 1 bits wide and grow up to 12 bits as the table fills, as in every
// GIF; a full table takes no more entries until the next clear.
//
// The data is untrusted: it is read from its sub-blocks as the pixels are asked for,
// a code not yet in the table or data that ends before the pixels are complete fails
// the read, and the reader's memory is fixed (a 4096-entry table), whatever the file.

#ifndef QUILL_PLATFORM_GIFLZW_H_
#define QUILL_PLATFORM_GIFLZW_H_

#include <array>
#include <cstdint>
#include <span>

#include "ImageSource.h"

namespace quill {

class TGifLzwReader {
 public:
  static constexpr int kSmallestCodeSize = 9;
  static constexpr int kLargestCodeSize = 11;

  // Reads the data sub-blocks that begin at Position of Source (just after the
  // code-size byte), for a minimum code size of kSmallestCodeSize..kLargestCodeSize.
  TGifLzwReader(TImageSource& source, uint64_t position, int codeSize);

  // The next Line.size() pixel values. False when the data ends, or holds a code that
  // is not in the table, before they are all there.
  bool ReadLine(std::span<uint16_t> line);

 private:
  static constexpr int kMaxCodeBits = 12;
  static constexpr uint32_t kTableSize = 1u << kMaxCodeBits;

  // The next code of codeBits_ bits, least significant bit first; false at the end of
  // the data.
  bool NextCode(uint32_t& code);
  // The next data byte from the sub-blocks; false after the last.
  bool NextByte(uint8_t& byte);
  // Resets the table to the literal codes.
  void Clear();
  // Puts the pixel values of Code onto the pending stack, last first.
  void Expand(uint32_t code);

  TImageSource& source_;
  uint64_t position_;          // of the next sub-block's size byte
  std::array<uint8_t, 255> block_{};
  uint32_t blockSize_ = 0;
  uint32_t blockUsed_ = 0;
  bool ended_ = false;         // the terminating empty sub-block was read
  uint32_t bits_ = 0;          // bits read but not yet used, lowest first
  int bitCount_ = 0;
  const int codeSize_;
  const uint32_t clearCode_;
  const uint32_t endCode_;
  int codeBits_ = 0;
  uint32_t next_ = 0;          // the next table entry
  uint32_t previous_ = 0;      // the code before, or kTableSize after a clear
  bool finished_ = false;      // the end code was read
  std::array<uint16_t, kTableSize> prefix_{};
  std::array<uint16_t, kTableSize> suffix_{};  // the entry's last pixel value
  std::array<uint16_t, kTableSize> first_{};   // the entry's first pixel value
  std::array<uint16_t, kTableSize> pending_{};  // pixel values of the code being written, last first
  uint32_t pendingCount_ = 0;
};

}  // namespace quill

#endif  // QUILL_PLATFORM_GIFLZW_H_
