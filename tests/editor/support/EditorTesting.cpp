/*
 * Implements the shared test helpers. Script lines are split and handed to a component's command
 * and target hooks, pictures are built and copied between QImage and the editor's pixel buffers,
 * and a fake format table puts registered pictures straight into documents. The EditorTest fixture
 * creates the localizer, the forms and the editor in SetUp and releases them in TearDown, routing
 * every message box through answer_ and recording it in boxes_. Save As is driven by a zero-delay
 * timer that answers the modal dialog once its loop runs, and ProcessEvents stands in for a
 * running event loop.
 */
#include "EditorTesting.h"

#include <new>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "ImageCodecs.h"
#include "ZelDemoScript.h"
#include "ZelFileDialogs.h"
#include "ZelLTBitmap.h"
#include "ZelSDFReader.h"

namespace quilltest {

bool RunScriptLine(IZelDemoScriptable& component, std::string_view line) {
  // The command word ends at the first blank. With no blank, find gives npos and min clamps it to
  // the size, so the whole line is the command and the arguments are empty. For example, "Click 3
  // 4" gives blank 5, the command "CLICK" and the arguments "3 4".
  const size_t blank = std::min(line.find(' '), line.size());
  TZelDemoScriptParams params;
  ParseScriptArguments(params, quill::TrimBlanks(line.substr(blank)));
  const QString command = QString::fromStdString(quill::UpperCase(line.substr(0, blank)));
  bool handled = false;
  component.ExecuteCommand(nullptr, command, handled, &params);
  return handled;
}

bool FindsScriptTarget(IZelDemoScriptable& component, std::string_view arguments) {
  TZelDemoScriptParams params;
  ParseScriptArguments(params, arguments);
  bool found = false;
  quill::TPoint point{};
  component.GetTargetPoint(nullptr, &params, found, point);
  return found;
}

QImage MakePicture(int width, int height, int seed) {
  QImage picture(width, height, QImage::Format_BGR888);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.scanLine(y);
    for (int x = 0; x < width; ++x) {
      // Each channel mixes x, y and seed with different factors, wrapping modulo 256 through the
      // cast. At seed 0 the pixel at x=0,y=0 is 0,0,0 and its right neighbour at x=1,y=0 is
      // 7,5,13.
      row[3 * x] = static_cast<uint8_t>(x * 7 + y * 3 + seed);
      row[3 * x + 1] = static_cast<uint8_t>(x * 5 + y * 11 + seed * 3);
      row[3 * x + 2] = static_cast<uint8_t>((x ^ y) * 13 + seed * 5);
    }
  }
  return picture;
}

void PutPixels(TZelGraphicsDocument& document, const QImage& picture) {
  // Converting first gives three bytes per pixel whatever the input format, matching
  // kPixelFormat24. source stays a local so the bits and stride given to Attach remain valid
  // through the calls below.
  QImage source = picture.convertToFormat(QImage::Format_BGR888);
  TZelPixels pixels;
  pixels.Attach({0, 0, source.width(), source.height()}, source.bits(),
                static_cast<int32_t>(source.bytesPerLine()), quill::kPixelFormat24);
  document.CurrentImage.AssignPixels(pixels);
  document.SetOriginalImage(pixels);
  document.ClearSelection();
  document.SyncCommittedCopy();
}

QImage ReadPicture(const QString& fileName) {
  TZelLTBitmap bitmap;
  quill::TImageRawFormat format;
  quill::TImageMetadata metadata;
  // A failed load yields a null QImage.
  if (!quill::LoadImageFile(fileName.toStdString(), bitmap, format, metadata)) return {};
  return PicturePixels(bitmap.GetPixels());
}

uint64_t Fingerprint(const TZelPixels& pixels) {
  // FNV-1a over the bounds, then the rows without their padding.
  uint64_t hash = 14695981039346656037u;
  const auto add = [&hash](uint8_t byte) { hash = (hash ^ byte) * 1099511628211u; };
  // Each bound goes in as four bytes, low byte first, so equal bytes under different bounds hash
  // differently.
  for (int32_t value : {pixels.Left(), pixels.Top(), pixels.Width(), pixels.Height()}) {
    for (int shift = 0; shift < 32; shift += 8) add(static_cast<uint8_t>(value >> shift));
  }
  // The product is widened to 64 bits before multiplying. Only Width*BytesPerPixel bytes of each
  // row are hashed, so scan-line padding never changes the result; at width 10 and 3 bytes per
  // pixel, that is 30 bytes per row.
  const int64_t rowBytes = int64_t{pixels.Width()} * pixels.BytesPerPixel();
  for (int32_t y = pixels.Top(); y < pixels.Top() + pixels.Height(); ++y) {
    const uint8_t* row = pixels.GetScanLine(pixels.Left(), y);
    for (int64_t i = 0; i < rowBytes; ++i) add(row[i]);
  }
  return hash;
}

QImage PicturePixels(const TZelPixels& pixels) {
  QImage picture(pixels.Width(), pixels.Height(), QImage::Format_BGR888);
  for (int y = 0; y < pixels.Height(); ++y) {
    // Copies Width*3 bytes per row, which assumes 3-byte pixels laid out as Format_BGR888, read
    // from row Top+y starting at Left.
    std::copy_n(pixels.GetScanLine(pixels.Left(), pixels.Top() + y), pixels.Width() * 3,
                picture.scanLine(y));
  }
  return picture;
}

QImage ShownPixels(const TZelGraphicsDocument& document) {
  const quill::TPixelRowFilter preview = document.PreviewFilter();
  // Without a preview filter, the live image is what the view shows.
  if (!preview) return PicturePixels(document.CurrentImage.GetPixels());
  QImage shown = PicturePixels(document.CommittedCopy);
  // columns holds 0..width-1, the image x of each shown column at 1:1. The filter gets it with
  // each row of the committed copy and rewrites that row in place.
  std::vector<int32_t> columns(static_cast<size_t>(shown.width()));
  for (size_t x = 0; x < columns.size(); ++x) columns[x] = static_cast<int32_t>(x);
  for (int y = 0; y < shown.height(); ++y) preview(y, columns.data(), shown.width(), shown.scanLine(y));
  return shown;
}

QImage ViewPicture(TZelGraphicsView& view) {
  const quill::TRect client = view.GetClientRect();
  // Grabs the client rectangle from the origin only, so the scroll bars stay out of the picture.
  return view.grab(QRect(0, 0, static_cast<int>(client.Width()), static_cast<int>(client.Height()))).toImage();
}

bool PictureFormats::Load(TZelDocument* document, const QString& fileName, int32_t& formatId) {
  auto* graphics = dynamic_cast<TZelGraphicsDocument*>(document);
  // This name throws before any lookup, whatever the document's type.
  if (fileName == outOfMemoryName) throw std::bad_alloc();
  const auto it = pictures.find(fileName);
  // Fails both for documents that are not graphics documents and for names never registered.
  if (graphics == nullptr || it == pictures.end()) return false;
  PutPixels(*graphics, it->second.first);
  formatId = it->second.second;
  return true;
}

bool PictureFormats::Save(TZelDocument* /*document*/, const QString& fileName, int32_t formatId,
                          TZelSaveFailure& failure) {
  saves.push_back({fileName, formatId});
  // On success the failure is reset to a default value, so an earlier saveFailure never leaks into
  // a successful save.
  failure = saveResult ? TZelSaveFailure() : saveFailure;
  return saveResult;
}

void EditorTest::SetUp() {
  localizerUnit_ = std::make_unique<quill::TZelLocalizerUnit>();
  SetLanguage(1033);
  formsUnit_ = std::make_unique<quill::TZelFormsUnit>();
  ZelApplication->SetTitle(QStringLiteral("Quillmere"));
  // Every box is recorded first; with no answer_ set, it is answered IDOK.
  ZelApplication->SetMessageBoxAnswerer([this](const QString& text, const QString&, uint32_t flags) {
    boxes_.push_back({text, flags});
    return answer_ ? answer_(text, flags) : quill::IDOK;
  });
  ZelApplication->CreateComponent(editor_);
  GraphicsEditor = editor_;
  ZelApplication->LoadSettings();
  MainForm->resize(900, 700);
  MainForm->show();
  ProcessEvents();
}

void EditorTest::TearDown() {
  // Nothing may ask about unsaved changes while everything goes.
  answer_ = [](const QString&, uint32_t) { return quill::IDNO; };
  formsUnit_.reset();
  // editor_ is only cleared here, not deleted.
  editor_ = nullptr;
  localizerUnit_.reset();
  // Removes the whole directory holding the settings file, so no test's settings reach the next
  // test.
  QDir(QFileInfo(TZelApplication::GetSettingsFileName()).absolutePath()).removeRecursively();
}

TZelGraphicsDocument* EditorTest::Open(const QString& fileName, const QImage& picture,
                                       int32_t formatId) {
  // Registering before OpenFile lets PictureFormats::Load find the picture; registering a name
  // again replaces its picture and format.
  editor_->formats.pictures[fileName] = {picture, formatId};
  TZelDocument* document = nullptr;
  if (!editor_->OpenFile(fileName, document, true)) return nullptr;
  ProcessEvents();
  // The cast is unchecked and relies on the editor having opened a graphics document.
  return static_cast<TZelGraphicsDocument*>(document);
}

void EditorTest::AnswerSaveDialog(int filterIndex, const QString& name, bool& shown) {
  shown = false;
  // The timer fires only once an event loop runs, here the dialog's modal loop. shown is captured
  // by reference, so the caller's variable must outlive it. When the active modal widget is no
  // save dialog, nothing is answered and shown stays false.
  QTimer::singleShot(0, [filterIndex, name, &shown] {
    auto* dialog = dynamic_cast<TZelSaveDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    shown = true;
    dialog->SetFilterIndex(filterIndex);
    dialog->selectFile(name);
    static_cast<QDialog*>(dialog)->accept();
  });
}

bool EditorTest::SaveAs(int filterIndex, const QString& name) {
  bool shown = false;
  AnswerSaveDialog(filterIndex, name, shown);
  // The timer must already be armed, because the dialog's modal loop blocks inside this call.
  const bool result = editor_->QuerySaveDocument(editor_->GetCurrentDocument());
  EXPECT_TRUE(shown);
  return result;
}

QImage EditorTest::SaveAsPng(const QString& name) {
  const bool real = editor_->realFormats;
  // The program's own table is used only for this save and the previous choice is restored
  // afterwards, so later loads go back to the picture table.
  editor_->realFormats = true;
  const bool saved = SaveAs(3, name);
  editor_->realFormats = real;
  return saved ? ReadPicture(name) : QImage();
}

void EditorTest::ExpectClosingAsksOnlyAwayFromTheSave(const QImage& before, const QImage& saved) {
  TZelGraphicsDocument* document = editor_->GetCurrentDocument();
  ASSERT_NE(document, nullptr);
  const auto live = [document] { return PicturePixels(document->GetCurrentPixels()); };
  // Exactly one more box is expected: the question asked by the close that follows the undo.
  const size_t asked = boxes_.size() + 1;
  editor_->UndoClick();
  EXPECT_EQ(live(), before);
  // Cancel keeps the document open, which the count of 1 checks.
  answer_ = [](const QString&, uint32_t) { return quill::IDCANCEL; };
  editor_->CloseClick();
  EXPECT_EQ(boxes_.size(), asked);
  ASSERT_EQ(editor_->GetDocumentCount(), 1);
  editor_->RedoClick();
  EXPECT_EQ(live(), saved);
  // Back at the saved step, closing asks nothing, so the box count stays unchanged.
  editor_->CloseClick();
  ProcessEvents();
  EXPECT_EQ(boxes_.size(), asked);
  EXPECT_EQ(editor_->GetDocumentCount(), 0);
}

void EditorTest::ProcessEvents() {
  // Three rounds also deliver events posted while earlier ones were handled, including deferred
  // deletions.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    // The plain call does not deliver DeferredDelete events, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

bool ProbeControl::MouseWheel(quill::TShiftState /*shift*/, int delta, const quill::TPoint& /*point*/) {
  // Each handler records its input and then claims the event as claim says.
  wheelDeltas.push_back(delta);
  return claim;
}

bool ProbeControl::KeyDown(uint16_t key, quill::TShiftState /*shift*/) {
  keysDown.push_back(key);
  return claim;
}

bool ProbeControl::KeyUp(uint16_t key, quill::TShiftState /*shift*/) {
  keysUp.push_back(key);
  return claim;
}

bool ProbeControl::SetCursor(quill::TShiftState shift, const quill::TPoint& point, int& /*cursor*/) {
  cursorShift = shift;
  cursorPoint = point;
  // Never claims, so the cursor choice falls through to whatever handles it next.
  return false;
}

bool ProbeControl::MouseDown(quill::TMouseButton /*button*/, quill::TShiftState /*shift*/, const quill::TPoint& point) {
  downs.push_back(point);
  return claim;
}

ProbeTool::ProbeTool(quill::TZelComponent* owner) : TZelGraphicsTool(owner) {
  // Every control made for this tool is a ProbeControl, which is what lets Probe cast it.
  ControlClass = &MakeControl<ProbeControl>;
}

void InvertTool::InvertRect(const quill::TRect& rect) {
  // Pixels are changed only inside the image bounds, but the dirty rectangle is given rect
  // unclipped.
  const quill::TRect inside = quill::IntersectRect(rect, Live->GetBounds());
  for (int32_t y = inside.Top; y < inside.Bottom; ++y) {
    uint8_t* pixel = Live->GetPixelAddress(inside.Left, y);
    // Every byte of the three-byte pixels across the clipped width is inverted, so inverting the
    // same rectangle twice restores the image.
    for (int64_t i = 0; i < inside.Width() * 3; ++i) pixel[i] = static_cast<uint8_t>(~pixel[i]);
  }
  AddDirtyRect(rect, false);
}

void InvertTool::Invert(TZelGraphicsView* view, const quill::TRect& rect) {
  // When no operation can start, nothing is inverted and EndOperation is not called.
  if (!BeginOperation(view)) return;
  InvertRect(rect);
  EndOperation();
}

}  // namespace quilltest
