// The geometry operations on a 6000 x 4000 photo: the quarter turns and mirrors
// against a plain copy of the same pixel buffer, and the resize to half as the resize
// tool does it (both images resampled once while they are equal, the images before
// kept for undo). bench/resize_vs_pillow.py sets the resize against Pillow's.
//
// BM_GeometryBesidePillow: a quarter turn clockwise, a mirror left to right and a crop
// of the middle 80% of the width and height of the photo's image, in turns with
// Pillow's transpose and crop of the same photo timed inside its own process (see
// BesideReference.h). The goal: at most 1.2 times Pillow at 90% of the rounds.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchPhotos.h"
#include "BesideReference.h"
#include "ImageCodecs.h"
#include "ZelGraphicsDocument.h"
#include "ZelLTBitmap.h"

namespace {

constexpr int32_t kWidth = quillbench::kLargeWidth;
constexpr int32_t kHeight = quillbench::kLargeHeight;

// The reference: a new buffer of the same size and every row copied into it, which is
// the least any turn into a new image must do.
void BM_PlainCopy(benchmark::State& state) {
  const TZelLTBitmap& photo = quillbench::LargePhoto();
  for (auto _ : state) {
    TZelLTBitmap copy;
    copy.SetSize(kWidth, kHeight, quill::kPixelFormat24);
    const TZelPixels& from = photo.GetPixels();
    TZelPixels& to = copy.GetPixels();
    for (int32_t y = 0; y < kHeight; ++y) {
      std::memcpy(to.GetScanLine(0, y), from.GetScanLine(0, y), size_t{kWidth} * 3);
    }
    benchmark::DoNotOptimize(to.Bits());
  }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

template <bool (TZelLTBitmap::*Operation)(TZelLTBitmap*)>
void BM_Geometry(benchmark::State& state) {
  auto photo = quillbench::LargePhoto().Clone();
  for (auto _ : state) benchmark::DoNotOptimize((photo.get()->*Operation)(nullptr));
}
BENCHMARK(BM_Geometry<&TZelLTBitmap::RotateLeft>)->Name("BM_RotateLeft")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometry<&TZelLTBitmap::RotateRight>)->Name("BM_RotateRight")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometry<&TZelLTBitmap::FlipHorizontal>)->Name("BM_FlipHorizontal")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometry<&TZelLTBitmap::FlipVertical>)->Name("BM_FlipVertical")->Unit(benchmark::kMillisecond);

// The resize tool's work on a freshly opened photo: the document's Resize with the
// images before moved out for the undo record (the record copies nothing more). The
// photo as a load leaves it, after the idle-time preparation that follows its first
// paint; the new image is freshly mapped memory in every iteration (the original and
// the committed copy share it until idle time copies it, which is not timed).
void BM_ResizeToolToHalf(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto document = std::make_unique<TZelGraphicsDocument>(nullptr);
    document->CurrentImage.AssignPixels(quillbench::LargePhoto().GetPixels());
    document->SetOriginalToCurrent();
    document->SyncCommittedCopy();
    while (document->PrepareSlice(TZelGraphicsDocument::kPrepareSliceBytes)) {
    }
    TZelLTBitmap savedImage;
    TZelLTBitmap savedOriginal;
    state.ResumeTiming();
    benchmark::DoNotOptimize(document->Resize(kWidth / 2, kHeight / 2, &savedImage, &savedOriginal));
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ResizeToolToHalf)->Unit(benchmark::kMillisecond)->Iterations(5);

// Argument: 0 the quarter turn, 1 the mirror, 2 the crop.
void BM_GeometryBesidePillow(benchmark::State& state) {
  static const std::filesystem::path photo = [] {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "quill-geometry-photo.png";
    if (!quill::SaveImageFile(file, quillbench::LargePhoto().GetPixels(), "image/png", -1, {})) std::abort();
    return file;
  }();
  static const char* const operations[] = {"rotate-right", "flip-horizontal", "crop-middle-80"};
  const int64_t operation = state.range(0);
  auto image = quillbench::LargePhoto().Clone();
  const auto ours = [&]() -> double {
    const auto start = std::chrono::steady_clock::now();
    const bool done = operation == 0   ? image->RotateRight()
                      : operation == 1 ? image->FlipHorizontal()
                                       : image->Crop({kWidth / 10, kHeight / 10, kWidth - kWidth / 10,
                                                      kHeight - kHeight / 10});
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The next round starts from the whole photo again, untimed.
    if (operation == 2) image = quillbench::LargePhoto().Clone();
    return done && image != nullptr ? ms : -1;
  };
  for (auto _ : state) {
    quillbench::TTurnTimes times;
    std::string error;
    if (!quillbench::TimeInTurns(10, ours, [&] { return quillbench::PillowMilliseconds(operations[operation], photo); },
                                 times, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    quillbench::ReportInTurns(state, operations[operation], times);
  }
}
BENCHMARK(BM_GeometryBesidePillow)
    ->ArgName("operation")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
