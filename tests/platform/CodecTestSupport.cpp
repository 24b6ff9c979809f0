/*
 * Supports the codec tests with a scratch folder per test, a synthetic picture, pixel comparisons,
 * libjpeg helpers, EXIF and ICC builders, resource limits, a shell runner and a hand-made GIF
 * writer. SetUp must run before Path is used, and TearDown removes the folder with everything in
 * it. The libjpeg helpers each set a setjmp point on the reader's or writer's Error.Jump, so a
 * libjpeg error that jumps there makes them return false. The public wrappers ASSERT on that
 * result and then write the writer's Output bytes with WriteBytes. ReadOrientation and HaveTool
 * feed on FileBytes and RunCommand.
 */
#include "CodecTestSupport.h"

#include <jpeglib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "ImageCodecs.h"
#include "JpegSupport.h"
#include "ZelBitmap.h"

namespace fs = std::filesystem;

namespace quill {

void CodecTest::SetUp() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  // The process id and the suite and test names go into the folder name, so test processes running
  // side by side and tests in one process never share a folder.
  folder_ = fs::temp_directory_path() /
            ("quill-codec-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
  fs::create_directories(folder_);
}

void CodecTest::TearDown() { fs::remove_all(folder_); }

// Compress feeds these rows to libjpeg as BGR, so p[0] is blue, p[1] green and p[2] red.
void MakePicture(TZelLTBitmap& image, int32_t width, int32_t height) {
  ASSERT_TRUE(image.SetSize(width, height, kPixelFormat24));
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = image.GetPixels().GetScanLine(0, y);
    for (int32_t x = 0; x < width; ++x, p += 3) {
      // The picture is cut into 24-pixel tiles, and every fifth diagonal of tiles is a flat edge
      // band. The tile at x 0..23, y 0..23 gives 0, so it is an edge; the tile at x=24, y=0 gives
      // 1, so it is not.
      const bool edge = (x / 24 + y / 24) % 5 == 0;
      // Because sin stays within -1..1, the blue value stays within 10..170 and fits a byte.
      // Likewise green stays within 60..179 and red within 40..189.
      p[0] = static_cast<uint8_t>(edge ? 30 : 90 + 80 * std::sin(x * 0.05));
      p[1] = static_cast<uint8_t>(60 + (x + 2 * y) % 120);
      p[2] = static_cast<uint8_t>(edge ? 220 : 40 + y % 150);
    }
  }
}

// Each row is read from the view's own Left and Top, so sub-rectangles can be compared, and only
// Width*3 bytes per row are used. Example: in two 2x1 images where one byte differs by 6, the sum
// is 6 over 6 bytes, giving 1.0.
double MeanDifference(const TZelPixels& a, const TZelPixels& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 255;
  double sum = 0;
  for (int32_t y = 0; y < a.Height(); ++y) {
    const uint8_t* p = a.GetScanLine(a.Left(), a.Top() + y);
    const uint8_t* q = b.GetScanLine(b.Left(), b.Top() + y);
    for (int32_t i = 0; i < a.Width() * 3; ++i) sum += std::abs(p[i] - q[i]);
  }
  return sum / (3.0 * a.Width() * a.Height());
}

// Rows are compared byte for byte over Width*3 bytes only, so any bytes past a row's pixels never
// affect the result.
bool SamePixels(const TZelPixels& a, const TZelPixels& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int32_t y = 0; y < a.Height(); ++y) {
    if (std::memcmp(a.GetScanLine(a.Left(), a.Top() + y), b.GetScanLine(b.Left(), b.Top() + y),
                    static_cast<size_t>(a.Width()) * 3) != 0) {
      return false;
    }
  }
  return true;
}

namespace {

// On success, each component gets its quantisation table and all its blocks, flattened to 64
// coefficients per block in block-row order. A component 12 blocks across and 8 blocks down yields
// 12*8*64 = 6144 values. Failing after the setjmp point can leave the result half filled.
bool ReadAll(TJpegDecompressor& reader, const std::vector<uint8_t>& data, TJpegCoefficients& result) {
  if (!ReadJpegHeader(reader, data.data(), data.size(), false)) return false;
  // Any libjpeg error during the coefficient read longjmps back here, and the function returns
  // false.
  if (setjmp(reader.Error.Jump)) return false;
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&reader.Info);
  jpeg_decompress_struct& d = reader.Info;
  result.Width = static_cast<int>(d.image_width);
  result.Height = static_cast<int>(d.image_height);
  for (int c = 0; c < d.num_components; ++c) {
    const jpeg_component_info& comp = d.comp_info[c];
    result.BlocksAcross.push_back(static_cast<int>(comp.width_in_blocks));
    const JQUANT_TBL* table = d.quant_tbl_ptrs[comp.quant_tbl_no];
    // emplace_back adds a zeroed 64-entry array, and the table's quantval is copied into it as
    // libjpeg holds it, in natural order.
    std::copy(std::begin(table->quantval), std::end(table->quantval), result.Tables.emplace_back().begin());
    result.Components.emplace_back();
    for (JDIMENSION row = 0; row < comp.height_in_blocks; ++row) {
      // The block rows are fetched one at a time and read-only, and element [0] is the single row
      // requested.
      JBLOCKROW blocks = (*d.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d), arrays[c], row, 1, FALSE)[0];
      for (JDIMENSION b = 0; b < comp.width_in_blocks; ++b) {
        result.Components.back().insert(result.Components.back().end(), blocks[b], blocks[b] + 64);
      }
    }
  }
  return true;
}

}  // namespace

TJpegCoefficients ReadCoefficients(const fs::path& fileName) {
  const std::vector<uint8_t> data = FileBytes(fileName);
  TJpegDecompressor reader;
  TJpegCoefficients result;
  // A failed decode returns an empty value instead of the partly filled result, so callers see
  // empty Components.
  if (!ReadAll(reader, data, result)) return {};
  return result;
}

namespace {

// Copies the coefficients of the input JPEG into the writer unchanged. The only changes are to
// table 0: the given natural-order positions get new quantisers, and the coefficients at those
// positions become 0 in every component that uses table 0.
bool Requantise(TJpegDecompressor& reader, TJpegCompressor& writer, const std::vector<uint8_t>& data,
                const std::vector<std::pair<int, uint16_t>>& quantisers) {
  if (!ReadJpegHeader(reader, data.data(), data.size(), true)) return false;
  if (setjmp(reader.Error.Jump)) return false;
  // Two return points are set, one per libjpeg object, so an error raised by either the reader or
  // the writer ends here with false.
  if (setjmp(writer.Error.Jump)) return false;
  jpeg_decompress_struct& d = reader.Info;
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&d);
  jpeg_copy_critical_parameters(&d, &writer.Info);
  // The table must be changed after jpeg_copy_critical_parameters, because that call copies the
  // input's tables into the writer.
  for (const auto& [k, value] : quantisers) writer.Info.quant_tbl_ptrs[0]->quantval[k] = value;
  for (int c = 0; c < d.num_components; ++c) {
    const jpeg_component_info& comp = d.comp_info[c];
    // Components quantised with another table keep all their coefficients.
    if (comp.quant_tbl_no != 0) continue;
    for (JDIMENSION row = 0; row < comp.height_in_blocks; ++row) {
      // The rows are opened writable, so the zeroed coefficients stay in the virtual arrays that
      // jpeg_write_coefficients then reads.
      JBLOCKROW blocks = (*d.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d), arrays[c], row, 1, TRUE)[0];
      for (JDIMENSION b = 0; b < comp.width_in_blocks; ++b) {
        // A zero coefficient dequantises to zero whatever its quantiser, so only the new table
        // entries change what a decoder would see.
        for (const auto& [k, value] : quantisers) blocks[b][k] = 0;
      }
    }
  }
  jpeg_write_coefficients(&writer.Info, arrays);
  jpeg_finish_compress(&writer.Info);
  return true;
}

// The order of the libjpeg calls matters. jpeg_set_defaults reads in_color_space,
// jpeg_set_colorspace rebuilds comp_info, and jpeg_simple_progression builds its scans from the
// final set of components. So the sampling factors and progression must come after the colour
// space.
bool Compress(TJpegCompressor& writer, const TZelPixels& image, int h, int v, bool progressive, bool grey) {
  if (setjmp(writer.Error.Jump)) return false;
  writer.Info.image_width = static_cast<JDIMENSION>(image.Width());
  writer.Info.image_height = static_cast<JDIMENSION>(image.Height());
  writer.Info.input_components = 3;
  writer.Info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&writer.Info);
  // Passing TRUE keeps the scaled quantisation tables within baseline's 8-bit range.
  jpeg_set_quality(&writer.Info, 90, TRUE);
  if (grey) jpeg_set_colorspace(&writer.Info, JCS_GRAYSCALE);
  writer.Info.comp_info[0].h_samp_factor = h;
  writer.Info.comp_info[0].v_samp_factor = v;
  if (progressive) jpeg_simple_progression(&writer.Info);
  jpeg_start_compress(&writer.Info, TRUE);
  while (writer.Info.next_scanline < writer.Info.image_height) {
    // Rows are handed to libjpeg one at a time, at next_scanline, straight from the image's
    // memory.
    JSAMPROW row[1] = {image.GetScanLine(0, static_cast<int32_t>(writer.Info.next_scanline))};
    jpeg_write_scanlines(&writer.Info, row, 1);
  }
  jpeg_finish_compress(&writer.Info);
  return true;
}

// Writes each value little-endian in the given number of bytes. For example, {6} with 2 bytes
// gives 06 00, and {160} with 4 bytes gives A0 00 00 00.
void PutValue(TImagePropertyItem& item, const std::vector<uint32_t>& values, int bytes) {
  for (uint32_t v : values) {
    for (int i = 0; i < bytes; ++i) item.Value.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
}

// An ASCII item whose value holds the text followed by its terminating zero, so "QM-1" takes 5
// bytes.
TImagePropertyItem Text(uint32_t id, const std::string& text) {
  TImagePropertyItem item{id, kTiffAscii, {text.begin(), text.end()}};
  item.Value.push_back(0);
  return item;
}

}  // namespace

void RequantiseJpeg(const fs::path& from, const fs::path& to, const std::vector<std::pair<int, uint16_t>>& quantisers) {
  TJpegDecompressor reader;
  TJpegCompressor writer;
  ASSERT_TRUE(Requantise(reader, writer, FileBytes(from), quantisers));
  WriteBytes(to, writer.Output);
}

void WriteLibJpeg(const fs::path& fileName, const TZelPixels& image, int hSampling, int vSampling, bool progressive,
                  bool grey) {
  TJpegCompressor writer;
  ASSERT_TRUE(Compress(writer, image, hSampling, vSampling, progressive, grey));
  WriteBytes(fileName, writer.Output);
}

TImagePropertyList SampleProperties() {
  TImagePropertyList items;
  items.push_back(Text(kPropertyMake, "Quillmere Optics"));
  items.push_back(Text(kPropertyModel, "QM-1"));
  items.push_back(Text(kPropertyDateTime, "2024:05:06 07:08:09"));
  TImagePropertyItem orientation{0x0112, kTiffShort, {}};
  // Orientation 6 is stored as one little-endian SHORT, which ReadOrientation reads back as 6.
  PutValue(orientation, {6}, 2);
  items.push_back(orientation);
  items.push_back(Text(kPropertyExif | 0x9003, "2024:05:06 07:08:00"));
  TImagePropertyItem makerNote{kPropertyExif | 0x927C, kTiffUndefined, {}};
  // The maker note holds 300 bytes of i*7, kept to the low 8 bits.
  for (int i = 0; i < 300; ++i) makerNote.Value.push_back(static_cast<uint8_t>(i * 7));
  items.push_back(makerNote);
  items.push_back(Text(kPropertyGps | 0x0001, "N"));
  TImagePropertyItem latitude{kPropertyGps | 0x0002, kTiffRational, {}};
  // Three rationals for degrees, minutes and seconds: 43/1, 17/1 and 3012/100, that is 43° 17'
  // 30.12".
  PutValue(latitude, {43, 1, 17, 1, 3012, 100}, 4);
  items.push_back(latitude);
  items.push_back(Text(kPropertyInterop | 0x0001, "R98"));
  TImagePropertyItem kept{0x501A, kTiffShort, {}};
  PutValue(kept, {1}, 2);
  items.push_back(kept);
  TImagePropertyItem thumbnailWidth{0x5020, kTiffLong, {}};
  PutValue(thumbnailWidth, {160}, 4);
  items.push_back(thumbnailWidth);
  return items;
}

// Builds the fixed 128-byte header with big-endian fields at their ICC offsets, then the tag count
// at 128 and 12-byte tag entries from 132, followed by the tag values. For "Checked RGB" with no
// padding, the desc value takes 8+4+12+78 = 102 bytes at offset 144. That ends at 246, and the
// size field then reads 248.
std::vector<uint8_t> MakeIccProfile(const std::string& description, const char (&colourSpace)[5], size_t padding) {
  std::vector<uint8_t> p(128, 0);
  auto put32 = [&p](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  auto text = [&p](size_t at, const char* four) { std::memcpy(&p[at], four, 4); };
  put32(8, 0x02100000);
  text(12, "mntr");
  text(16, colourSpace);
  text(20, "XYZ ");
  text(36, "acsp");
  put32(68, 0xF6D6), put32(72, 0x10000), put32(76, 0xD32D);  // D50
  // Tag table: desc, then the padding as a private 'data' tag; values 4-byte aligned.
  std::vector<uint8_t> desc = {'d', 'e', 's', 'c', 0, 0, 0, 0};
  // The ASCII count includes the terminating zero.
  const uint32_t length = static_cast<uint32_t>(description.size() + 1);
  for (int i = 0; i < 4; ++i) desc.push_back(static_cast<uint8_t>(length >> (24 - 8 * i)));
  desc.insert(desc.end(), description.begin(), description.end());
  desc.push_back(0);
  desc.insert(desc.end(), 4 + 4 + 2 + 1 + 67, 0);  // empty Unicode and ScriptCode descriptions
  // A data tag: the signature, 4 reserved bytes and a 4-byte flag of 1, followed by the padding
  // bytes.
  std::vector<uint8_t> data = {'d', 'a', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 1};
  for (size_t i = 0; i < padding; ++i) data.push_back(static_cast<uint8_t>(i * 31));
  const std::vector<uint8_t>* values[] = {&desc, &data};
  const char* signatures[] = {"desc", "qlmr"};
  // With padding 0 the data tag is left out entirely, so the profile carries the desc tag only.
  const size_t tags = padding == 0 ? 1 : 2;
  p.resize(132 + 12 * tags, 0);
  put32(128, static_cast<uint32_t>(tags));
  for (size_t t = 0; t < tags; ++t) {
    // Each value's offset is rounded up to a multiple of 4 before it is recorded.
    p.resize((p.size() + 3) / 4 * 4, 0);
    const size_t at = 132 + 12 * t;
    text(at, signatures[t]);
    put32(at + 4, static_cast<uint32_t>(p.size()));
    put32(at + 8, static_cast<uint32_t>(values[t]->size()));
    p.insert(p.end(), values[t]->begin(), values[t]->end());
  }
  p.resize((p.size() + 3) / 4 * 4, 0);
  // The profile's size field is written last, after the final padding to 4 bytes.
  put32(0, static_cast<uint32_t>(p.size()));
  return p;
}

int64_t StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Only a line starting with the field name and a colon matches. stoll skips the spaces and
    // stops at " kB", so "VmSize:   123456 kB" yields 123456.
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return -1;
}

namespace {

[[noreturn]] void RunWithMemoryLimit(int64_t headroomMiB, const std::function<bool()>& work) {
  // The blocks kept for the next photo are memory the program gives up when pressed:
  // they are no headroom.
  ReleaseKeptPixelBlocks();
  // The limit is the present size plus the headroom, both in KiB, then converted to bytes. For
  // example, VmSize 200000 KiB with 50 MiB headroom gives (200000+51200)*1024 = 257228800 bytes.
  const auto limit = static_cast<rlim_t>((StatusKiB("VmSize") + headroomMiB * 1024) * 1024);
  const rlimit address{limit, limit};
  ::setrlimit(RLIMIT_AS, &address);
  // _Exit ends the child at once, without destructors, atexit handlers or stream flushing, so only
  // the exit code reports the outcome.
  std::_Exit(work() ? 0 : 1);
}

}  // namespace

void ExpectWithMemoryLimit(int line, int64_t headroomMiB, const std::function<bool()>& work) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The line number in the message identifies which of several calls in a test failed.
  EXPECT_EXIT(RunWithMemoryLimit(headroomMiB, work), testing::ExitedWithCode(0), "") << "the check at line " << line;
}

// Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft limit
// back.
FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  oldCurrent_ = limit.rlim_cur;
  oldMaximum_ = limit.rlim_max;
  // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the process.
  oldAction_ = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = bytes;
  EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

// Puts back both limits and the signal's earlier action.
FileSizeLimit::~FileSizeLimit() {
  const rlimit limit{oldCurrent_, oldMaximum_};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldAction_);
}

int ReadOrientation(const fs::path& fileName) {
  std::vector<uint8_t> bytes = FileBytes(fileName);
  ::RestoreZliHeader(bytes);
  TImageRawFormat format;
  TImageMetadata metadata;
  if (!ReadImageMetadata(bytes, format, metadata)) return 0;
  const TImagePropertyItem* item = FindProperty(metadata.Items, kPropertyOrientation);
  // Only a value of exactly one SHORT is accepted. It is little-endian, so {6, 0} reads as 6.
  if (item == nullptr || item->Value.size() != 2) return 0;
  return item->Value[0] | item->Value[1] << 8;
}

// The shell's command -v exits 0 only when it finds the name; its output is thrown away.
bool HaveTool(const std::string& name) { return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0; }

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::array<char, 4096> buffer;
  size_t count;
  // All output is drained before pclose, so the child never blocks on a full pipe. When Output is
  // null the bytes are read and dropped.
  while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    if (output != nullptr) output->append(buffer.data(), count);
  }
  const int status = ::pclose(pipe);
  // Returns -1 when popen fails or when the command ends without a normal exit, for example by a
  // signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// The LZW codes of Values, least significant bit first, as a GIF's image data holds them.
std::vector<uint8_t> GifLzw(const std::vector<uint16_t>& values, int minCodeSize, bool clearWhenFull) {
  // With minCodeSize 8, clear is 256, end is 257, the first free code is 258 and codes start 9
  // bits wide. Empty Values give only the clear and end codes.
  const uint32_t clear = 1u << minCodeSize, end = clear + 1;
  uint32_t width = minCodeSize + 1, next = end + 1;
  std::map<std::pair<uint32_t, uint16_t>, uint32_t> table;
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  uint32_t count = 0;
  auto put = [&](uint32_t code) {
    // count stays below 8 between calls and codes are at most 12 bits wide, so at most 19 bits are
    // ever pending.
    bits |= code << count;
    count += width;
    for (; count >= 8; count -= 8, bits >>= 8) out.push_back(static_cast<uint8_t>(bits));
  };
  // A reader widens its codes once the entry it adds for a code is the first that the
  // present width cannot name; the coder follows after every code it sends.
  auto widen = [&] {
    // Example: at width 9, adding entry 512 makes next 513, and the width grows to 10. Codes never
    // grow past 12 bits.
    if (next == (1u << width) + 1 && width < 12) ++width;
  };
  put(clear);
  // A prefix of -1 means no string is pending yet.
  int64_t prefix = -1;
  for (const uint16_t value : values) {
    if (prefix < 0) {
      prefix = value;
      continue;
    }
    const auto found = table.find({static_cast<uint32_t>(prefix), value});
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    put(static_cast<uint32_t>(prefix));
    // 4096 codes fill a 12-bit table. Without clearWhenFull, no further entries are added and the
    // width stays at 12.
    if (next < 4096) {
      table[{static_cast<uint32_t>(prefix), value}] = next++;
      widen();
    } else if (clearWhenFull) {
      // The clear code is sent at the old width before the table and width are reset, matching the
      // point where the reader resets.
      put(clear);
      table.clear();
      width = minCodeSize + 1;
      next = end + 1;
    }
    prefix = value;
  }
  if (prefix >= 0) {
    put(static_cast<uint32_t>(prefix));
    // The reader adds an entry for this code too.
    if (next < 4096) ++next;
    widen();
  }
  // Because of the widen call above, the end code goes out at the width the reader will expect.
  put(end);
  // Leftover bits are flushed in a final byte, with its high bits zero.
  if (count > 0) out.push_back(static_cast<uint8_t>(bits));
  return out;
}

// A 16-bit little-endian value, so 300 is written as 2C 01.
void PutWord(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// The flag bits of a table of Colours entries (padded to a power of two, at least 2).
uint8_t PutTable(std::vector<uint8_t>& out, const std::vector<TGifColour>& colours) {
  // bits is the smallest value of at least 1 with 2^bits entries covering the colours. Three
  // colours give 4 entries, the last one black, and flags 0x81; 256 colours give flags 0x87.
  int bits = 1;
  while ((size_t{1} << bits) < colours.size()) ++bits;
  for (size_t i = 0; i < (size_t{1} << bits); ++i) {
    const TGifColour c = i < colours.size() ? colours[i] : TGifColour{0, 0, 0};
    out.insert(out.end(), {c.Red, c.Green, c.Blue});
  }
  return static_cast<uint8_t>(0x80 | (bits - 1));
}

}  // namespace

std::vector<uint8_t> WriteOneFrameGif(int width, int height, const std::vector<TGifColour>& global,
                                      const TGifFrameContent& frame) {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  PutWord(out, width);
  PutWord(out, height);
  std::vector<uint8_t> table;
  const uint8_t globalFlags = global.empty() ? 0 : PutTable(table, global);
  // The screen flags add colour resolution bits 0x70 to the table bits, followed by background
  // index 0 and aspect ratio 0.
  out.insert(out.end(), {static_cast<uint8_t>(globalFlags | 0x70), 0, 0});
  out.insert(out.end(), table.begin(), table.end());
  out.push_back(',');
  PutWord(out, frame.Left);
  PutWord(out, frame.Top);
  PutWord(out, frame.Width);
  PutWord(out, frame.Height);
  table.clear();
  const uint8_t localFlags = frame.Local.empty() ? 0 : PutTable(table, frame.Local);
  // 0x40 marks the rows as interlaced.
  out.push_back(static_cast<uint8_t>(localFlags | (frame.Interlaced ? 0x40 : 0)));
  out.insert(out.end(), table.begin(), table.end());
  out.push_back(static_cast<uint8_t>(frame.MinCodeSize));
  const std::vector<uint8_t> data = GifLzw(frame.Values, frame.MinCodeSize, frame.ClearWhenFull);
  // The image data goes out in sub-blocks of at most 255 bytes, each preceded by its length. For
  // example, 600 bytes go out as 255, 255 and 90.
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t size = std::min<size_t>(255, data.size() - at);
    out.push_back(static_cast<uint8_t>(size));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  // A zero-length block ends the image data, and ';' ends the file.
  out.push_back(0);
  out.push_back(';');
  return out;
}

std::vector<uint8_t> FileBytes(const fs::path& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  // A file that cannot be opened yields an empty vector.
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& fileName, const std::vector<uint8_t>& bytes) {
  // The file is truncated before the write, and a failed open or write is not reported.
  std::ofstream(fileName, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace quill
