// The composition root as far as it exists: what it creates, in which order, and Qt's
// own texts following the program's language; the program started as its main
// function starts it, on the sample photo: first start, printing, settings kept
// between starts and settings files that are damaged.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "CodecTestSupport.h"
#include "LittleEndian.h"
#include "MainForm.h"
#include "Module.h"
#include "ProgressMeter.h"
#include "ZelAbout.h"
#include "ZelBrightnessContrastTool.h"
#include "ZelCrop2Tool.h"
#include "ZelDemonstrationModule.h"
#include "ZelDockablePanel.h"
#include "ZelGraphicsDocument.h"
#include "ZelGraphicsEditor.h"
#include "ZelGraphicsPrintModule.h"
#include "ZelGraphicsTool.h"
#include "ZelGraphicsView.h"
#include "ZelHandInpaintingTool.h"
#include "ZelHelp.h"
#include "ZelLocalizer.h"
#include "ZelOriginalImageTool.h"
#include "ZelPrinter.h"
#include "ZelResizeTool.h"
#include "ZelSDFReader.h"
#include "ZelRotateTool.h"
#include "ZelScrollTool.h"
#include "ZelTextTool.h"
#include "ZelToolPanelModule.h"
#include "ZelUndoBrushTool.h"
#include "ZelWireEraserTool.h"

namespace {

TEST(Module, CreatesTheEditorFirstAndTheScrollToolAsTheFirstTool) {
  quill::TZelLocalizerUnit localizerUnit;
  SetLanguage(1033);
  auto formsUnit = std::make_unique<quill::TZelFormsUnit>();
  ZelApplication->CreateForm(Module);
  ASSERT_NE(GraphicsEditor, nullptr);
  EXPECT_EQ(ZelApplication->GetMainForm(), MainForm);
  EXPECT_EQ(GraphicsEditor->ImagesFolder, QCoreApplication::applicationDirPath() + "/Images/");

  std::vector<TZelGraphicsTool*> tools;
  quill::ForEachGraphicsTool([&tools](TZelGraphicsTool& tool) { tools.push_back(&tool); });
  // The editor's scroll tool, then every tool of the root in its global, in the order
  // of their buttons.
  const std::vector<TZelGraphicsTool*> rootTools = {
      OriginalImageTool, WireEraserTool, HandInpaintingTool, UndoBrushTool, BrightnessContrastTool,
      RotateTool,        ResizeTool,     Crop2Tool,          TextTool};
  ASSERT_EQ(tools.size(), rootTools.size() + 1);
  EXPECT_NE(dynamic_cast<TZelScrollTool*>(tools[0]), nullptr);
  EXPECT_EQ(std::vector<TZelGraphicsTool*>(tools.begin() + 1, tools.end()), rootTools);
  // The undo brush at full opacity and hardness.
  EXPECT_EQ(UndoBrushTool->Opacity, 255);
  EXPECT_EQ(UndoBrushTool->Hardness, 255);
  // The Wire Eraser is the current tool at start.
  ASSERT_NE(WireEraserTool, nullptr);
  EXPECT_EQ(GraphicsEditor->CurrentTool, WireEraserTool);
  EXPECT_EQ(ToolPanelModule->GetPanel()->GetMinClientWidth(), 272);
  EXPECT_EQ(ToolPanelModule->GetPanel()->GetMaxClientWidth(), 272);
  // The original image tool's text button ends the standard toolbar, after a separator.
  const QList<QAction*> standard = GraphicsEditor->StandardToolbar->actions();
  EXPECT_EQ(standard.back(), OriginalImageTool->Button);
  EXPECT_TRUE(standard.at(standard.size() - 2)->isSeparator());
  ASSERT_NE(ProgressMeter, nullptr);
  EXPECT_NE(ProgressMeter->GetProgressBar(), nullptr);

  // Qt's own texts follow the program's language.
  // Shortcuts of the numeric keypad read "Num" in every language, as the help and
  // the language files write them.
  const QKeySequence zoomIn(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus));
  SetLanguage(1031);
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Suchen in:");
  EXPECT_EQ(zoomIn.toString(QKeySequence::NativeText).toStdString(), "Strg+Num++");
  SetLanguage(1033);
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
  EXPECT_EQ(zoomIn.toString(QKeySequence::NativeText).toStdString(), "Ctrl+Num++");
  formsUnit.reset();
  EXPECT_EQ(GraphicsEditor, nullptr);
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
}

const QString kSamplePhoto = QStringLiteral(QUILL_IMAGES_DIR "/astronaut.png");

// The program put together as its main function does; Start runs it (settings read,
// the event loop, settings written) with Session run inside the loop, which then
// closes the main window.
// The demo list the program offers at start is turned off unless OfferDemoList.
class Program {
 public:
  explicit Program(bool offerDemoList = false) {
    SetLanguage(1033);
    ZelApplication->SetTitle(QStringLiteral("Quillmere"));
    ZelApplication->SetMessageBoxAnswerer(
        [](const QString&, const QString&, uint32_t) { return quill::IDNO; });
    ZelApplication->CreateForm(Module);
    if (!offerDemoList) DemonstrationModule->ShowAtStartup = false;
  }

  void Start(const std::function<void()>& session) {
    QTimer::singleShot(0, MainForm, [session] {
      session();
      MainForm->close();
    });
    ZelApplication->Run();
  }

 private:
  quill::TZelLocalizerUnit localizerUnit_;
  quill::TZelFormsUnit formsUnit_;
  quill::TZelPrinterUnit printerUnit_;
};

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override { RemoveSettings(); }
  void TearDown() override {
    RemoveSettings();
    quill::ExitCode = 0;
  }
  static void RemoveSettings() {
    QDir(QFileInfo(TZelApplication::GetSettingsFileName()).absolutePath()).removeRecursively();
  }
  static bool OpenSamplePhoto() {
    TZelDocument* document = nullptr;
    return GraphicsEditor->OpenFile(kSamplePhoto, document, true);
  }
  // The settings file a first start with the sample photo leaves behind.
  static QByteArray SettingsOfAFirstStart() {
    {
      Program program;
      program.Start([] { ASSERT_TRUE(OpenSamplePhoto()); });
    }
    QFile file(TZelApplication::GetSettingsFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static void WriteSettings(const QByteArray& bytes) {
    QFile file(TZelApplication::GetSettingsFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  // What every start without usable settings shows.
  static void ExpectDefaults() {
    EXPECT_EQ(GraphicsEditor->Formats.JPEGQuality, 80);
    EXPECT_FALSE(HelpModule->GetShowGettingStarted());
    EXPECT_EQ(ToolPanelModule->GetPanel()->GetMinClientWidth(), 272);
    EXPECT_EQ(ToolPanelModule->GetPanel()->GetMaxClientWidth(), 272);
  }
};

// Act on the demo list that the program offers at start; false when it did not show.
// Called in the session, which runs either in the list's own loop or before the posted
// call that opens it.
bool WithDemoList(const std::function<void(TZelDemonstrationForm&)>& act) {
  const auto shown = [&act] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<TZelDemonstrationForm*>(widget);
      if (form != nullptr && form->isVisible()) {
        act(*form);
        return true;
      }
    }
    return false;
  };
  if (shown()) return true;
  bool offered = false;
  QTimer::singleShot(0, MainForm, [&offered, &shown] { offered = shown(); });
  QCoreApplication::sendPostedEvents();
  return offered;
}

// Closes the demo list with Esc when it shows; true when it did.
bool CloseDemoList() {
  bool closed = false;
  return WithDemoList([&closed](TZelDemonstrationForm& form) {
           QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
           QCoreApplication::sendEvent(&form, &escape);
           closed = form.GetModalResult() == quill::IDCANCEL;
         }) &&
         closed;
}

// The view's mapping, as the tests compare it.
std::array<quill::TPoint, 4> MappingOf(const TZelGraphicsView& view) {
  const TZelMapMode& map = view.GetMapMode();
  return {map.LogicalOrigin, map.LogicalExtent, map.DeviceOrigin, map.DeviceExtent};
}

TEST_F(ProgramTest, FirstStartOffersTheDemoListHelpAboutAndPrintOnlyWithAPhotoOutsidePlugInMode) {
  Program program(true);
  program.Start([] {
    // The demo list is offered once the event loop runs.
    EXPECT_TRUE(CloseDemoList());

    ExpectDefaults();
    EXPECT_EQ(GraphicsEditor->CurrentTool, WireEraserTool);
    EXPECT_FALSE(HandInpaintingTool->OptionsShown);
    EXPECT_EQ(HandInpaintingTool->Adjustment, 2);
    EXPECT_EQ(HandInpaintingTool->Reflection, 0);
    EXPECT_TRUE(HandInpaintingTool->AutoReflection && HandInpaintingTool->LongDefect &&
                HandInpaintingTool->AntiAliasing);
    EXPECT_TRUE(GraphicsEditor->RecentFiles.isEmpty());
    // Help and About in the Help menu; the About box reads the whole of its table.
    const QList<QAction*> help = MainForm->HelpMenuItem->actions();
    EXPECT_TRUE(help.contains(HelpModule->GetContentsMenuItem()));
    EXPECT_EQ(help.back(), AboutModule->GetAboutMenuItem());
    EXPECT_EQ(AboutModule->GetAboutInfo().EntryCount,
              static_cast<int32_t>(quill::kAboutEntries.size()));

    // The window is wide enough for every panel of its status bar, side by side.
    QList<QWidget*> panels = MainForm->StatusBar->findChildren<QWidget*>(
        QString(), Qt::FindDirectChildrenOnly);
    panels.removeIf([](const QWidget* panel) { return !panel->isVisible(); });
    std::sort(panels.begin(), panels.end(), [](const QWidget* a, const QWidget* b) {
      return a->x() < b->x();
    });
    ASSERT_GE(panels.size(), 15);
    for (qsizetype i = 1; i < panels.size(); ++i) {
      EXPECT_LE(panels[i - 1]->geometry().right(), panels[i]->x()) << "panel " << i;
    }

    // Print follows Save As: nothing to print before a photo is open.
    QAction* item = GraphicsPrintModule->GetPrintMenuItem();
    QAction* button = GraphicsPrintModule->GetPrintToolButton();
    EXPECT_TRUE(MainForm->FileMenuItem->actions().contains(item));
    EXPECT_EQ(item->text(), "Print...");
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    ZelApplication->DoIdle();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(OpenSamplePhoto());
    ZelApplication->DoIdle();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->isVisible());

    GraphicsEditor->SetPluginMode(true);
    ZelApplication->DoIdle();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->isVisible());
  });
}

// A photo named on the command line is open, fitted to the shown window, before the
// demo list shows at the first start; so a demo started from the list asks before it
// closes the photo, and No keeps it.
TEST_F(ProgramTest, APhotoOnTheCommandLineOpensBeforeTheDemoListSoTheDemoAsksFirst) {
  QTemporaryDir folder;
  const QString photo = QDir(folder.path()).filePath("my-photo.png");
  QImage large(3000, 2000, QImage::Format_RGB888);
  large.fill(Qt::darkCyan);
  ASSERT_TRUE(large.save(photo));

  Program program(true);
  GraphicsEditor->Arguments = {"Quillmere", photo};
  QStringList questions;
  ZelApplication->SetMessageBoxAnswerer([&questions](const QString& text, const QString&, uint32_t) {
    questions.append(text);
    return quill::IDNO;
  });
  program.Start([&] {
    std::array<quill::TPoint, 4> mapping{};
    const bool offered = WithDemoList([&](TZelDemonstrationForm& form) {
      ASSERT_EQ(GraphicsEditor->GetDocumentCount(), 1);
      EXPECT_EQ(GraphicsEditor->GetCurrentDocument()->FileName, photo);
      mapping = MappingOf(*GraphicsEditor->GetCurrentView());
      ASSERT_TRUE(form.StartButton->isEnabled());
      form.StartButton->click();
    });
    ASSERT_TRUE(offered);
    EXPECT_EQ(questions, QStringList{GetLocalizedString(173)});
    EXPECT_FALSE(DemonstrationModule->GetPlayback().IsPlaying());
    ASSERT_EQ(GraphicsEditor->GetDocumentCount(), 1);
    EXPECT_EQ(GraphicsEditor->GetCurrentDocument()->FileName, photo);
    EXPECT_EQ(GraphicsEditor->RecentFiles, QStringList{photo});

    // The first fit was made for the window as it shows: fitting again changes nothing.
    TZelGraphicsView& view = *GraphicsEditor->GetCurrentView();
    EXPECT_LT(view.GetMapMode().DeviceExtent.X, view.GetMapMode().LogicalExtent.X);  // smaller than 1:1
    GraphicsEditor->FitToWindow();
    EXPECT_EQ(MappingOf(view), mapping);
  });
}

// A window manager maximizes the window after it shows, when the photo of the command
// line is open and fitted and the demo list is up: the photo is fitted to the window
// as it then stands, and the list stays centred on it.
TEST_F(ProgramTest, AWindowMaximizedAfterItShowsFitsThePhotoAgainAndCentresTheDemoList) {
  QTemporaryDir folder;
  const QString photo = QDir(folder.path()).filePath("my-photo.png");
  QImage large(4000, 3000, QImage::Format_RGB888);
  large.fill(Qt::darkCyan);
  ASSERT_TRUE(large.save(photo));

  Program program(true);
  GraphicsEditor->Arguments = {"Quillmere", photo};
  program.Start([&] {
    const bool offered = WithDemoList([&](TZelDemonstrationForm& form) {
      TZelGraphicsView& view = *GraphicsEditor->GetCurrentView();
      const int32_t firstZoom = view.GetMapMode().DeviceExtent.X;
      MainForm->setGeometry(MainForm->screen()->availableGeometry().adjusted(0, 30, 0, 0));
      QCoreApplication::sendPostedEvents();
      EXPECT_GT(view.GetMapMode().DeviceExtent.X, firstZoom);
      const std::array<quill::TPoint, 4> mapping = MappingOf(view);
      GraphicsEditor->FitToWindow();
      EXPECT_EQ(MappingOf(view), mapping);
      const QPoint offCentre = form.geometry().center() - MainForm->geometry().center();
      EXPECT_LE(std::abs(offCentre.x()), 1);
      EXPECT_LE(std::abs(offCentre.y()), 1);
      form.CloseButton->click();
    });
    EXPECT_TRUE(offered);
  });
}

// An exchange file that cannot be read at start ends the program with -1 at once,
// before any event loop, with the reason told.
TEST_F(ProgramTest, AnUnreadableExchangeFileAtStartEndsTheProgram) {
  QTemporaryDir folder;
  const QString exchange = QDir(folder.path()).filePath("PSPabc.tmp");
  QFile file(exchange);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The plug-in's header for 40 x 30 RGB pixels, rows of 120 bytes, and one row short.
  const int32_t header[8] = {32, 3, 0, 0, 40, 30, 120, 3};
  file.write("PSPF");
  file.write(reinterpret_cast<const char*>(header), sizeof header);
  file.write(QByteArray(120 * 29, '\0'));
  file.close();
  Program program;
  GraphicsEditor->Arguments = {"Quillmere", exchange};
  QStringList errors;
  ZelApplication->SetMessageBoxAnswerer([&errors](const QString& text, const QString&, uint32_t) {
    errors.append(text);
    return quill::IDOK;
  });
  bool looped = false;
  program.Start([&looped] { looped = true; });
  EXPECT_FALSE(looped);
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(quill::ExitCode, -1);
}

TEST_F(ProgramTest, PrintPutsThePhotoOnThePageFittedAndCentred) {
  if (!quill::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
  Program program;
  QPrinter printer(QPrinter::HighResolution);
  program.Start([&] {
    ASSERT_TRUE(OpenSamplePhoto());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    EXPECT_TRUE(GraphicsPrintModule->PrintCurrentImage(printer));
  });

  // The photo goes into the file without loss (no JPEG stream).
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("/DCTDecode"));

  // The page rendered at 50 dots an inch: the photo fills the printable area's height
  // (a square on a landscape page), centred across it, white around it.
  constexpr int kDpi = 50;
  const std::string png = folder.filePath(QStringLiteral("page")).toStdString();
  ASSERT_EQ(quill::RunCommand("pdftoppm -r 50 -png -singlefile " + pdf.toStdString() + " " + png), 0);
  const QImage page = QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_RGB888);
  ASSERT_FALSE(page.isNull());
  const QPageLayout layout = printer.pageLayout();
  // The renderer rounds the page's size its own way.
  ASSERT_LE(std::abs(page.width() - layout.fullRectPixels(kDpi).width()), 1);
  ASSERT_LE(std::abs(page.height() - layout.fullRectPixels(kDpi).height()), 1);
  const QRect area = layout.paintRectPixels(kDpi);
  const quill::TRect fit = TZelGraphicsPrintModule::FitToPage(512, 512, area.width(), area.height());
  EXPECT_EQ(fit.Height(), area.height());
  const QRect expected(area.left() + fit.Left, area.top() + fit.Top, static_cast<int>(fit.Width()),
                       static_cast<int>(fit.Height()));
  // Two pixels in from the edges: the renderer's rounding of the picture's border.
  const QImage printed = page.copy(expected.adjusted(2, 2, -2, -2));
  const QImage photo = QImage(kSamplePhoto)
                           .convertToFormat(QImage::Format_RGB888)
                           .scaled(expected.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .copy(QRect(2, 2, expected.width() - 4, expected.height() - 4));
  double difference = 0;
  for (int y = 0; y < printed.height(); ++y) {
    for (int x = 0; x < printed.width(); ++x) {
      const QColor a = printed.pixelColor(x, y);
      const QColor b = photo.pixelColor(x, y);
      difference += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                    std::abs(a.blue() - b.blue());
    }
  }
  EXPECT_LT(difference / (3.0 * printed.width() * printed.height()), 6.0);
  for (const QPoint& margin : {QPoint(expected.left() - 3, expected.center().y()),
                               QPoint(expected.right() + 3, expected.center().y()),
                               QPoint(expected.center().x(), 1)}) {
    EXPECT_EQ(page.pixelColor(margin), QColor(Qt::white)) << margin.x() << "," << margin.y();
  }
}

TEST_F(ProgramTest, SettingsComeBackAtTheNextStart) {
  TZelToolPanelModule::TDockRecord dock{};
  {
    Program program;
    program.Start([&dock] {
      ASSERT_TRUE(OpenSamplePhoto());
      SetLanguage(1031);
      GraphicsEditor->Formats.JPEGQuality = 55;
      dock = ToolPanelModule->MakeDockRecord();
    });
  }
  Program program;
  program.Start([&dock] {
    EXPECT_EQ(GraphicsEditor->RecentFiles, QStringList{kSamplePhoto});
    EXPECT_EQ(GetLanguage(), 1031);
    EXPECT_EQ(GraphicsPrintModule->GetPrintMenuItem()->text(), "Drucken...");
    EXPECT_EQ(GraphicsEditor->Formats.JPEGQuality, 55);
    EXPECT_EQ(ToolPanelModule->MakeDockRecord(), dock);
  });
}

TEST_F(ProgramTest, ACorruptSettingsFileStartsWithDefaults) {
  QByteArray settings = SettingsOfAFirstStart();
  ASSERT_GT(settings.size(), 64);
  for (qsizetype i = 0; i < settings.size(); i += 3) settings[i] = static_cast<char>(0xA5 ^ i);
  WriteSettings(settings);
  Program program;
  program.Start([] {
    ExpectDefaults();
    EXPECT_TRUE(GraphicsEditor->RecentFiles.isEmpty());
    EXPECT_TRUE(OpenSamplePhoto());
  });
}

// A window inside the test screen (800 x 600) with room for a panel wider than built.
const QRect kRoomyWindow(30, 40, 700, 520);

// What a start shows of each component's stored state.
struct TStartState {
  QRect Geometry;
  int Language = 0;
  QStringList RecentFiles;
  int JPEGQuality = 0;
  bool PanelVisible = false;
  Qt::DockWidgetArea PanelArea = Qt::NoDockWidgetArea;
  int PanelWidth = 0;

  static TStartState Now() {
    TStartState state;
    state.Geometry = MainForm->geometry();
    state.Language = GetLanguage();
    state.RecentFiles = GraphicsEditor->RecentFiles;
    state.JPEGQuality = GraphicsEditor->Formats.JPEGQuality;
    state.PanelVisible = ToolPanelModule->GetPanelVisible();
    state.PanelArea = MainForm->dockWidgetArea(ToolPanelModule->GetPanel());
    state.PanelWidth = ToolPanelModule->GetPanel()->width();
    return state;
  }
};

// The top-level nodes of a settings file, each as its bytes, up to the first element
// that is not whole.
std::vector<QByteArray> TopLevelNodes(const QByteArray& file) {
  std::vector<QByteArray> nodes;
  qsizetype at = 0;
  qsizetype start = 0;
  int depth = 0;
  while (at < file.size()) {
    const auto header = static_cast<uint8_t>(file[at]);
    qsizetype fields[3] = {};
    qsizetype next = at + 1;
    for (int f = 0; f < 3; ++f) {
      const int code = header >> (4 - 2 * f) & 3;
      const int width = code == 3 ? 4 : code;
      if (next + width > file.size()) return nodes;
      for (int i = 0; i < width; ++i) fields[f] |= qsizetype{static_cast<uint8_t>(file[next + i])} << (8 * i);
      next += width;
    }
    if (next + fields[2] > file.size()) return nodes;
    if (depth == 0) start = at;
    const int kind = header >> 6;
    depth += kind == 0 ? -1 : kind == 1 ? 0 : 1;
    at = next + fields[2];
    if (depth == 0) nodes.push_back(file.mid(start, at - start));
    if (depth < 0) return nodes;
  }
  return nodes;
}

QByteArray SettingsFile() {
  QFile file(TZelApplication::GetSettingsFileName());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tool panel's dock record in a settings file; all zeros when it has none.
TZelToolPanelModule::TDockRecord DockRecordIn(const QByteArray& file) {
  TZelToolPanelModule::TDockRecord record{};
  auto* buffer = new QBuffer();
  buffer->setData(file);
  buffer->open(QIODevice::ReadOnly);
  TZelSDFReader reader(buffer, true);
  if (reader.EnterGuidNode(1, TZelToolPanelModule::kSettingsGuid)) {
    reader.ReadBlob(1, record.data(), TZelToolPanelModule::kDockRecordSize);
  }
  return record;
}

int32_t DockedWidth(const TZelToolPanelModule::TDockRecord& record) { return quill::GetInt32LE(record.data() + 31); }
int32_t DockedHeight(const TZelToolPanelModule::TDockRecord& record) { return quill::GetInt32LE(record.data() + 35); }

// A file cut at every byte: each component shows either what the whole file stored or
// what it shows without a file, never a state read from half an element (a window cut
// to its minimum height, a panel hidden by a zero read where its flag was cut off),
// and the nodes before the cut are written back as they were. Each of kCutShards
// tests takes every kCutShards-th cut, so that they run side by side.
constexpr int kCutShards = 8;

class SettingsCutTest : public ProgramTest, public testing::WithParamInterface<int> {};

TEST_P(SettingsCutTest, KeepsTheNodesBeforeTheCutAndDefaultsTheRest) {
  TStartState initial;
  {
    Program program;
    program.Start([&initial] { initial = TStartState::Now(); });
  }
  // A state unlike a first start's in every component that keeps one.
  {
    Program program;
    program.Start([] {
      ASSERT_TRUE(OpenSamplePhoto());
      SetLanguage(1031);
      GraphicsEditor->Formats.JPEGQuality = 55;
      MainForm->setGeometry(kRoomyWindow);
      MainForm->addDockWidget(Qt::LeftDockWidgetArea, ToolPanelModule->GetPanel());
    });
  }
  const QByteArray whole = SettingsFile();
  const std::vector<QByteArray> nodes = TopLevelNodes(whole);
  ASSERT_EQ(nodes.size(), 10u);
  TStartState stored;
  {
    Program program;
    program.Start([&stored] { stored = TStartState::Now(); });
  }
  ASSERT_EQ(SettingsFile(), whole);  // a start changes nothing of what it read
  ASSERT_EQ(stored.PanelArea, Qt::LeftDockWidgetArea);
  ASSERT_NE(stored.Geometry, initial.Geometry);

  for (qsizetype cut = GetParam(); cut < whole.size(); cut += kCutShards) {
    SCOPED_TRACE(cut);
    WriteSettings(whole.left(cut));
    TStartState state;
    {
      Program program;
      program.Start([&state] { state = TStartState::Now(); });
    }
    EXPECT_TRUE(state.Geometry == stored.Geometry || state.Geometry == initial.Geometry);
    EXPECT_TRUE(state.Language == stored.Language || state.Language == initial.Language);
    EXPECT_TRUE(state.RecentFiles == stored.RecentFiles || state.RecentFiles == initial.RecentFiles);
    EXPECT_TRUE(state.JPEGQuality == stored.JPEGQuality || state.JPEGQuality == initial.JPEGQuality);
    EXPECT_TRUE(state.PanelVisible);
    EXPECT_TRUE(state.PanelArea == stored.PanelArea || state.PanelArea == initial.PanelArea);
    EXPECT_TRUE(state.PanelWidth == stored.PanelWidth || state.PanelWidth == initial.PanelWidth);
    const std::vector<QByteArray> written = TopLevelNodes(SettingsFile());
    ASSERT_EQ(written.size(), nodes.size());
    qsizetype end = 0;
    for (size_t n = 0; n < nodes.size(); ++n) {
      end += nodes[n].size();
      if (end <= cut) {
        EXPECT_EQ(written[n], nodes[n]) << "node " << n;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCut, SettingsCutTest, testing::Range(0, kCutShards));

// A stored docked width that would leave the image next to nothing is not applied,
// nor written back: the panel keeps the width it was built with. A width that leaves
// room is applied.
TEST_F(ProgramTest, ADockedWidthThatLeavesTheImageNoRoomIsNotApplied) {
  int builtWidth = 0;
  int windowWidth = 0;
  {
    Program program;
    program.Start([&] {
      MainForm->setGeometry(kRoomyWindow);
      QCoreApplication::sendPostedEvents();
      builtWidth = ToolPanelModule->GetPanel()->width();
      windowWidth = MainForm->width();
    });
  }
  const QByteArray whole = SettingsFile();
  const qsizetype at = whole.indexOf(QByteArray(reinterpret_cast<const char*>(DockRecordIn(whole).data()),
                                                TZelToolPanelModule::kDockRecordSize));
  ASSERT_GT(at, 0);
  ASSERT_EQ(windowWidth, kRoomyWindow.width());
  const auto withWidth = [&whole, at](int32_t width) {
    QByteArray file = whole;
    quill::PutInt32LE(reinterpret_cast<uint8_t*>(file.data() + at + 31), width);
    return file;
  };

  for (const int32_t width : {100000, INT32_MAX, windowWidth, windowWidth - 100, windowWidth - 319, 0, -1,
                              INT32_MIN}) {
    SCOPED_TRACE(width);
    WriteSettings(withWidth(width));
    int shownWidth = 0;
    int imageRoom = 0;
    {
      Program program;
      program.Start([&] {
        ASSERT_TRUE(OpenSamplePhoto());
        shownWidth = ToolPanelModule->GetPanel()->width();
        imageRoom = GraphicsEditor->GetCurrentView()->width();
      });
    }
    EXPECT_EQ(shownWidth, builtWidth);
    EXPECT_GE(imageRoom, 320);
    EXPECT_EQ(DockedWidth(DockRecordIn(SettingsFile())), builtWidth);
  }

  const int32_t roomy = builtWidth + 60;
  WriteSettings(withWidth(roomy));
  {
    Program program;
    program.Start([roomy] { EXPECT_EQ(ToolPanelModule->GetPanel()->width(), roomy); });
  }
  EXPECT_EQ(DockedWidth(DockRecordIn(SettingsFile())), roomy);
}

// Hidden through View > Tools and the program restarted, again and again: the record
// keeps the docked size the panel last showed at, and showing the panel again brings
// it back at that width.
TEST_F(ProgramTest, AHiddenToolPanelKeepsItsDockedSizeThroughHiddenStarts) {
  const int32_t roomy = 380;
  {
    Program program;
    program.Start([roomy] {
      MainForm->setGeometry(kRoomyWindow);
      ToolPanelModule->GetPanel()->SetDockedWidth(roomy);
      QCoreApplication::sendPostedEvents();
      ASSERT_EQ(ToolPanelModule->GetPanel()->width(), roomy);
      ToolPanelModule->GetVisibleMenuItem()->trigger();
      EXPECT_FALSE(ToolPanelModule->GetPanelVisible());
    });
  }
  const TZelToolPanelModule::TDockRecord hidden = DockRecordIn(SettingsFile());
  EXPECT_EQ(hidden[4], 0);
  EXPECT_EQ(DockedWidth(hidden), roomy);
  EXPECT_GT(DockedHeight(hidden), 200);

  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    {
      Program program;
      program.Start([] {
        ZelApplication->DoIdle();
        EXPECT_FALSE(ToolPanelModule->GetPanelVisible());
        EXPECT_FALSE(ToolPanelModule->GetVisibleMenuItem()->isChecked());
      });
    }
    EXPECT_EQ(DockRecordIn(SettingsFile()), hidden);
  }

  int builtWidth = 0;
  {
    Program program;
    program.Start([roomy, &builtWidth] {
      ToolPanelModule->GetVisibleMenuItem()->trigger();
      QCoreApplication::sendPostedEvents();
      EXPECT_TRUE(ToolPanelModule->GetPanel()->isVisible());
      EXPECT_EQ(ToolPanelModule->GetPanel()->width(), roomy);
      builtWidth = ToolPanelModule->GetPanel()->minimumSizeHint().width();
    });
  }

  // A hidden record whose width is refused: the panel never shows, and its record
  // takes the width the panel asks for, not its unlaid-out size.
  QByteArray file = SettingsFile();
  const TZelToolPanelModule::TDockRecord shown = DockRecordIn(file);
  const qsizetype at = file.indexOf(QByteArray(reinterpret_cast<const char*>(shown.data()), shown.size()));
  ASSERT_GT(at, 0);
  file[at + 4] = 0;
  quill::PutInt32LE(reinterpret_cast<uint8_t*>(file.data() + at + 31), 100000);
  WriteSettings(file);
  {
    Program program;
    program.Start([] { EXPECT_FALSE(ToolPanelModule->GetPanelVisible()); });
  }
  EXPECT_EQ(DockedWidth(DockRecordIn(SettingsFile())), builtWidth);
  EXPECT_GT(DockedHeight(DockRecordIn(SettingsFile())), 200);
}

}  // namespace
