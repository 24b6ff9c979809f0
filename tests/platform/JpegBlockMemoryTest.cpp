#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CodecTestSupport.h"
#include "JpegSupport.h"
#include "ZelBitmap.h"

namespace {

namespace fs = std::filesystem;

using JpegBlockMemory = quill::CodecTest;

// Reader's coefficients, and the same written by Writer; each runs libjpeg inside its
// setjmp.
bool ReadCoefficients(quill::TJpegDecompressor& reader, jvirt_barray_ptr*& arrays) {
  if (setjmp(reader.Error.Jump)) return false;
  arrays = jpeg_read_coefficients(&reader.Info);
  return arrays != nullptr;
}

bool WriteCoefficients(quill::TJpegDecompressor& reader, quill::TJpegCompressor& writer, jvirt_barray_ptr* arrays) {
  if (setjmp(writer.Error.Jump)) return false;
  jpeg_copy_critical_parameters(&reader.Info, &writer.Info);
  jpeg_write_coefficients(&writer.Info, arrays);
  jpeg_finish_compress(&writer.Info);
  return true;
}

// File's coefficients read and written again, through Memory when it is given. Empty
// when anything fails.
std::vector<uint8_t> Transcode(const std::vector<uint8_t>& file, quill::TJpegBlockMemory* memory) {
  quill::TJpegDecompressor reader;
  quill::TJpegCompressor writer;
  if (!quill::ReadJpegHeader(reader, file.data(), file.size(), true)) return {};
  if (memory != nullptr) {
    memory->Serve(reader);
    memory->Serve(writer);
  }
  jvirt_barray_ptr* arrays = nullptr;
  // With Memory, the arrays must be its own.
  if (!ReadCoefficients(reader, arrays) || (memory != nullptr && memory->Blocks(arrays[0]) == nullptr) ||
      !WriteCoefficients(reader, writer, arrays)) {
    return {};
  }
  return writer.Output;
}

// A transcoding whose coefficient arrays live in the memory writes what libjpeg's own
// memory makes it write, for a sequential and a progressive source.
TEST_F(JpegBlockMemory, HoldsTheArraysOfATranscodingUnchanged) {
  TZelLTBitmap picture;
  quill::MakePicture(picture, 90, 70);
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "sequential");
    quill::WriteLibJpeg(Path("source.jpg"), picture.GetPixels(), 2, 2, progressive);
    const std::vector<uint8_t> source = quill::FileBytes(Path("source.jpg"));
    quill::TJpegBlockMemory memory;
    const std::vector<uint8_t> ours = Transcode(source, &memory), theirs = Transcode(source, nullptr);
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours, theirs);
  }
}

// A memory takes the block that an earlier one gave back to be kept, and a reader's
// arrays in it start zeroed again: a progressive read, which only adds to its
// coefficients, reads the file as libjpeg's own memory does after the last user left
// the block full of other numbers. The arrays of a 2048 x 1376 picture at 4:2:0 (256 x
// 172, 128 x 86 and 128 x 86 blocks) take 8.06 MiB, enough to be kept.
TEST_F(JpegBlockMemory, AReaderGetsAKeptBlockZeroedAgain) {
  quill::ReleaseKeptPixelBlocks();
  TZelLTBitmap picture;
  quill::MakePicture(picture, 2048, 1376);
  quill::WriteLibJpeg(Path("source.jpg"), picture.GetPixels(), 2, 2, true);
  const std::vector<uint8_t> source = quill::FileBytes(Path("source.jpg"));
  const JBLOCK* block = nullptr;
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "the kept block" : "a new block");
    quill::TJpegBlockMemory memory;
    quill::TJpegDecompressor reader;
    quill::TJpegCompressor writer;
    ASSERT_TRUE(quill::ReadJpegHeader(reader, source.data(), source.size(), true));
    memory.Serve(reader);
    memory.Serve(writer);
    jvirt_barray_ptr* arrays = nullptr;
    ASSERT_TRUE(ReadCoefficients(reader, arrays));
    JBLOCK* first = memory.Blocks(arrays[0]);
    ASSERT_NE(first, nullptr);
    // The three arrays lie in one block, one after another.
    EXPECT_EQ(memory.Blocks(arrays[1]), first + 256 * 172);
    EXPECT_EQ(memory.Blocks(arrays[2]), first + 256 * 172 + 128 * 86);
    if (again) EXPECT_EQ(first, block);
    block = first;
    ASSERT_TRUE(WriteCoefficients(reader, writer, arrays));
    EXPECT_EQ(writer.Output, Transcode(source, nullptr));
    std::fill_n(first[0], (256 * 172 + 2 * 128 * 86) * 64, JCOEF{0x5A5});
  }
}

// Arrays of its own, realised zeroed, give their rows, each row right after the one
// before; it has no rows of arrays it did not make, nor beyond an array's last row.
TEST_F(JpegBlockMemory, GivesTheRowsOfItsOwnArraysAlone) {
  quill::TJpegBlockMemory memory;
  const jvirt_barray_ptr array = memory.Allocate(5, 3);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(memory.Row(array, 0), nullptr);  // not realised yet
  ASSERT_TRUE(memory.Realize(true));
  for (JDIMENSION row = 0; row < 3; ++row) {
    const JBLOCK* blocks = memory.Row(array, row);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks, memory.Blocks(array) + 5 * row);
    EXPECT_TRUE(std::all_of(blocks[0], blocks[0] + 5 * 64, [](JCOEF c) { return c == 0; }));
  }
  EXPECT_EQ(memory.Row(array, 3), nullptr);
  EXPECT_EQ(memory.Row(reinterpret_cast<jvirt_barray_ptr>(&memory), 0), nullptr);
  EXPECT_EQ(memory.Blocks(reinterpret_cast<jvirt_barray_ptr>(&memory)), nullptr);
}

// An access past an array's rows, through a served object's memory manager, is a
// libjpeg error that ends the call, not a read outside the array.
bool AccessRow(quill::TJpegCompressor& writer, jvirt_barray_ptr array, JDIMENSION row) {
  if (setjmp(writer.Error.Jump)) return false;
  return (*writer.Info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&writer.Info), array, row, 1, TRUE) !=
         nullptr;
}

TEST_F(JpegBlockMemory, AnAccessPastTheLastRowIsAnError) {
  quill::TJpegBlockMemory memory;
  quill::TJpegCompressor writer;
  memory.Serve(writer);
  const jvirt_barray_ptr array = memory.Allocate(2, 4);
  ASSERT_NE(array, nullptr);
  ASSERT_TRUE(memory.Realize(true));
  EXPECT_TRUE(AccessRow(writer, array, 3));
  EXPECT_FALSE(AccessRow(writer, array, 4));
}

}  // namespace
