/*
 * Crops the current image to a rectangle under a chosen aspect ratio, and undoes and redoes that
 * crop. The frame picks the ratio from one of three sources: free width and height edits, a list
 * of photo formats, or a list of screen formats. Each source writes a reduced pair into the tool's
 * RatioWidth and RatioHeight. Perform and CropTo snapshot the document, crop it inside the tool's
 * operation and push a command state that owns the snapshots. Undo restores those snapshots and
 * redo crops again. Cancelling, closing a document or changing a document's geometry resets the
 * views' crop rectangles, and whether the options show is kept in the settings file.
 */
#include "ZelCrop2Tool.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstdlib>
#include <utility>

#include "MainForm.h"
#include "ZelFlowToolbar.h"
#include "ZelCrop2ToolControl.h"
#include "ZelGraphicsDocument.h"
#include "ZelGraphicsEditor.h"
#include "ZelGraphicsView.h"
#include "ZelLocalizer.h"
#include "ZelSDFReader.h"
#include "ZelSDFWriter.h"
#include "ZelStringIds.h"
#include "ZelToolPanelModule.h"
#include "ZelToolSupport.h"

namespace {

// String ids.
constexpr int32_t kCropText = 135;
constexpr int32_t kDescriptionText = 2029;
constexpr int32_t kFreeText = 2885;
constexpr int32_t kFotoText = 2886;
constexpr int32_t kScreenText = 2887;
constexpr int32_t kClearText = 2888;
constexpr int32_t kListResolutionText = 2889;
constexpr int32_t kResolutionText = 2890;
constexpr int32_t kRatioText = 2891;
// The screen descriptions are read from kScreenFormatCount consecutive ids starting here, one for
// each screen-list entry in list order.
constexpr int32_t kFirstScreenRatioText = 2892;
constexpr int32_t kCropMemoryText = 2899;

// Equals the number of entries in the screen list; an index with no description leaves the
// description label as it was.
constexpr int kScreenFormatCount = 6;
// Upper bound of both ratio edits, whose lower bound is 0.
constexpr int32_t kMaxRatioSide = 99999;

QString CropTitle() { return GetLocalizedString(kCropText, QStringLiteral("Crop")); }

// "WxH" read as W and H reduced by their greatest common divisor; false for a text
// that is not two positive numbers around an "x".
bool ReadFormat(const QString& text, int32_t& width, int32_t& height) {
  // Only the first "x" splits the text, so "16x9" gives left "16" and right "9".
  const qsizetype x = text.indexOf(u'x');
  if (x < 0) return false;
  bool okWidth = false;
  bool okHeight = false;
  const int32_t w = text.left(x).toInt(&okWidth);
  const int32_t h = text.mid(x + 1).toInt(&okHeight);
  if (!okWidth || !okHeight || w <= 0 || h <= 0) return false;
  // Example: "10x15" has divisor 5 and gives 2 and 3, the same pair as "4x6".
  const int32_t g = GreatestCommonDivisor(w, h);
  width = w / g;
  height = h / g;
  return true;
}

}  // namespace

// Euclid's algorithm on 64-bit absolute values, so the absolute value of the most negative 32-bit
// input still fits. Example 1920,1080: 1920%1080=840, 1080%840=240, 840%240=120, 240%120=0, giving
// 120.
int32_t GreatestCommonDivisor(int32_t a, int32_t b) {
  int64_t x = std::llabs(int64_t{a});
  int64_t y = std::llabs(int64_t{b});
  while (x != 0 && y != 0) {
    if (x >= y) {
      x %= y;
    } else {
      y %= x;
    }
  }
  // When the loop ends one of x and y is 0, so the sum is the other one; (0,n) gives |n| and (0,0)
  // gives 0.
  return quill::SaturateInt32(x + y);
}

QString ScreenResolutionText() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = screen != nullptr ? screen->size() : QSize();
  // Clamped to at least 1 so a zero divisor, from both sides being 0, cannot divide by zero below.
  // Example 1920x1080 gives "1920x1080" and "16:9".
  const int32_t g = std::max(1, GreatestCommonDivisor(size.width(), size.height()));
  return GetLocalizedString(kResolutionText, QStringLiteral("Screen resolution")) +
         QStringLiteral(": %1x%2\n").arg(size.width()).arg(size.height()) +
         GetLocalizedString(kRatioText, QStringLiteral("Aspect ratio")) +
         QStringLiteral(": %1:%2").arg(size.width() / g).arg(size.height() / g);
}

// ---- TZelCrop2Frame ----

TZelCrop2Frame::TZelCrop2Frame(TZelComponent* owner) : TZelFrame(owner) {
  TitleLabel = quill::NewTitleLabel(QString(), false, this);
  DescriptionLabel = new QLabel(this);
  DescriptionLabel->setWordWrap(true);
  rbFree = new QRadioButton(this);
  rbFoto = new QRadioButton(this);
  rbScreen = new QRadioButton(this);

  SizePanel = new QWidget(this);
  WidthLabel = new QLabel(SizePanel);
  WidthEdit = new QSpinBox(SizePanel);
  HeightLabel = new QLabel(SizePanel);
  HeightEdit = new QSpinBox(SizePanel);
  btClear = new QPushButton(SizePanel);
  // Width and height one under the other, Clear beside both: in one row they would
  // need more than the tool panel's width.
  auto* sizeLayout = new QGridLayout(SizePanel);
  sizeLayout->setContentsMargins(0, 0, 0, 0);
  sizeLayout->addWidget(WidthLabel, 0, 0);
  sizeLayout->addWidget(WidthEdit, 0, 1);
  sizeLayout->addWidget(HeightLabel, 1, 0);
  sizeLayout->addWidget(HeightEdit, 1, 1);
  sizeLayout->addWidget(btClear, 0, 2, 2, 1, Qt::AlignVCenter);
  sizeLayout->setColumnStretch(3, 1);
  // EditValue turns an empty edit into 0, and a ratio side of 0 means no constraint on that side.
  for (QSpinBox* edit : {WidthEdit, HeightEdit}) edit->setRange(0, kMaxRatioSide);

  panelFoto = new QWidget(this);
  cmbFoto = new QComboBox(panelFoto);
  // Each entry is reduced when chosen, so several formats give the same ratio; for example "4x6"
  // and "10x15" both give 2:3.
  cmbFoto->addItems({"3x4", "4x3", "4x6", "6x4", "5x5", "6x9", "9x6", "9x12", "9x13", "12x9",
                     "10x15", "15x10", "13x18", "18x13", "15x20", "20x15", "20x30", "30x20",
                     "30x40", "40x30"});
  auto* fotoLayout = new QHBoxLayout(panelFoto);
  fotoLayout->setContentsMargins(0, 0, 0, 0);
  fotoLayout->addWidget(cmbFoto);

  panelScreen = new QWidget(this);
  cmbScreen = new QComboBox(panelScreen);
  // The order here must match the order of the localized screen descriptions, which are looked up
  // by this list's index.
  cmbScreen->addItems({"4x3", "5x3", "5x4", "12x7", "16x9", "16x10"});
  auto* screenLayout = new QHBoxLayout(panelScreen);
  screenLayout->setContentsMargins(0, 0, 0, 0);
  screenLayout->addWidget(cmbScreen);

  gbListResolution = new QGroupBox(this);
  lblListResolution = new QLabel(gbListResolution);
  (new QVBoxLayout(gbListResolution))->addWidget(lblListResolution);
  gbCurrentResolution = new QGroupBox(this);
  lblCurrentResolution = new QLabel(gbCurrentResolution);
  QFont bold = lblCurrentResolution->font();
  bold.setBold(true);
  lblCurrentResolution->setFont(bold);
  // A long resolution breaks after its caption rather than widening the frame.
  lblCurrentResolution->setWordWrap(true);
  (new QVBoxLayout(gbCurrentResolution))->addWidget(lblCurrentResolution);
  ShowOptions = new quill::TZelShowOptionsLink(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TitleLabel);
  for (QWidget* row : std::initializer_list<QWidget*>{DescriptionLabel, rbFree, rbFoto, rbScreen, SizePanel,
                                                      panelFoto, panelScreen, gbListResolution,
                                                      gbCurrentResolution}) {
    layout->addWidget(row);
  }
  layout->addWidget(ShowOptions, 0, Qt::AlignLeft);
  layout->addStretch(1);

  // Checked before the signals are connected, so construction does not run OnRadioGroupClick.
  rbFree->setChecked(true);
  for (QRadioButton* radio : {rbFree, rbFoto, rbScreen}) {
    // toggled fires for the radio being unchecked as well; reacting only to the checked one
    // handles each switch once.
    connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) OnRadioGroupClick();
    });
  }
  connect(cmbFoto, &QComboBox::currentIndexChanged, this, [this] { cmbFotoChange(); });
  connect(cmbScreen, &QComboBox::currentIndexChanged, this, [this] { cmbScreenChange(); });
  // Each edit recomputes the ratio from both edits, so the height handler only forwards to the
  // width handler.
  connect(WidthEdit, &QSpinBox::textChanged, this, [this] { WidthEditChange(); });
  connect(HeightEdit, &QSpinBox::textChanged, this, [this] { HeightEditChange(); });
  connect(btClear, &QPushButton::clicked, this, [this] { btClearClick(); });
  connect(ShowOptions, &QToolButton::clicked, this, [this] { ShowOptionsButtonClick(); });
}

int32_t TZelCrop2Frame::EditValue(const QSpinBox* edit) {
  bool ok = false;
  // cleanText drops any prefix and suffix; empty or non-numeric text gives 0.
  const int32_t value = edit->cleanText().toInt(&ok);
  return ok ? value : 0;
}

void TZelCrop2Frame::ShowOptionsButtonClick() {
  if (Tool == nullptr) return;
  // Toggling the options always returns to free mode. setRatio(0) is called directly because
  // setChecked on an already checked radio emits nothing.
  Tool->SetOptionsShown(!Tool->OptionsShown);
  rbFree->setChecked(true);
  setRatio(0);
}

void TZelCrop2Frame::OnRadioGroupClick() {
  if (Tool == nullptr) return;
  // Layout comes first so the panel of the chosen kind is visible before the ratio is taken from
  // it.
  Tool->LayoutOptions();
  if (rbFree->isChecked()) setRatio(0);
  if (rbFoto->isChecked()) setRatio(1);
  if (rbScreen->isChecked()) setRatio(2);
}

void TZelCrop2Frame::cmbFotoChange() { setRatio(1); }

void TZelCrop2Frame::cmbScreenChange() { setRatio(2); }

void TZelCrop2Frame::WidthEditChange() {
  if (Tool == nullptr) return;
  const bool widthGiven = !WidthEdit->cleanText().isEmpty() && EditValue(WidthEdit) >= 0;
  const bool heightGiven = !HeightEdit->cleanText().isEmpty() && EditValue(HeightEdit) >= 0;
  const int32_t w = EditValue(WidthEdit);
  const int32_t h = EditValue(HeightEdit);
  // Example: 1920 and 1080 give divisor 120 and ratio 16:9. An empty edit, or both edits 0
  // (divisor 0), frees the ratio to 0:0.
  const int32_t g = GreatestCommonDivisor(w, h);
  if (!widthGiven || !heightGiven || g == 0) {
    Tool->RatioWidth = 0;
    Tool->RatioHeight = 0;
    return;
  }
  Tool->RatioWidth = w / g;
  Tool->RatioHeight = h / g;
}

void TZelCrop2Frame::HeightEditChange() { WidthEditChange(); }

void TZelCrop2Frame::btClearClick() {
  WidthEdit->clear();
  HeightEdit->clear();
  // Clearing a spin box's text does not report a change: the ratio is freed here.
  WidthEditChange();
}

void TZelCrop2Frame::setRatio(int kind) {
  if (Tool == nullptr) return;
  if (kind == 0) {
    // Free mode copies the edit values as they stand, without reducing them.
    Tool->RatioWidth = EditValue(WidthEdit);
    Tool->RatioHeight = EditValue(HeightEdit);
    return;
  }
  const QComboBox* list = kind == 1 ? cmbFoto : cmbScreen;
  // Only the screen kind refreshes the description and current-resolution labels, since only its
  // panel shows them.
  if (kind == 2) {
    const int index = cmbScreen->currentIndex();
    if (index >= 0 && index < Tool->ScreenRatioDescriptions.size()) {
      lblListResolution->setText(Tool->ScreenRatioDescriptions[index]);
    }
    lblCurrentResolution->setText(ScreenResolutionText());
  }
  int32_t w = 0;
  int32_t h = 0;
  // A text ReadFormat rejects, including the empty text of a list with no selection, leaves the
  // previous ratio in place.
  if (ReadFormat(list->currentText(), w, h)) {
    Tool->RatioWidth = w;
    Tool->RatioHeight = h;
  }
}

// ---- TZelCrop2Tool ----

const QUuid TZelCrop2Tool::kSettingsGuid{QStringLiteral("{FA533C1A-B74B-486B-BB5E-7AEA47608D79}")};

TZelCrop2Tool::TZelCrop2Tool(TZelComponent* owner) : TZelFramedTool(owner, CropTitle(), QStringLiteral("Crop")) {
  // Until Tool is set the frame's handlers do nothing, so this link comes before SetOptionsShown
  // lays the frame out.
  Frame->Tool = this;
  Name = QStringLiteral("Crop");
  ControlClass = &TZelGraphicsTool::MakeControl<TZelCrop2ToolControl>;
  Exclusive = true;
  SetOptionsShown(false);
}

TZelCrop2ToolControl* TZelCrop2Tool::FirstControl() const {
  return static_cast<TZelCrop2ToolControl*>(GetControl(0));
}

void TZelCrop2Tool::Perform() {
  // CropTo may return without cropping, but every view's crop rectangle is reset either way.
  CropTo(CropRect);
  // Every view's rectangle goes: the crop rectangle belongs to no one view.
  for (int i = 0; i < ControlCount(); ++i) static_cast<TZelCrop2ToolControl*>(GetControl(i))->ResetCrop();
}

void TZelCrop2Tool::CropTo(const quill::TRect& rect) {
  if (!quill::ToolMayStart(*this)) return;
  TZelGraphicsDocument* document = GraphicsEditor->GetCurrentDocument();
  // A rectangle that misses the image crops nothing: no record, no modified mark.
  if (IntersectRect(rect, document->CurrentImage.GetBounds()).IsEmpty()) return;
  auto imageBefore = std::make_unique<TZelPixelBuffer>();
  auto originalBefore = std::make_unique<TZelPixelBuffer>();
  quill::TLosslessJpeg::TGeometry jpegBefore;
  const quill::TRect savedBounds = document->GetBounds();
  {
    const quill::TZelHourglass hourglass;
    // The snapshot is taken before BeginOperation, so a failed snapshot leaves no operation open.
    if (!document->Snapshot(*imageBefore, *originalBefore, jpegBefore)) {
      ZelApplication->MessageBox(GetLocalizedString(kCropMemoryText), MB_ICONERROR);
      return;
    }
    if (!BeginOperation(GraphicsEditor->GetCurrentView())) return;
    // After a failed crop the operation is cancelled, which also resets every view's crop
    // rectangle through this class's override.
    if (!document->Crop(rect)) {
      // Nothing was cropped: no record.
      CancelOperation();
      ZelApplication->MessageBox(GetLocalizedString(kCropMemoryText), MB_ICONERROR);
      return;
    }
    // The command state takes ownership of both snapshots and keeps the rectangle for redo and the
    // old bounds for undo.
    document->AddCommandState(std::make_unique<TZelCrop2CommandState>(
        this, document, rect, savedBounds, std::move(imageBefore), std::move(originalBefore), jpegBefore));
    EndOperation();
  }
}

void TZelCrop2Tool::SetOptionsShown(bool shown) {
  OptionsShown = shown;
  LayoutOptions();
}

void TZelCrop2Tool::LayoutOptions() {
  if (Frame == nullptr) return;
  TZelCrop2Frame& frame = *Frame;
  // With the options hidden the radios and all ratio panels hide, leaving the title, description
  // and link.
  for (QRadioButton* radio : {frame.rbFree, frame.rbFoto, frame.rbScreen}) radio->setVisible(OptionsShown);
  // Each panel shows only for its checked kind, so at most one ratio source is visible at a time.
  frame.SizePanel->setVisible(OptionsShown && frame.rbFree->isChecked());
  frame.panelFoto->setVisible(OptionsShown && frame.rbFoto->isChecked());
  const bool screen = OptionsShown && frame.rbScreen->isChecked();
  frame.panelScreen->setVisible(screen);
  frame.gbListResolution->setVisible(screen);
  frame.gbCurrentResolution->setVisible(screen);
  frame.ShowOptions->SetShown(OptionsShown);
}

void TZelCrop2Tool::Localize() {
  if (Button != nullptr) Button->setToolTip(CropTitle());
  // Rebuilt on every localization, so it is cleared first. It is built before the frame check so
  // setRatio can use it without a frame.
  ScreenRatioDescriptions.clear();
  for (int i = 0; i < kScreenFormatCount; ++i) {
    ScreenRatioDescriptions.append(
        GetLocalizedString(kFirstScreenRatioText + i).replace(QLatin1Char(' '), QLatin1Char('\n')));
  }
  if (Frame == nullptr) return;
  TZelCrop2Frame& frame = *Frame;
  frame.TitleLabel->setText(CropTitle());
  frame.DescriptionLabel->setText(GetLocalizedString(kDescriptionText));
  frame.rbFree->setText(GetLocalizedString(kFreeText));
  frame.rbFoto->setText(GetLocalizedString(kFotoText));
  frame.rbScreen->setText(GetLocalizedString(kScreenText));
  frame.WidthLabel->setText(GetLocalizedString(quill::kWidthText) + QLatin1Char(':'));
  frame.HeightLabel->setText(GetLocalizedString(quill::kHeightText) + QLatin1Char(':'));
  frame.btClear->setText(GetLocalizedString(kClearText));
  frame.gbListResolution->setTitle(GetLocalizedString(kListResolutionText));
  frame.lblCurrentResolution->setText(ScreenResolutionText());
  const int index = frame.cmbScreen->currentIndex();
  if (index >= 0 && index < ScreenRatioDescriptions.size()) {
    frame.lblListResolution->setText(ScreenRatioDescriptions[index]);
  }
  frame.ShowOptions->SetShown(OptionsShown);
}

void TZelCrop2Tool::LoadState(TZelSDFReader& reader) {
  TZelGraphicsTool::LoadState(reader);
  // When the settings node is missing, the options keep their current state.
  if (!reader.EnterGuidNode(1, kSettingsGuid)) return;
  int32_t shown = 0;
  if (reader.ReadInteger(1, shown)) SetOptionsShown(shown != 0);
  reader.LeaveNode();
}

void TZelCrop2Tool::SaveState(TZelSDFWriter& writer) {
  TZelGraphicsTool::SaveState(writer);
  writer.BeginGuidNode(1, kSettingsGuid);
  writer.WriteInteger(1, OptionsShown ? 1 : 0);
  writer.EndNode();
}

void TZelCrop2Tool::UpdateControls() {
  if (Button == nullptr || GraphicsEditor == nullptr) return;
  const bool checked = GraphicsEditor->CurrentTool == this;
  const bool enabled = quill::ToolMayStart(*this);
  Button->setChecked(checked);
  Button->setEnabled(enabled);
  // The frame's controls work only while the tool is current and may start.
  if (Frame != nullptr) Frame->SetControlsEnabled(enabled && checked);
}

void TZelCrop2Tool::ExecuteCommand(TZelDemoPlayback* sender, const QString& command, bool& handled, const TZelProperties* params) {
  TZelGraphicsTool::ExecuteCommand(sender, command, handled, params);
  // Commands are compared with the upper-case name plus the word, for example "CROPPERFORM", so
  // they must arrive in upper case.
  const QString name = Name.toUpper();
  if (handled) return;
  if (command == name + QLatin1String("PERFORM")) {
    Perform();
    handled = true;
  } else if (command == name + QLatin1String("CANCEL")) {
    CancelOperation();
    handled = true;
  }
}

void TZelCrop2Tool::GetTargetPoint(TZelDemoPlayback* /*sender*/, const TZelProperties* params, bool& found, quill::TPoint& point) {
  // Only the toolbar button is offered as a target.
  found = quill::FindToolTarget(params, Name, Button, {}, point);
}

void TZelCrop2Tool::CancelOperation() {
  // Every view's crop rectangle is cleared before the inherited cancel.
  for (int i = 0; i < ControlCount(); ++i) static_cast<TZelCrop2ToolControl*>(GetControl(i))->ResetCrop();
  TZelGraphicsTool::CancelOperation();
}

void TZelCrop2Tool::DocumentClosing(TZelGraphicsDocument* document) {
  for (int i = 0; i < ControlCount(); ++i) {
    auto* control = static_cast<TZelCrop2ToolControl*>(GetControl(i));
    // A single CancelOperation resets every control, so the first control on that document with a
    // state other than bsNone is enough.
    if (control->View->Document == document && control->State != bsNone) {
      CancelOperation();
      return;
    }
  }
}

void TZelCrop2Tool::DocumentGeometryChanged(TZelGraphicsDocument* document) {
  for (int i = 0; i < ControlCount(); ++i) {
    auto* control = static_cast<TZelCrop2ToolControl*>(GetControl(i));
    // Only views of the changed document lose their crop rectangles.
    if (control->View->Document == document) control->ResetCrop();
  }
}

// ---- TZelCrop2CommandState ----

TZelCrop2CommandState::TZelCrop2CommandState(TZelCrop2Tool* tool, TZelGraphicsDocument* document,
                                             const quill::TRect& rect, const quill::TRect& savedBounds,
                                             std::unique_ptr<TZelPixelBuffer> imageBefore,
                                             std::unique_ptr<TZelPixelBuffer> originalBefore,
                                             const quill::TLosslessJpeg::TGeometry& jpegBefore)
    : TZelCustomGraphicsCommandState(tool, rect, document),
      SavedBounds(savedBounds),
      ImageBefore(std::move(imageBefore)),
      OriginalBefore(std::move(originalBefore)),
      JpegBefore(jpegBefore) {}

bool TZelCrop2CommandState::TryUndo() {
  // Puts back the image, original and JPEG geometry from before the crop, along with the saved
  // document bounds.
  return UndoGeometry(*ImageBefore, *OriginalBefore, JpegBefore, SavedBounds);
}

bool TZelCrop2CommandState::TryRedo() {
  // Redo crops the same rectangle again. A failed crop shows the memory message and reports
  // failure instead of running the inherited redo.
  if (!Document->Crop(Rect)) {
    ZelApplication->ShowMemoryMessage();
    return false;
  }
  TZelCustomGraphicsCommandState::Redo();
  return true;
}

int64_t TZelCrop2CommandState::GetSize() const {
  const auto bytes = [](const TZelPixelBuffer& buffer) {
    // Computed in 64 bits so large buffers do not overflow; for example, stride 16000 times height
    // 3000 gives 48,000,000 bytes.
    return int64_t{buffer.Stride()} * buffer.Height();
  };
  return static_cast<int64_t>(sizeof(*this)) + bytes(*ImageBefore) + bytes(*OriginalBefore);
}
