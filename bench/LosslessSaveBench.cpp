// The lossless JPEG save as Save As makes it, beside jpegtran doing the same to the same
// file as a whole program, in turns within one run (see BesideReference.h): after a
// 50 x 50 edit beside `jpegtran -copy all`, after a quarter turn beside `jpegtran
// -rotate 90 -copy all`. The goals: the ratio at 90% of the rounds (the 9th-best of 10)
// at most 1.1, and the memory the save adds at most twice jpegtran's peak.
//
// In the running program (BM_LosslessSaveInProcess): each round opens the photo into a
// new document through the graphics format table, as File > Open does (the previous
// photo closed first), lets the idle-time preparation after the first paint finish,
// makes the change and times the save until the file is in place. Counter added_MiB is
// the most the resident memory rose above its level at the save's start, over the
// rounds; ref_peak_MiB jpegtran's peak resident memory.
//
// In a fresh process (BM_LosslessSaveFreshProcess): each save is the first of
// quill-lossless-save-probe, so nothing is warm; its own time is what the probe reports.
//
// The photos ("photo" argument): 0 the sample portrait enlarged to 6000 x 4000 at
// quality 90, the picture `quill-latency --make-photo` writes; 1 the same at 12000 x
// 8000; 2 the 6000 x 4000 one with a sensor's grain at quality 92, which decodes and
// transcodes like a camera's file. The warm cases of the codec alone are in
// CodecBench.cpp.

#include <benchmark/benchmark.h>

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchPhotos.h"
#include "BesideReference.h"
#include "ImageCodecs.h"
#include "PhotoChange.h"
#include "ZelGraphicsDocument.h"
#include "ZelGraphicsFormats.h"

namespace {

constexpr int kRounds = 10;
constexpr int32_t kJpegFormatId = 0;

std::filesystem::path Folder() { return std::filesystem::temp_directory_path() / "quill-lossless-bench"; }

// The photo of Index (see the top of this file), written once.
const std::filesystem::path& Photo(int64_t index) {
  static std::filesystem::path files[3];
  std::filesystem::path& file = files[index];
  if (!file.empty()) return file;
  std::filesystem::create_directories(Folder());
  static const char* const names[3] = {"photo-6000.jpg", "photo-12000.jpg", "photo-grainy.jpg"};
  const std::filesystem::path name = Folder() / names[index];
  bool written = false;
  if (index == 0) {
    written = quill::SaveImageFile(name, quillbench::LargePhoto().GetPixels(), "image/jpeg", 90, {});
  } else if (index == 1) {
    TZelLTBitmap large;
    written = large.AssignPixels(quillbench::LargePhoto().GetPixels()) &&
              large.Resize(2 * quillbench::kLargeWidth, 2 * quillbench::kLargeHeight) &&
              quill::SaveImageFile(name, large.GetPixels(), "image/jpeg", 90, {});
  } else {
    written = quill::SaveImageFile(name, quillbench::GrainyLargePhoto().GetPixels(), "image/jpeg", 92, {});
  }
  if (!written) std::abort();
  file = name;
  return file;
}

const char* ChangeName(int64_t change) { return change == 0 ? "edit" : "turn"; }

// The jpegtran command that does to Photo what the change asks of the save.
std::vector<std::string> Jpegtran(const std::filesystem::path& photo, int64_t change) {
  std::vector<std::string> arguments = {"jpegtran"};
  if (change != 0) arguments.insert(arguments.end(), {"-rotate", "90"});
  arguments.insert(arguments.end(), {"-copy", "all", "-outfile", (Folder() / "jpegtran.jpg").string(), photo.string()});
  return arguments;
}

// Arguments: the photo, the change (0 edit, 1 turn).
void BM_LosslessSaveInProcess(benchmark::State& state) {
  const std::filesystem::path& photo = Photo(state.range(0));
  const int64_t change = state.range(1);
  const QString target = QString::fromStdString((Folder() / "saved.jpg").string());
  TZelGraphicsFormats formats;
  std::unique_ptr<TZelGraphicsDocument> document;
  long addedKiB = 0;
  const auto save = [&]() -> double {
    document.reset();
    document = std::make_unique<TZelGraphicsDocument>(nullptr);
    int32_t formatId = -1;
    if (!formats.Load(document.get(), QString::fromStdString(photo.string()), formatId) || formatId != kJpegFormatId) {
      return -1;
    }
    quillbench::PrepareAsAfterOpen(*document);
    if (!quillbench::MakeChange(*document, ChangeName(change))) return -1;
    const long before = quillbench::ResidentKiB();
    quillbench::ResetPeakResident();
    const auto start = std::chrono::steady_clock::now();
    if (!formats.Save(document.get(), target, kJpegFormatId)) return -1;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    addedKiB = std::max(addedKiB, quillbench::PeakResidentKiB() - before);
    return ms;
  };
  for (auto _ : state) {
    quillbench::TTurnTimes times;
    std::string error;
    if (!quillbench::TimeInTurns(kRounds, save, [&] { return quillbench::RunProgram(Jpegtran(photo, change)); }, times,
                                 error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    quillbench::ReportInTurns(state, std::string("in-process ") + ChangeName(change), times);
  }
  state.counters["added_MiB"] = static_cast<double>(addedKiB) / 1024;
  state.counters["ref_peak_MiB"] = static_cast<double>(quillbench::ProgramPeakKiB(Jpegtran(photo, change))) / 1024;
}
BENCHMARK(BM_LosslessSaveInProcess)
    ->ArgNames({"photo", "turn"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Arguments as above. Counter peak_MiB: the probe process's peak resident memory.
void BM_LosslessSaveFreshProcess(benchmark::State& state) {
  const std::filesystem::path& photo = Photo(state.range(0));
  const int64_t change = state.range(1);
  double peakMiB = 0;
  const auto probe = [&]() -> double {
    std::string reply;
    if (quillbench::RunProgram({QUILL_LOSSLESS_SAVE_PROBE, photo.string(), (Folder() / "saved.jpg").string(),
                                ChangeName(change)},
                               &reply) < 0) {
      return -1;
    }
    double ms = -1, peak = 0;
    if (std::sscanf(reply.c_str(), "%lf %lf", &ms, &peak) != 2) return -1;
    peakMiB = std::max(peakMiB, peak);
    return ms;
  };
  for (auto _ : state) {
    quillbench::TTurnTimes times;
    std::string error;
    if (!quillbench::TimeInTurns(kRounds, probe, [&] { return quillbench::RunProgram(Jpegtran(photo, change)); }, times,
                                 error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    quillbench::ReportInTurns(state, std::string("fresh process ") + ChangeName(change), times);
  }
  state.counters["peak_MiB"] = peakMiB;
  state.counters["ref_peak_MiB"] = static_cast<double>(quillbench::ProgramPeakKiB(Jpegtran(photo, change))) / 1024;
}
BENCHMARK(BM_LosslessSaveFreshProcess)
    ->ArgNames({"photo", "turn"})
    ->ArgsProduct({{0, 2}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
