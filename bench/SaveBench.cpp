// Saving a 6000 x 4000 photo as BMP (the cheapest encoder, so the rest shows) through
// the document's SaveAs, with nothing open and with a brightness preview open, which the
// save first commits as one undo step of the whole image. The file goes to TMPDIR.
//
// Save As TIFF, PNG and BMP of the photo (the sample portrait enlarged to 6000 x 4000,
// as `quill-latency --make-photo` writes it) through the graphics format table, timed
// until the file is in place, in turns with the reference (see BesideReference.h):
// `tiffcp -c zip:2` turning the photo's uncompressed TIFF into one with Deflate and the
// horizontal predictor, as the program writes it (the whole program, its read of the
// 72 MB input included), and Pillow's own save of the decoded photo as PNG and as BMP.
// The goals: at most 1.2 times the reference at 90% of the rounds.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchEditor.h"
#include "BenchPhotos.h"
#include "BesideReference.h"
#include "ImageCodecs.h"
#include "MainForm.h"
#include "ZelBrightnessContrastTool.h"
#include "ZelForms.h"
#include "ZelGraphicsDocument.h"
#include "ZelLocalizer.h"

namespace {

constexpr int32_t kWidth = quillbench::kLargeWidth;
constexpr int32_t kHeight = quillbench::kLargeHeight;
constexpr int32_t kBmpFormatId = 3;

void PaintField(TZelGraphicsDocument& document) {
  TZelPixels& pixels = document.GetCurrentPixels();
  quillbench::FillColourField(pixels);
  document.SetOriginalImage(pixels);
  document.SyncCommittedCopy();
}

// The editor with the brightness and contrast tool (current) and the photo open; made
// once.
struct Program {
  Program() {
    quillbench::TBenchEditor* editor = quillbench::MakeBenchEditor(kWidth, kHeight, PaintField);
    tool = ZelApplication->NewComponent<TZelBrightnessContrastTool>();
    tool->Initialize();
    editor->SetActiveTool(tool);
    MainForm->show();
    quillbench::OpenBenchDocument(*editor, QStringLiteral("photo.png"));
    document = editor->GetCurrentDocument();
  }

  quill::TZelLocalizerUnit localizer;
  quill::TZelFormsUnit forms;
  TZelBrightnessContrastTool* tool = nullptr;
  TZelGraphicsDocument* document = nullptr;
};

// Argument 1: a brightness preview is open when the save begins.
void BM_SaveBmp(benchmark::State& state) {
  static Program program;
  const bool preview = state.range(0) != 0;
  const QString file = QDir::temp().filePath(QStringLiteral("quill-save-bench.bmp"));
  for (auto _ : state) {
    if (preview) {
      state.PauseTiming();
      program.tool->SetBrightness(20);
      state.ResumeTiming();
    }
    if (!program.document->SaveAs(file, kBmpFormatId)) state.SkipWithError("the save failed");
  }
  if (program.tool->OperationRunning() || !program.document->IsSaved()) {
    state.SkipWithError("the preview was not committed before the save");
  }
  QDir::temp().remove(QStringLiteral("quill-save-bench.bmp"));
}
BENCHMARK(BM_SaveBmp)->ArgName("preview")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The photo as a JPEG (the document opens it) and as an uncompressed TIFF (tiffcp's
// input), written once.
std::filesystem::path Folder() { return std::filesystem::temp_directory_path() / "quill-save-bench"; }

const std::filesystem::path& Photo() {
  static const std::filesystem::path file = [] {
    std::filesystem::create_directories(Folder());
    const std::filesystem::path name = Folder() / "photo.jpg";
    if (!quill::SaveImageFile(name, quillbench::LargePhoto().GetPixels(), "image/jpeg", 90, {}) ||
        quillbench::RunProgram({"/usr/bin/python3", "-c",
                                "import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])",
                                name.string(), (Folder() / "photo.tif").string()}) < 0) {
      std::abort();
    }
    return name;
  }();
  return file;
}

// Argument: the format id (1 TIFF, 2 PNG, 3 BMP).
void BM_SaveBesideReference(benchmark::State& state) {
  const int32_t formatId = static_cast<int32_t>(state.range(0));
  static const char* const extensions[] = {"", "tif", "png", "bmp"};
  const std::filesystem::path ours = Folder() / (std::string("ours.") + extensions[formatId]);
  const std::filesystem::path theirs = Folder() / (std::string("theirs.") + extensions[formatId]);
  TZelGraphicsFormats formats;
  auto document = std::make_unique<TZelGraphicsDocument>(nullptr);
  int32_t loadedId = -1;
  if (!formats.Load(document.get(), QString::fromStdString(Photo().string()), loadedId)) {
    state.SkipWithError("the photo did not open");
    return;
  }
  const auto save = [&]() -> double {
    const auto start = std::chrono::steady_clock::now();
    if (!formats.Save(document.get(), QString::fromStdString(ours.string()), formatId)) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  const auto reference = [&]() -> double {
    if (formatId == 1) {
      return quillbench::RunProgram({"tiffcp", "-c", "zip:2", (Folder() / "photo.tif").string(), theirs.string()});
    }
    return quillbench::PillowMilliseconds(formatId == 2 ? "save-png" : "save-bmp", Photo(), theirs);
  };
  for (auto _ : state) {
    quillbench::TTurnTimes times;
    std::string error;
    if (!quillbench::TimeInTurns(10, save, reference, times, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    quillbench::ReportInTurns(state, std::string("save as ") + extensions[formatId], times);
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(ours));
  state.counters["ref_bytes"] = static_cast<double>(std::filesystem::file_size(theirs));
}
BENCHMARK(BM_SaveBesideReference)
    ->ArgName("format")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
