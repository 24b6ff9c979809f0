/*
 * Adapts libjpeg to the program in four parts. An error manager turns libjpeg's fatal errors, and
 * the warnings for broken data, into a longjmp to the setjmp of the current call. A destination
 * grows a vector for the compressor. A source reads a TImageSource in growing buffers. A memory
 * manager puts whole coefficient arrays in pixel blocks the program owns. A read runs
 * ReadJpegHeader, then PrepareJpegOutput, then ReadJpegPixels; each of these three sets its own
 * setjmp and returns false when an error jumps back to it. JpegExifBody and TrimJpegRecord only
 * look at what the header read left behind.
 */
#include "JpegSupport.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

#include <jerror.h>
#include <sys/mman.h>
#include <unistd.h>

#include "PixelSink.h"
#include "ZelBitmap.h"

namespace quill {

namespace {

[[noreturn]] void ErrorExit(j_common_ptr info) {
  // info->err is the Manager that InitJpegError set up inside a TJpegError, so the cast finds that
  // error's Jump. Control lands in whichever setjmp the running call set last.
  std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1);
}

// libjpeg would carry on after these with grey pixels; the call ends here instead.
void EmitMessage(j_common_ptr info, int level) {
  // A negative level is a warning; levels of zero and above are trace messages and are dropped.
  // Warnings are still counted, as libjpeg's own emitter counts them. The listed codes are the
  // ones raised for truncated or corrupt data.
  if (level >= 0) return;
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  ++error->Manager.num_warnings;
  switch (error->Manager.msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
      ErrorExit(info);
    default:
      break;
  }
}
// Drops message text, so nothing is printed to stderr.
void OutputMessage(j_common_ptr) {}

// The compressor's destination: the owner's vector, reached through client_data.
constexpr size_t kFirstOutputSize = size_t{64} * 1024;

// Relies on client_data being the TJpegCompressor, which its constructor sets.
std::vector<uint8_t>& OutputOf(j_compress_ptr info) { return static_cast<TJpegCompressor*>(info->client_data)->Output; }

// Catches the allocation failure so that no exception unwinds through libjpeg's frames; callers
// turn false into libjpeg's out-of-memory error.
bool ResizeOutput(std::vector<uint8_t>& output, size_t size) {
  try {
    output.resize(size);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void InitDestination(j_compress_ptr info) {
  std::vector<uint8_t>& output = OutputOf(info);
  output.clear();
  // The first buffer is the larger of 64 KiB and ExpectedSize; for example, an ExpectedSize of
  // 200000 gives 200000 bytes at once. The whole vector is offered as free space.
  const size_t first = std::max(kFirstOutputSize, static_cast<TJpegCompressor*>(info->client_data)->ExpectedSize);
  if (!ResizeOutput(output, first)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
  info->dest->next_output_byte = output.data();
  info->dest->free_in_buffer = output.size();
}

// Called when the whole vector is written: doubles it.
boolean EmptyOutputBuffer(j_compress_ptr info) {
  std::vector<uint8_t>& output = OutputOf(info);
  const size_t used = output.size();
  // libjpeg calls this only when free_in_buffer is 0, so used is the whole vector. With 65536
  // bytes, the vector grows to 131072 and writing goes on at offset 65536 with 65536 bytes free.
  // data() is read again because the resize may move the storage.
  if (!ResizeOutput(output, used * 2)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
  info->dest->next_output_byte = output.data() + used;
  info->dest->free_in_buffer = output.size() - used;
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  std::vector<uint8_t>& output = OutputOf(info);
  // The written length is the size less the bytes still free; the unwritten tail is cut off.
  output.resize(output.size() - info->dest->free_in_buffer);
}

}  // namespace

jpeg_error_mgr* InitJpegError(TJpegError& error) {
  // Starts from libjpeg's standard manager, then replaces the exit, emit and output hooks; the
  // caller stores the result in Info.err.
  jpeg_error_mgr* manager = jpeg_std_error(&error.Manager);
  manager->error_exit = ErrorExit;
  manager->emit_message = EmitMessage;
  manager->output_message = OutputMessage;
  return manager;
}

// ---- Reading from a TImageSource ----

namespace {

// Appends Bytes to To; false when the memory cannot be had. No exception may pass
// through libjpeg's frames.
bool Append(std::vector<uint8_t>& to, std::span<const uint8_t> bytes) {
  try {
    to.insert(to.end(), bytes.begin(), bytes.end());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// Hands libjpeg the source's bytes a buffer at a time; a skip beyond the buffer moves
// the position without reading, unless every byte is recorded. The reads grow from 4 KiB
// to 64 KiB while they follow each other, and start small again after a skip: a header
// read skips large segments without reading them, the pixels' data comes in large reads.
struct TJpegDecompressor::TSourceReader {
  static constexpr size_t kFirstFill = size_t{4} << 10;
  static constexpr size_t kBufferSize = size_t{64} << 10;
  static constexpr JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

  jpeg_source_mgr Manager;
  TImageSource* Source = nullptr;
  uint64_t Position = 0;  // of the byte after the buffer
  std::vector<uint8_t> Buffer;
  std::vector<uint8_t>* Record = nullptr;
  size_t FillSize = kFirstFill;

  static TSourceReader& Of(j_decompress_ptr info) {
    return *reinterpret_cast<TSourceReader*>(info->src);  // Manager is the first member
  }

  static void Init(j_decompress_ptr) {}
  static void Term(j_decompress_ptr) {}

  static boolean Fill(j_decompress_ptr info) {
    TSourceReader& reader = Of(info);
    // Reads FillSize bytes at Position, then doubles FillSize up to the buffer's size: 4, 8, 16,
    // 32, then 64 KiB.
    const size_t count = reader.Source->Read(reader.Position, std::span(reader.Buffer).first(reader.FillSize));
    reader.FillSize = std::min(reader.FillSize * 2, kBufferSize);
    if (count == 0) {
      // As jpeg_mem_src does: an end-of-image marker, and the warning that ends the call.
      reader.Manager.next_input_byte = kEndOfImage;
      reader.Manager.bytes_in_buffer = 2;
      WARNMS(info, JWRN_JPEG_EOF);
      return TRUE;
    }
    // A recorded buffer is appended before Position moves past it, so Record holds every byte
    // read, in order.
    if (reader.Record != nullptr && !Append(*reader.Record, std::span(reader.Buffer).first(count))) {
      ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    }
    reader.Position += count;
    reader.Manager.next_input_byte = reader.Buffer.data();
    reader.Manager.bytes_in_buffer = count;
    return TRUE;
  }

  static void Skip(j_decompress_ptr info, long count) {
    TSourceReader& reader = Of(info);
    // A count of zero or less is ignored. When recording, the loop reads through the skipped bytes
    // one buffer at a time, so that Record stays contiguous.
    if (count <= 0) return;
    auto rest = static_cast<uint64_t>(count);
    while (reader.Record != nullptr && rest > reader.Manager.bytes_in_buffer) {
      rest -= reader.Manager.bytes_in_buffer;
      reader.Manager.bytes_in_buffer = 0;
      Fill(info);
    }
    if (rest <= reader.Manager.bytes_in_buffer) {
      reader.Manager.next_input_byte += rest;
      reader.Manager.bytes_in_buffer -= rest;
      return;
    }
    // Position is already past the buffered bytes, so only the remainder moves it: 1000 bytes
    // buffered and a skip of 5000 add 4000. The empty buffer makes the next read refill from the
    // new position, starting with a small read.
    reader.Position += rest - reader.Manager.bytes_in_buffer;
    reader.Manager.bytes_in_buffer = 0;
    reader.FillSize = kFirstFill;
  }
};

namespace {

// The next byte of the data; the end of the data ends the call (Fill's warning).
int NextByte(j_decompress_ptr info) {
  jpeg_source_mgr& source = *info->src;
  // Both fill functions either supply bytes or raise JWRN_JPEG_EOF, which EmitMessage turns into a
  // jump. So the buffer holds a byte by the time it is decremented.
  if (source.bytes_in_buffer == 0) (*source.fill_input_buffer)(info);
  --source.bytes_in_buffer;
  return *source.next_input_byte++;
}

// The APP1 processor of TJpegMarkers::FirstExif: keeps the first Exif segment in the
// reader's Exif and skips every other APP1 segment unread.
boolean KeepFirstExif(j_decompress_ptr info) {
  auto& reader = *static_cast<TJpegDecompressor*>(info->client_data);
  // The segment length is big-endian and counts its own two bytes: 0x01 0x00 leaves 254 bytes of
  // content.
  int64_t length = NextByte(info) << 8;
  length += NextByte(info) - 2;
  static constexpr uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
  bool exif = reader.Exif.empty() && length > 6;
  // Each matched identifier byte is consumed and taken off length. On a mismatch, only what is
  // left gets skipped below.
  for (int i = 0; exif && i < 6; ++i, --length) exif = NextByte(info) == kExif[i];
  if (exif) {
    bool sized = true;
    try {
      // Stores the body without the six-byte identifier, as JpegExifBody's saved-marker branch
      // also returns it. For 254 bytes of content, 248 are kept.
      reader.Exif.resize(static_cast<size_t>(length));
    } catch (const std::exception&) {
      sized = false;
    }
    if (!sized) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    for (uint8_t& byte : reader.Exif) byte = static_cast<uint8_t>(NextByte(info));
    length = 0;
  }
  // Goes through the source's skip_input_data; TSourceReader may then move past the bytes without
  // reading them.
  if (length > 0) (*info->src->skip_input_data)(info, static_cast<long>(length));
  return TRUE;
}

}  // namespace

// Creating the objects only allocates; an allocation failure there is the one error
// that cannot jump anywhere, and ends the process as any failed allocation would.
TJpegDecompressor::TJpegDecompressor() {
  Info.err = InitJpegError(Error);
  // client_data lets the static callbacks, KeepFirstExif and TJpegBlockMemory::Of among them, find
  // this object.
  Info.client_data = this;
  if (setjmp(Error.Jump)) std::abort();
  jpeg_create_decompress(&Info);
}

TJpegDecompressor::~TJpegDecompressor() { jpeg_destroy_decompress(&Info); }

TJpegCompressor::TJpegCompressor() {
  Info.err = InitJpegError(Error);
  Info.client_data = this;
  if (setjmp(Error.Jump)) std::abort();
  jpeg_create_compress(&Info);
  // libjpeg calls init_destination when compression starts, and that call sets the pointers.
  FDestination.next_output_byte = nullptr;
  FDestination.free_in_buffer = 0;
  FDestination.init_destination = InitDestination;
  FDestination.empty_output_buffer = EmptyOutputBuffer;
  FDestination.term_destination = TermDestination;
  Info.dest = &FDestination;
}

TJpegCompressor::~TJpegCompressor() { jpeg_destroy_compress(&Info); }

// ---- Coefficient arrays in the program's memory ----

struct TJpegBlockMemory::TArray {
  JDIMENSION Across = 0;
  JDIMENSION Rows = 0;
  // Set once Realize has laid out RowStarts; Access and Row refuse an array before that.
  bool Realized = false;
  // One pointer a row, once realised.
  std::vector<JBLOCKROW> RowStarts;
};

// Returns each block in FBlocks to the pixel-block pool.
void TJpegBlockMemory::FreeDeleter::operator()(uint8_t* block) const { ReleasePixelBlock(block); }

TJpegBlockMemory::TJpegBlockMemory() = default;
TJpegBlockMemory::~TJpegBlockMemory() = default;

TJpegBlockMemory& TJpegBlockMemory::Of(j_common_ptr info) {
  // Both owners put themselves in client_data, so is_decompressor tells which one to cast to.
  // BlockMemory must be set by Serve before libjpeg calls any hook that uses it.
  return info->is_decompressor ? *static_cast<TJpegDecompressor*>(info->client_data)->BlockMemory
                               : *static_cast<TJpegCompressor*>(info->client_data)->BlockMemory;
}

void TJpegBlockMemory::Take(jpeg_memory_mgr& manager, bool requests) {
  // The library's own hooks are saved only on the first Take. A second Take on the same manager
  // would otherwise save Access as the library's, and Access would then call itself.
  if (FLibraryAccess == nullptr) {
    FLibraryRealize = manager.realize_virt_arrays;
    FLibraryAccess = manager.access_virt_barray;
  }
  // A reader has its arrays requested by libjpeg. A writer gets only Access, which serves arrays
  // made through Allocate and passes unknown arrays to the library.
  if (requests) {
    manager.request_virt_barray = Request;
    manager.realize_virt_arrays = RealizeRequested;
  }
  manager.access_virt_barray = Access;
}

void TJpegBlockMemory::Serve(TJpegDecompressor& reader) {
  reader.BlockMemory = this;
  Take(*reader.Info.mem, true);
}

void TJpegBlockMemory::Serve(TJpegCompressor& writer) {
  writer.BlockMemory = this;
  Take(*writer.Info.mem, false);
}

TJpegBlockMemory::TArray& TJpegBlockMemory::Add(JDIMENSION across, JDIMENSION rows) {
  // Each TArray lives in its own allocation, so its address stays fixed while FArrays grows; that
  // address is the handle libjpeg sees.
  auto array = std::make_unique<TArray>();
  array->Across = across;
  array->Rows = rows;
  FArrays.push_back(std::move(array));
  return *FArrays.back();
}

// Arrays made here have no memory until Realize runs; nullptr means the allocation failed.
jvirt_barray_ptr TJpegBlockMemory::Allocate(JDIMENSION across, JDIMENSION rows) {
  try {
    return reinterpret_cast<jvirt_barray_ptr>(&Add(across, rows));
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The first pass sizes every unrealised array and reserves all the vectors the second pass grows,
// so the second pass cannot throw. All new arrays share one block; for example, 100 rows of 50
// blocks at 128 bytes a block need 640000 bytes.
bool TJpegBlockMemory::Realize(bool cleared) {
  size_t bytes = 0;
  try {
    // Reserved before the block is taken, so that storing the block afterwards cannot throw and
    // lose it.
    FBlocks.reserve(FBlocks.size() + 1);
    for (const std::unique_ptr<TArray>& array : FArrays) {
      if (array->Realized) continue;
      // Rows and blocks a row are 32-bit counts, whose product fits; the bytes may not.
      size_t arrayBytes = 0;
      if (__builtin_mul_overflow(size_t{array->Rows} * array->Across, sizeof(JBLOCK), &arrayBytes) ||
          __builtin_add_overflow(bytes, arrayBytes, &bytes)) {
        return false;
      }
      array->RowStarts.reserve(array->Rows);
    }
  } catch (const std::exception&) {
    return false;
  }
  uint8_t* block = nullptr;
  if (bytes > 0) {
    // cleared picks a zero-filled block; RealizeRequested always asks for one.
    block = cleared ? TakeClearedPixelBlock(bytes) : TakePixelBlock(bytes);
    if (block == nullptr) return false;
    FBlocks.emplace_back(block);
  }
  for (const std::unique_ptr<TArray>& array : FArrays) {
    if (array->Realized) continue;
    const size_t rowBytes = size_t{array->Across} * sizeof(JBLOCK);
    for (JDIMENSION row = 0; row < array->Rows; ++row) {
      array->RowStarts.push_back(reinterpret_cast<JBLOCKROW>(block + row * rowBytes));
    }
    array->Realized = true;
    // The arrays follow one another in the block in FArrays order, each array's rows contiguous.
    if (block != nullptr) block += size_t{array->Rows} * rowBytes;
  }
  return true;
}

// A linear search over the handles; nullptr means the array belongs to the library.
TJpegBlockMemory::TArray* TJpegBlockMemory::Find(jvirt_barray_ptr array) const {
  for (const std::unique_ptr<TArray>& own : FArrays) {
    if (reinterpret_cast<jvirt_barray_ptr>(own.get()) == array) return own.get();
  }
  return nullptr;
}

const JBLOCK* TJpegBlockMemory::Row(jvirt_barray_ptr array, JDIMENSION row) const {
  const TArray* own = Find(array);
  // Null for an unknown or unrealised array, or for a row past the end.
  return own != nullptr && own->Realized && row < own->Rows ? own->RowStarts[row] : nullptr;
}

JBLOCK* TJpegBlockMemory::Blocks(jvirt_barray_ptr array) const {
  const TArray* own = Find(array);
  // An array's rows are contiguous, so the first row's pointer reaches all Rows × Across blocks.
  return own != nullptr && own->Realized && own->Rows > 0 ? own->RowStarts[0] : nullptr;
}

// The memory manager's methods. They run inside libjpeg, so no exception may leave
// them, and none holds an object with a destructor where an error jumps out.
jvirt_barray_ptr TJpegBlockMemory::Request(j_common_ptr info, int, boolean, JDIMENSION across, JDIMENSION rows,
                                           JDIMENSION) {
  // The pre-zero flag and the access height are ignored: every array is kept whole in memory, and
  // memory is given only when RealizeRequested runs.
  TArray* array = nullptr;
  try {
    array = &Of(info).Add(across, rows);
  } catch (const std::exception&) {
    array = nullptr;
  }
  if (array == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  return reinterpret_cast<jvirt_barray_ptr>(array);
}

void TJpegBlockMemory::RealizeRequested(j_common_ptr info) {
  TJpegBlockMemory& memory = Of(info);
  // Ours are realised with cleared memory first; then the library's realize handles whatever it
  // was asked for itself.
  if (!memory.Realize(true)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  memory.FLibraryRealize(info);
}

JBLOCKARRAY TJpegBlockMemory::Access(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION first, JDIMENSION count,
                                     boolean writable) {
  TJpegBlockMemory& memory = Of(info);
  TArray* own = memory.Find(array);
  if (own == nullptr) return memory.FLibraryAccess(info, array, first, count, writable);
  // Written as count > Rows - first after first <= Rows, so the sum cannot overflow. With Rows 10,
  // first 8 and count 3, 3 > 2 is refused. writable is ignored, because the memory never moves.
  if (!own->Realized || first > own->Rows || count > own->Rows - first) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
  return own->RowStarts.data() + first;
}

namespace {

// The header read once the source is set; runs jpeg_read_header inside its setjmp.
bool ReadHeaderFromSource(TJpegDecompressor& reader, TJpegMarkers markers) {
  jpeg_decompress_struct& info = reader.Info;
  // Marker handling must be set before jpeg_read_header. An error in either returns false here.
  if (setjmp(reader.Error.Jump)) return false;
  switch (markers) {
    case TJpegMarkers::FirstExif:
      jpeg_set_marker_processor(&info, JPEG_APP0 + 1, KeepFirstExif);
      break;
    case TJpegMarkers::Metadata:
      // 0xFFFF keeps each segment whole.
      jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
      jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
      break;
    case TJpegMarkers::All:
      for (int m = 0; m < 16; ++m) jpeg_save_markers(&info, JPEG_APP0 + m, 0xFFFF);
      jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
      break;
  }
  // TRUE makes a tables-only stream an error rather than a success.
  return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
}

}  // namespace

bool ReadJpegHeader(TJpegDecompressor& reader, TImageSource& source, TJpegMarkers markers,
                    std::vector<uint8_t>* record) {
  jpeg_decompress_struct& info = reader.Info;
  // Data of fewer than 4 bytes is refused without calling libjpeg.
  if (source.Size() < 4) return false;
  reader.DataSize = source.Size();
  const std::span<const uint8_t> memory = source.Memory();
  // Memory the source maps is read in place, unless bytes must be recorded or the size does not
  // fit an unsigned long; those cases use a TSourceReader owned by the reader.
  if (!memory.empty() && record == nullptr && memory.size() <= ULONG_MAX) {
    jpeg_mem_src(&info, memory.data(), static_cast<unsigned long>(memory.size()));
  } else {
    reader.Reader = std::make_unique<TJpegDecompressor::TSourceReader>();
    TJpegDecompressor::TSourceReader& from = *reader.Reader;
    from.Source = &source;
    from.Record = record;
    // Sized once to the largest read; each fill uses a prefix of it.
    from.Buffer.resize(TJpegDecompressor::TSourceReader::kBufferSize);
    from.Manager.next_input_byte = nullptr;
    from.Manager.bytes_in_buffer = 0;
    from.Manager.init_source = TJpegDecompressor::TSourceReader::Init;
    from.Manager.fill_input_buffer = TJpegDecompressor::TSourceReader::Fill;
    from.Manager.skip_input_data = TJpegDecompressor::TSourceReader::Skip;
    from.Manager.resync_to_restart = jpeg_resync_to_restart;
    from.Manager.term_source = TJpegDecompressor::TSourceReader::Term;
    info.src = &from.Manager;
  }
  return ReadHeaderFromSource(reader, markers);
}

bool ReadJpegHeader(TJpegDecompressor& reader, const uint8_t* data, size_t size, bool allMarkers) {
  jpeg_decompress_struct& info = reader.Info;
  if (size < 4 || size > ULONG_MAX) return false;
  reader.DataSize = size;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  return ReadHeaderFromSource(reader, allMarkers ? TJpegMarkers::All : TJpegMarkers::Metadata);
}

void TrimJpegRecord(const TJpegDecompressor& reader, std::vector<uint8_t>& record) {
  // Record holds whole buffers, including bytes libjpeg has not consumed yet; cutting those off
  // leaves what was consumed. For example, 12288 recorded with 3000 unconsumed leaves 9288. The
  // min keeps the cut within the record.
  const size_t unused = std::min<size_t>(reader.Info.src->bytes_in_buffer, record.size());
  record.resize(record.size() - unused);
}

bool PrepareJpegOutput(TJpegDecompressor& reader, int scaleDenominator, bool fast) {
  jpeg_decompress_struct& info = reader.Info;
  if (setjmp(reader.Error.Jump)) return false;
  if (!info.arith_code) {
    uint64_t blocks = 0;
    for (int i = 0; i < info.num_components; ++i) {
      blocks += uint64_t{info.comp_info[i].width_in_blocks} * info.comp_info[i].height_in_blocks;
    }
    // Huffman data of fewer bytes than blocks / 8, which is less than one bit a block, is refused.
    // For example, 1562500 blocks need at least 195312 bytes; arithmetic coding is exempt.
    if (blocks / 8 > reader.DataSize) return false;
  }
  // CMYK and YCCK are decoded as CMYK and turned into BGR row by row in ReadJpegPixels. Grey and
  // three-component images decode straight to BGR; other component counts are refused.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  if (cmyk) {
    info.out_color_space = JCS_CMYK;
  } else if (info.num_components == 1 || info.num_components == 3) {
    info.out_color_space = JCS_EXT_BGR;
  } else {
    return false;
  }
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned int>(scaleDenominator);
  info.dct_method = fast ? JDCT_IFAST : JDCT_ISLOW;
  info.do_fancy_upsampling = fast ? FALSE : TRUE;
  // Fills output_width and output_height for the chosen scale; ReadJpegPixels sizes the sink from
  // them.
  jpeg_calc_output_dimensions(&info);
  return true;
}

bool ReadJpegPixels(TJpegDecompressor& reader, TPixelSink& sink) {
  jpeg_decompress_struct& info = reader.Info;
  if (setjmp(reader.Error.Jump)) return false;
  jpeg_start_decompress(&info);
  if (!sink.Begin(static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height))) return false;
  const bool cmyk = info.out_color_space == JCS_CMYK;
  // Adobe's CMYK JPEGs store the inks inverted.
  const bool inverted = info.saw_Adobe_marker;
  JSAMPARRAY cmykRow = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                         info.output_width * 4, 1)
                            : nullptr;
  while (info.output_scanline < info.output_height) {
    const auto y = static_cast<int32_t>(info.output_scanline);
    int64_t stride = 0;
    if (!cmyk) {
      // Whole row groups straight into the sink's memory spare libjpeg a copy.
      const JDIMENSION count = std::min<JDIMENSION>({static_cast<JDIMENSION>(info.rec_outbuf_height), 4,
                                                     info.output_height - info.output_scanline});
      uint8_t* first = sink.Rows(y, static_cast<int32_t>(count), stride);
      if (first == nullptr) return false;
      JSAMPROW rows[4];
      for (JDIMENSION i = 0; i < count; ++i) rows[i] = first + int64_t{i} * stride;
      const JDIMENSION read = jpeg_read_scanlines(&info, rows, count);
      // A read of no rows ends the call with false rather than looping.
      if (read == 0) return false;
      sink.Commit(y, static_cast<int32_t>(read));
      continue;
    }
    uint8_t* row = sink.Rows(y, 1, stride);
    if (row == nullptr || jpeg_read_scanlines(&info, cmykRow, 1) != 1) return false;
    const uint8_t* ink = cmykRow[0];
    for (JDIMENSION x = 0; x < info.output_width; ++x, ink += 4, row += 3) {
      // Black and each ink become amounts of light from 0 to 255 and are multiplied with rounding:
      // 200 and 128 give (25600 + 127) / 255 = 100. Cyan goes to index 2, so the row comes out in
      // BGR order.
      const int k = inverted ? ink[3] : 255 - ink[3];
      for (int c = 0; c < 3; ++c) {
        const int value = inverted ? ink[c] : 255 - ink[c];
        row[2 - c] = static_cast<uint8_t>((value * k + 127) / 255);
      }
    }
    sink.Commit(y, 1);
  }
  // Called only after every output line has been read.
  jpeg_finish_decompress(&info);
  return true;
}

std::span<const uint8_t> JpegExifBody(const TJpegDecompressor& reader) {
  // The copy KeepFirstExif made comes first. Otherwise the first saved APP1 segment that starts
  // with the Exif identifier is returned without it; an empty span means there is none. The span
  // points into the reader's memory.
  if (!reader.Exif.empty()) return reader.Exif;
  for (jpeg_saved_marker_ptr m = reader.Info.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      return {m->data + 6, m->data_length - 6};
    }
  }
  return {};
}

}  // namespace quill
