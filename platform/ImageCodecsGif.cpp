// GIF through giflib's low-level reader, decoding only: the first frame on the
// logical screen, read row by row into the sink so that nothing is allocated from the
// file's sizes but the checked screen. A frame whose LZW minimum code size is 9..11,
// which giflib refuses, is read by TGifLzwReader instead (its descriptor and colour
// table by us); giflib still reads the screen and the records before it.
//
// As with PNG, transparency is dropped: a transparent pixel shows its palette colour.
// Screen pixels the first frame does not cover take the background colour of the
// global colour table, or black without one. Pixel values beyond the frame's colour
// table are black.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "GifLzw.h"
#include "ImageCodecs.h"
#include "ImageCodecsPrivate.h"

namespace quill {

namespace {

struct TGifSource {
  TImageSource* Source = nullptr;
  uint64_t Position = 0;
};

// giflib treats a short count as the end of the data.
int ReadFromSource(GifFileType* gif, GifByteType* to, int size) {
  auto* source = static_cast<TGifSource*>(gif->UserData);
  const size_t count = source->Source->Read(source->Position, {to, static_cast<size_t>(std::max(size, 0))});
  source->Position += count;
  return static_cast<int>(count);
}

struct TGifReader {
  GifFileType* Gif = nullptr;
  ~TGifReader() {
    if (Gif != nullptr) DGifCloseFile(Gif, nullptr);
  }
};

void PutColour(uint8_t* to, std::span<const GifColorType> colours, int index) {
  if (index < 0 || static_cast<size_t>(index) >= colours.size()) {
    to[0] = to[1] = to[2] = 0;
    return;
  }
  const GifColorType& colour = colours[static_cast<size_t>(index)];
  to[0] = colour.Blue;
  to[1] = colour.Green;
  to[2] = colour.Red;
}

std::span<const GifColorType> ColoursOf(const ColorMapObject* map) {
  if (map == nullptr || map->ColorCount <= 0) return {};
  return {map->Colors, static_cast<size_t>(map->ColorCount)};
}

// The first frame: where it lies on the screen, its colours and, when its minimum
// code size is one giflib refuses, that size and where its data begins.
struct TFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Interlace = false;
  std::span<const GifColorType> Colours;
  std::vector<GifColorType> OwnColours;  // a local table read here
  int WideCodeSize = 0;                  // 0: giflib decodes the data
  uint64_t DataAt = 0;
};

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Reads the image descriptor at Position (just after its separator) when the frame's
// minimum code size is one TGifLzwReader takes; false, reading nothing for giflib to
// miss, otherwise.
bool ReadWideFrame(TImageSource& source, uint64_t position, TFrame& frame) {
  uint8_t descriptor[9];
  if (!source.ReadExactly(position, descriptor)) return false;
  const bool local = (descriptor[8] & 0x80) != 0;
  const uint64_t tableBytes = local ? uint64_t{3} << ((descriptor[8] & 0x07) + 1) : 0;
  uint8_t codeSize = 0;
  if (!source.ReadExactly(position + 9 + tableBytes, {&codeSize, 1}) ||
      codeSize < TGifLzwReader::kSmallestCodeSize || codeSize > TGifLzwReader::kLargestCodeSize) {
    return false;
  }
  std::vector<uint8_t> table(static_cast<size_t>(tableBytes));
  if (!source.ReadExactly(position + 9, table)) return false;
  for (size_t i = 0; i + 2 < table.size(); i += 3) frame.OwnColours.push_back({table[i], table[i + 1], table[i + 2]});
  frame.Left = Word(descriptor);
  frame.Top = Word(descriptor + 2);
  frame.Width = Word(descriptor + 4);
  frame.Height = Word(descriptor + 6);
  frame.Interlace = (descriptor[8] & 0x40) != 0;
  frame.WideCodeSize = codeSize;
  frame.DataAt = position + 9 + tableBytes + 1;
  return true;
}

// Skips the records up to the first image descriptor and reads it. False when the data
// ends or is damaged before one.
bool FindFirstFrame(GifFileType* gif, TGifSource& source, TFrame& frame) {
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
    if (record == IMAGE_DESC_RECORD_TYPE) {
      if (ReadWideFrame(*source.Source, source.Position, frame)) {
        // A local table has at least two colours; without one the global table counts.
        frame.Colours = frame.OwnColours.empty() ? ColoursOf(gif->SColorMap) : std::span<const GifColorType>(frame.OwnColours);
        return true;
      }
      if (DGifGetImageDesc(gif) != GIF_OK) return false;
      const GifImageDesc& image = gif->Image;
      frame.Left = image.Left;
      frame.Top = image.Top;
      frame.Width = image.Width;
      frame.Height = image.Height;
      frame.Interlace = image.Interlace;
      frame.Colours = ColoursOf(image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap);
      return true;
    }
    if (record != EXTENSION_RECORD_TYPE) return false;  // the terminator: no image
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
  }
}

}  // namespace

bool DecodeGif(TImageSource& data, TDecodeRequest& request) {
  TGifSource source{&data};
  TGifReader reader;
  int error = 0;
  reader.Gif = DGifOpen(&source, ReadFromSource, &error);
  if (reader.Gif == nullptr) return false;
  GifFileType* gif = reader.Gif;
  if (!AcceptImageSize(gif->SWidth, gif->SHeight, request)) return false;
  request.Width = gif->SWidth;
  request.Height = gif->SHeight;
  if (request.Pixels == nullptr) return true;
  TFrame frame;
  if (!FindFirstFrame(gif, source, frame)) return false;

  TPixelSink& sink = *request.Pixels;
  if (!sink.Begin(request.Width, request.Height)) return false;
  uint8_t background[3] = {0, 0, 0};
  if (gif->SColorMap != nullptr) PutColour(background, ColoursOf(gif->SColorMap), gif->SBackGroundColor);
  // Each screen row is handed over once: the frame's rows as they come, the rest plain.
  const bool framed = frame.Width > 0 && frame.Height > 0;
  const int64_t top = framed ? frame.Top : 0, bottom = framed ? int64_t{frame.Top} + frame.Height : 0;
  auto backgroundRow = [&](int32_t y) -> uint8_t* {
    int64_t stride = 0;
    uint8_t* row = sink.Rows(y, 1, stride);
    for (int32_t x = 0; row != nullptr && x < request.Width; ++x) std::memcpy(row + 3 * x, background, 3);
    return row;
  };
  for (int32_t y = 0; y < request.Height; ++y) {
    if (y >= top && y < bottom) continue;
    if (backgroundRow(y) == nullptr) return false;
    sink.Commit(y, 1);
  }
  if (!framed) return true;
  // A frame's row of pixel values, from giflib or from our own LZW reader.
  std::vector<uint16_t> values(static_cast<size_t>(frame.Width));
  std::vector<GifPixelType> line;
  std::unique_ptr<TGifLzwReader> wide;
  if (frame.WideCodeSize != 0) {
    wide = std::make_unique<TGifLzwReader>(data, frame.DataAt, frame.WideCodeSize);
  } else {
    line.resize(static_cast<size_t>(frame.Width));
  }
  auto readLine = [&] {
    if (wide != nullptr) return wide->ReadLine(values);
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
    std::copy(line.begin(), line.end(), values.begin());
    return true;
  };
  // Interlaced frames come in four passes: every 8th row from 0, every 8th from 4,
  // every 4th from 2, every 2nd from 1.
  static constexpr int kPassStart[] = {0, 4, 2, 1};
  static constexpr int kPassStep[] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  const int64_t right = std::min<int64_t>(int64_t{frame.Left} + frame.Width, request.Width);
  for (int pass = 0; pass < passes; ++pass) {
    const int start = frame.Interlace ? kPassStart[pass] : 0;
    const int step = frame.Interlace ? kPassStep[pass] : 1;
    for (int row = start; row < frame.Height; row += step) {
      if (!readLine()) return false;
      const int64_t y = int64_t{frame.Top} + row;
      if (y >= request.Height) continue;
      uint8_t* to = backgroundRow(static_cast<int32_t>(y));
      if (to == nullptr) return false;
      for (int64_t x = frame.Left; x < right; ++x) {
        PutColour(to + 3 * x, frame.Colours, values[static_cast<size_t>(x - frame.Left)]);
      }
      sink.Commit(static_cast<int32_t>(y), 1);
    }
  }
  return true;
}

}  // namespace quill
