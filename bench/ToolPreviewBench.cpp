// A Brightness & Contrast slider step and a key typed into the text tool's text, on a
// 6000 x 4000 photo in a 1626 x 1003 view (the latency program's view on a 1920 x 1080
// screen): the main thread's time from the change to the view repainted, at the best
// fit and at 1:1. The text's box covers the middle three fifths of the photo's width
// and a third of its height, and only the box is repainted, as in the program.
//
// Beside each, in the same run, the same step made whole at once (the whole image
// mapped through the table, the whole box blended at full resolution, then the view
// painted from the live image): what every step cost before the view previewed only
// what it samples.
//
// Each repetition is one step; ten repetitions give the median, the spread (fastest
// and slowest) and the 9th best of the ten.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPlainTextEdit>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BenchEditor.h"
#include "BenchPhotos.h"
#include "MainForm.h"
#include "Module.h"
#include "ZelBrightnessContrastTool.h"
#include "ZelForms.h"
#include "ZelGraphicsDocument.h"
#include "ZelGraphicsEditor.h"
#include "ZelGraphicsView.h"
#include "ZelLocalizer.h"
#include "ZelTextTool.h"
#include "ZelTextToolControl.h"
#include "ZelUtils.h"
#include "ZelViewCanvas.h"

namespace {

constexpr int32_t kWidth = quillbench::kLargeWidth;
constexpr int32_t kHeight = quillbench::kLargeHeight;
constexpr int kViewWidth = 1626;
constexpr int kViewHeight = 1003;
constexpr quill::TRect kTextBox{kWidth / 5, kHeight / 3, kWidth * 4 / 5, kHeight * 2 / 3};

void PaintPhoto(TZelGraphicsDocument& document) {
  document.GetCurrentPixels().CopyFrom(quillbench::LargePhoto().GetPixels());
  document.SyncCommittedCopy();
}

// The editor with both tools, the photo open in the view; made once.
struct Program {
  Program() {
    quillbench::TBenchEditor* editor = quillbench::MakeBenchEditor(kWidth, kHeight, PaintPhoto);
    ZelApplication->CreateComponent(BrightnessContrastTool);
    ZelApplication->CreateComponent(TextTool);
    MainForm->resize(kViewWidth + 300, kViewHeight + 200);
    MainForm->show();
    view = quillbench::OpenBenchDocument(*editor, QStringLiteral("photo.png"));
    view->resize(kViewWidth, kViewHeight);
    window = QImage(view->size(), QImage::Format_RGB32);
  }

  // 1:1 on the photo's centre, or the best fit.
  void Zoom(bool actualSize) {
    if (actualSize) {
      view->SetZoom(1, 1);
      view->CenterOnPoint({kWidth / 2, kHeight / 2});
    } else {
      GraphicsEditor->BestFit(view);
    }
  }
  // Area of the view (all of it when empty) painted into the window's store.
  void Repaint(const QRegion& area) {
    view->render(&window, QPoint(), area.isEmpty() ? QRegion(view->rect()) : area, QWidget::RenderFlags());
    benchmark::DoNotOptimize(window.constBits());
  }

  quill::TZelLocalizerUnit localizer;
  quill::TZelFormsUnit forms;
  TZelGraphicsView* view = nullptr;
  QImage window;
};

// Never destroyed: the application object goes before the statics do.
Program& TheProgram() {
  static Program* program = new Program;
  return *program;
}

double NinthOfTen(const std::vector<double>& times) {
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  const auto index = static_cast<size_t>(std::ceil(0.9 * static_cast<double>(sorted.size()))) - 1;
  return sorted[std::min(index, sorted.size() - 1)];
}
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }
double Slowest(const std::vector<double>& times) { return *std::max_element(times.begin(), times.end()); }

// Arg 1: at 1:1, else at the best fit. Arg 2 (second): made whole at once.
void BM_BrightnessSliderStep(benchmark::State& state) {
  Program& program = TheProgram();
  program.Zoom(state.range(0) == 1);
  const bool whole = state.range(1) == 1;
  // The first step begins the operation; the steps measured follow it.
  BrightnessContrastTool->Select();
  BrightnessContrastTool->SetBrightness(10);
  program.Repaint({});
  int32_t step = 0;
  for (auto _ : state) {
    BrightnessContrastTool->SetBrightness(++step % 2 == 0 ? 10 : 11);
    if (whole) BrightnessContrastTool->FinishPreview();
    program.Repaint({});
  }
  BrightnessContrastTool->Frame->CancelButtonClick();
}
BENCHMARK(BM_BrightnessSliderStep)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"actual_size", "whole"})
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", Fastest)
    ->ComputeStatistics("max", Slowest)
    ->ComputeStatistics("9th_of_10", NinthOfTen)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Arg 1: at 1:1, else at the best fit. Arg 2 (second): made whole at once.
void BM_TextKey(benchmark::State& state) {
  Program& program = TheProgram();
  const bool whole = state.range(1) == 1;
  TextTool->Select();
  program.Zoom(false);
  // The box dragged at the fit, as the latency program drags it.
  const TZelMapMode& map = program.view->GetMapMode();
  const quill::TPoint from = map.LogicalToDevice({kTextBox.Left, kTextBox.Top});
  const quill::TPoint to = map.LogicalToDevice({kTextBox.Right, kTextBox.Bottom});
  program.view->MouseDown(quill::mbLeft, quill::ssLeft, from);
  program.view->MouseMove(quill::ssLeft, to);
  program.view->MouseUp(quill::mbLeft, 0, to);
  program.Zoom(state.range(0) == 1);
  const quill::TRect box = program.view->GetMapMode().LogicalToDeviceRect(TextTool->Control()->TextBox);
  const QRegion boxArea(quill::RectToQRect(box).adjusted(-2, -2, 2, 2));
  TextTool->Frame->TextMemo->setPlainText(QStringLiteral("Quillmere on the hil"));
  program.Repaint({});
  int32_t step = 0;
  for (auto _ : state) {
    TextTool->Frame->TextMemo->setPlainText(++step % 2 == 0 ? QStringLiteral("Quillmere on the hil")
                                                            : QStringLiteral("Quillmere on the hill"));
    if (whole) TextTool->FinishPreview();
    program.Repaint(boxArea);
  }
  TextTool->CancelOperation();
}
BENCHMARK(BM_TextKey)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"actual_size", "whole"})
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", Fastest)
    ->ComputeStatistics("max", Slowest)
    ->ComputeStatistics("9th_of_10", NinthOfTen)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
