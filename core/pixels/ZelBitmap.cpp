/*
 * Pixel storage with its memory handling: a pool of large freed blocks for reuse, rectangle copies
 * between pixel views, resizable pixel buffers and grow-on-demand byte masks. TZelPixels describes
 * pixels by bounds, stride and format, and CopyRect works on any two of them with the same format.
 * TZelPixelBuffer gets its memory from AllocatePixelBlock and gives it back through
 * ReleasePixelBlock, which may keep it in the pool for a later request of similar size.
 * TZelPixelMask allocates through AllocatePixelBlock too, but frees with std::free, so its blocks
 * never enter the pool. A mask keeps spare bytes around its area so that Include can often grow it
 * without copying.
 */
#include "ZelBitmap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// Sums the bits of a format field by field: bits 0-3 give the base size, bits 8-11 equal to 1 add
// 8, and bits 4-7 equal to 2 or 3 double the total, while 4 quadruples it; e.g. 0x122 gives 24,
// then 32, then 64.
uint8_t PixelFormatBits(int32_t format) {
  int bits;
  switch (format & 0xF) {
    case 1: bits = 8; break;
    case 2: case 3: case 4: case 5: case 7: case 8: bits = 24; break;
    case 6: bits = 32; break;
    // An unknown base gives 0 bits, which Reallocate turns into a buffer with no memory.
    default: return 0;
  }
  if (((format >> 8) & 0xF) == 1) bits += 8;
  switch ((format >> 4) & 0xF) {
    case 2: case 3: bits *= 2; break;
    case 4: bits *= 4; break;
    default: break;
  }
  return static_cast<uint8_t>(bits);
}

// ---- TZelPixels ----

void TZelPixels::SetFormat(int32_t format) {
  FPixelFormat = format;
  // 24 bits give 3 bytes and 8 bits give 1; the largest total, (32 + 8) * 4 = 160 bits, gives 20.
  FBytesPerPixel = (PixelFormatBits(format) >> 3) & 0x1F;
}

void TZelPixels::Attach(const quill::TRect& rect, uint8_t* bits, int32_t stride, int32_t format) {
  FLeft = rect.Left;
  FTop = rect.Top;
  FWidth = static_cast<int32_t>(rect.Width());
  FHeight = static_cast<int32_t>(rect.Height());
  FBits = bits;
  FStride = stride;
  SetFormat(format);
}

void TZelPixels::CopyRect(int32_t destX, int32_t destY, const TZelPixels& source,
                          const quill::TRect& sourceRect) {
  // Nothing is copied between different formats or when either side has no memory.
  if (source.FPixelFormat != FPixelFormat) return;
  if (source.FBits == nullptr || FBits == nullptr) return;
  // Clips twice: first to the source's bounds, then, moved by the offset to the destination, to
  // the destination's bounds. With sourceRect left 10, destX 0 and a source that starts at 20, r
  // starts at 20, moves to 10 and is read back from 20.
  quill::TRect r = quill::IntersectRect(sourceRect, source.GetBounds());
  if (r.IsEmpty()) return;
  // The offsets are 64-bit so that moving a rectangle near the 32-bit limits cannot overflow.
  const int64_t dx = int64_t{destX} - sourceRect.Left;
  const int64_t dy = int64_t{destY} - sourceRect.Top;
  r = quill::IntersectRect(quill::OffsetRect(r, dx, dy), GetBounds());
  if (r.IsEmpty()) return;
  const auto sourceX = static_cast<int32_t>(r.Left - dx);
  const auto sourceY = static_cast<int32_t>(r.Top - dy);
  const size_t rowBytes = static_cast<size_t>(FBytesPerPixel) * r.Width();
  const uint8_t* from = source.GetPixelAddress(sourceX, sourceY);
  uint8_t* to = GetPixelAddress(r.Left, r.Top);
  for (int64_t row = 0; row < r.Height(); ++row) {
    std::memcpy(to, from, rowBytes);
    from += source.FStride;
    to += FStride;
  }
}

void TZelPixels::CopyFrom(const TZelPixels& source) {
  // Copies the source into the same coordinates; only the part overlapping this view's bounds is
  // written.
  CopyRect(source.FLeft, source.FTop, source, source.GetBounds());
}

namespace quill {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// The kept blocks and their usable sizes; a free slot holds null.
struct TKeptBlocks {
  // Guards both arrays; every read or write of a slot holds it.
  std::mutex Lock;
  uint8_t* Blocks[kKeptBlocks] = {};
  size_t Sizes[kKeptBlocks] = {};
};

// Never destroyed: a bitmap that outlives the statics still releases its block here.
TKeptBlocks& Kept() {
  static TKeptBlocks& kept = *new TKeptBlocks;
  return kept;
}

// A kept block of at least Bytes and at most an eighth and a huge page more; null when
// none is kept.
uint8_t* TakeKeptBlock(size_t bytes) {
  TKeptBlocks& kept = Kept();
  const std::lock_guard<std::mutex> hold(kept.Lock);
  for (size_t i = 0; i < kKeptBlocks; ++i) {
    // Accepts at most an eighth plus one huge page of slack: for 96 MB, a kept 100 MB block
    // qualifies and a 120 MB one does not.
    if (kept.Blocks[i] == nullptr || kept.Sizes[i] < bytes || kept.Sizes[i] - bytes > bytes / 8 + kHugePage) continue;
    uint8_t* block = kept.Blocks[i];
    kept.Blocks[i] = nullptr;
    return block;
  }
  return nullptr;
}

// Frees kept blocks, the largest first, until they held at least Bytes (all of them
// when they held fewer).
void FreeKeptBlocks(size_t bytes) {
  TKeptBlocks& kept = Kept();
  uint8_t* freed[kKeptBlocks] = {};
  {
    const std::lock_guard<std::mutex> hold(kept.Lock);
    size_t total = 0;
    // Empties the slots under the lock but frees only after it is released, so the lock is never
    // held during free.
    for (size_t n = 0; n < kKeptBlocks && total < bytes; ++n) {
      size_t largest = kKeptBlocks;
      for (size_t i = 0; i < kKeptBlocks; ++i) {
        if (kept.Blocks[i] != nullptr && (largest == kKeptBlocks || kept.Sizes[i] > kept.Sizes[largest])) largest = i;
      }
      if (largest == kKeptBlocks) break;
      freed[n] = kept.Blocks[largest];
      total += kept.Sizes[largest];
      kept.Blocks[largest] = nullptr;
    }
  }
  for (uint8_t* block : freed) std::free(block);
}

}  // namespace

void ReleasePixelBlock(uint8_t* block) {
  if (block == nullptr) return;
  // The usable size can exceed the size requested, and it is what the slot records and
  // TakeKeptBlock matches against.
  const size_t size = malloc_usable_size(block);
  if (size >= kKeptBlockBytes) {
    TKeptBlocks& kept = Kept();
    const std::lock_guard<std::mutex> hold(kept.Lock);
    for (size_t i = 0; i < kKeptBlocks; ++i) {
      if (kept.Blocks[i] != nullptr) continue;
      kept.Blocks[i] = block;
      kept.Sizes[i] = size;
      return;
    }
  }
  // Small blocks, and any block when every slot is taken, go straight back to the allocator.
  std::free(block);
}

uint8_t* TakePixelBlock(size_t bytes) {
  // A kept block keeps its previous bytes; only a new allocation comes zeroed.
  uint8_t* block = TakeKeptBlock(bytes);
  return block != nullptr ? block : AllocatePixelBlock(bytes, 1);
}

uint8_t* TakeClearedPixelBlock(size_t bytes) {
  uint8_t* block = TakeKeptBlock(bytes);
  if (block == nullptr) return AllocatePixelBlock(bytes, 1);
  // Only the requested bytes are zeroed, not the slack beyond them.
  std::memset(block, 0, bytes);
  return block;
}

void ReleaseKeptPixelBlocks() { FreeKeptBlocks(SIZE_MAX); }

uint8_t* AllocatePixelBlock(size_t count, size_t size) {
  // A count times size that overflows size_t yields null rather than a wrapped size.
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  size_t bytes = count * size;
  if (bytes >= kKeptBlockBytes) {
    // Large sizes are rounded up to whole 2 MiB pages, and kept blocks of that total are freed
    // first so the pool's memory can serve this request.
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    FreeKeptBlocks(bytes);
  }
  auto* block = static_cast<uint8_t*>(std::calloc(bytes, 1));
  if (block == nullptr) {
    // On failure the whole pool is given up and the allocation is tried once more.
    ReleaseKeptPixelBlocks();
    block = static_cast<uint8_t*>(std::calloc(bytes, 1));
  }
  // Blocks under two huge pages get no advice.
  if (block == nullptr || bytes < 2 * kHugePage) return block;
  // Only whole huge pages inside the block; the advice is a hint, so its failure
  // (a kernel without them) changes nothing.
  const auto start = reinterpret_cast<uintptr_t>(block);
  // With a block starting 1 MiB past a 2 MiB boundary and 6 MiB long, first lies 1 MiB in and last
  // 5 MiB in, so the advice covers 4 MiB.
  const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (start + bytes) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  return block;
}

}  // namespace quill

// ---- TZelPixelBuffer ----

TZelPixelBuffer::~TZelPixelBuffer() { FreeBits(); }

bool TZelPixelBuffer::Allocate(int32_t format, const quill::TRect& rect) {
  // A new format always gets new memory, even for the same bounds; the same format keeps its
  // memory when the bounds are unchanged.
  if (format != FPixelFormat) {
    SetFormat(format);
    return Reallocate(rect);
  }
  return SetBounds(rect);
}

bool TZelPixelBuffer::SetBounds(const quill::TRect& rect) {
  const quill::TRect normal{rect.Left, rect.Top, static_cast<int32_t>(rect.Left + rect.Width()),
                     static_cast<int32_t>(rect.Top + rect.Height())};
  // Unchanged bounds keep the block and its pixels as they are.
  if (normal == GetBounds()) return true;
  return Reallocate(normal);
}

bool TZelPixelBuffer::Reallocate(const quill::TRect& rect) {
  // Freeing first means a failure below leaves the buffer empty, with zero bounds and no memory.
  FreeBits();
  const int64_t width = rect.Width();
  const int64_t height = rect.Height();
  if (width > INT32_MAX || height > INT32_MAX) return false;
  const int64_t rowBits = int64_t{PixelFormatBits(FPixelFormat)} * width;
  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits and 16 bytes, and 6000 pixels are
  // 18000 bytes.
  const int64_t stride = (rowBits + 31) / 32 * 4;
  if (stride > INT32_MAX || stride * height > quill::kMaxBlockBytes) return false;
  uint8_t* block = nullptr;
  // A zero width, zero height or zero-bit format keeps the bounds but gets no memory, and still
  // succeeds.
  if (rowBits > 0 && height > 0) {
    block = quill::AllocatePixelBlock(static_cast<size_t>(height), static_cast<size_t>(stride));
    if (block == nullptr) return false;
  }
  FBits = block;
  FLeft = rect.Left;
  FTop = rect.Top;
  FWidth = static_cast<int32_t>(width);
  FHeight = static_cast<int32_t>(height);
  FStride = static_cast<int32_t>(stride);
  return true;
}

void TZelPixelBuffer::FreeBits() {
  // The block may be kept in the pool rather than freed.
  quill::ReleasePixelBlock(FBits);
  FBits = nullptr;
  FLeft = FTop = FWidth = FHeight = FStride = 0;
}

// ---- TZelPixelMask ----

namespace {

// A block of Width x Height zero bytes: null for no bytes. False when that is more
// than a mask may hold or the memory cannot be had.
template <class Block>
bool NewMaskBlock(int64_t width, int64_t height, Block& block) {
  if (width > INT32_MAX || height > INT32_MAX || width * height > quill::kMaxBlockBytes) {
    return false;
  }
  // An empty area needs no block and counts as success; only a failed allocation of a real area
  // fails.
  block.reset(width * height == 0 ? nullptr
                                  : quill::AllocatePixelBlock(static_cast<size_t>(width * height), 1));
  return width * height == 0 || block != nullptr;
}

}  // namespace

// std::free matches both AllocatePixelBlock's calloc and the copy's malloc.
void TZelPixelMask::FreeDeleter::operator()(uint8_t* block) const { std::free(block); }

TZelPixelMask::TZelPixelMask(const TZelPixelMask& other) { *this = other; }

TZelPixelMask& TZelPixelMask::operator=(const TZelPixelMask& other) {
  if (this == &other) return *this;
  Block block;
  if (other.FBits != nullptr) {
    // The whole block is copied, spare bytes and origin included, so the copy grows in place just
    // as the original would.
    block.reset(static_cast<uint8_t*>(std::malloc(other.FBlockSize)));
    if (block == nullptr) {
      // When the copy cannot get memory, it ends up empty rather than half assigned.
      Clear();
      return *this;
    }
    std::memcpy(block.get(), other.FBits.get(), other.FBlockSize);
  }
  FBits = std::move(block);
  FBlockSize = other.FBlockSize;
  FOrigin = other.FOrigin;
  FStride = other.FStride;
  FLeft = other.FLeft;
  FTop = other.FTop;
  FWidth = other.FWidth;
  FHeight = other.FHeight;
  return *this;
}

bool TZelPixelMask::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  Block block;
  // Negative sizes count as zero; the new block is all zero, so earlier contents are dropped.
  if (!NewMaskBlock(std::max(width, 0), std::max(height, 0), block)) {
    Clear();
    return false;
  }
  FLeft = left;
  FTop = top;
  FWidth = std::max(width, 0);
  FHeight = std::max(height, 0);
  FStride = FWidth;
  FOrigin = 0;
  FBlockSize = static_cast<size_t>(int64_t{FWidth} * FHeight);
  FBits = std::move(block);
  return true;
}

bool TZelPixelMask::Include(const quill::TRect& rect) {
  const quill::TRect old = GetBounds();
  const quill::TRect u = quill::UnionRect(old, rect);
  if (u == old || u.IsEmpty()) return true;
  // How far the mask grows on each side (left, top, right, bottom), and the bytes it
  // has to spare there.
  const bool hasBytes = !old.IsEmpty();
  const int64_t grow[4] = {hasBytes ? int64_t{old.Left} - u.Left : 0, hasBytes ? int64_t{old.Top} - u.Top : 0,
                           hasBytes ? int64_t{u.Right} - old.Right : 0,
                           hasBytes ? int64_t{u.Bottom} - old.Bottom : 0};
  int64_t spare[4] = {0, 0, 0, 0};
  if (hasBytes) {
    const int64_t stride = FStride;
    spare[0] = static_cast<int64_t>(FOrigin) % stride;
    spare[1] = static_cast<int64_t>(FOrigin) / stride;
    spare[2] = stride - spare[0] - FWidth;
    spare[3] = static_cast<int64_t>(FBlockSize) / stride - spare[1] - FHeight;
  }
  // Grow in place when the spare bytes reach far enough, and when no bytes lie beyond
  // the 32-bit limit (they would come to lie in the spare).
  if (hasBytes && old.Width() == FWidth && old.Height() == FHeight && grow[0] <= spare[0] &&
      grow[1] <= spare[1] && grow[2] <= spare[2] && grow[3] <= spare[3]) {
    // The origin moves back by the rows added above and the columns added on the left: with stride
    // 100 and origin 250, growing 1 up and 10 left gives 140.
    FOrigin -= static_cast<size_t>(grow[1] * FStride + grow[0]);
    FLeft = u.Left;
    FTop = u.Top;
    FWidth = static_cast<int32_t>(u.Width());
    FHeight = static_cast<int32_t>(u.Height());
    return true;
  }
  // Otherwise a new block: half the extent to spare on each side the mask grows
  // towards, what was to spare elsewhere; and when that cannot be had, none at all.
  for (int side = 0; side < 4; ++side) {
    // A union 400 wide that grows to the left gets 200 spare columns there, so repeated growth
    // that way rarely copies.
    if (grow[side] > 0) spare[side] = (side % 2 == 0 ? u.Width() : u.Height()) / 2;
  }
  static constexpr int64_t kNone[4] = {0, 0, 0, 0};
  // When the roomy block cannot be had, one with no spare is tried before failing.
  return Regrow(u, spare) || Regrow(u, kNone);
}

bool TZelPixelMask::Regrow(const quill::TRect& rect, const int64_t (&spare)[4]) {
  const int64_t stride = spare[0] + rect.Width() + spare[2];
  const int64_t rows = spare[1] + rect.Height() + spare[3];
  Block block;
  if (!NewMaskBlock(stride, rows, block)) return false;
  const int64_t origin = spare[1] * stride + spare[0];
  // Only a mask with an extent has bytes to keep; of those, the ones inside its
  // (saturated) bounds.
  const quill::TRect old = GetBounds();
  if (!old.IsEmpty()) {
    // The old bytes land where their coordinates fall within the new bounds, past the spare rows
    // and columns; the new block is all zero elsewhere.
    const int64_t offset = origin + (int64_t{old.Top} - rect.Top) * stride + (int64_t{old.Left} - rect.Left);
    for (int64_t row = 0; row < old.Height(); ++row) {
      std::memcpy(block.get() + offset + row * stride, Bits() + row * FStride, static_cast<size_t>(old.Width()));
    }
  }
  FBits = std::move(block);
  FBlockSize = static_cast<size_t>(stride * rows);
  FOrigin = static_cast<size_t>(origin);
  FStride = static_cast<int32_t>(stride);
  FLeft = rect.Left;
  FTop = rect.Top;
  FWidth = static_cast<int32_t>(rect.Width());
  FHeight = static_cast<int32_t>(rect.Height());
  return true;
}

bool TZelPixelMask::Merge(const TZelPixelMask& other) {
  if (!Include(other.GetBounds())) return false;
  const quill::TRect r = quill::IntersectRect(other.GetBounds(), GetBounds());
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    const uint8_t* from = other.GetPixelAddress(r.Left, y);
    uint8_t* to = GetPixelAddress(r.Left, y);
    // After Include, this mask holds the other's whole area; each byte keeps the larger of the two
    // values.
    for (int64_t col = 0; col < r.Width(); ++col) to[col] = std::max(to[col], from[col]);
  }
  return true;
}

void TZelPixelMask::Clear() {
  FLeft = FTop = FWidth = FHeight = FStride = 0;
  FOrigin = FBlockSize = 0;
  // Drops the block along with the geometry, so the mask ends with no bounds and no memory.
  FBits.reset();
}
