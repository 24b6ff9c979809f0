/*
 * Builds the text tool's side panel and drives the tool from it. Each widget signal calls a
 * TZelTextTool setter, which clamps the value, mirrors it back into the widget and records it for
 * playback. It then either re-renders the mask (font, size, style, text) or only re-blends
 * (colour, mode, inverse). RenderText draws the memo into a grey mask, StretchToBox resamples it
 * to the control's box, and TextBlend wraps stretch, box, mirrors and colour. The view blends that
 * while painting through PreviewFilter; BlendText writes it into the live image over the committed
 * pixels restored from LastBox, and CommitText turns it into an operation.
 */
#include "ZelTextTool.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "MainForm.h"
#include "ZelDockablePanel.h"
#include "ZelFlowToolbar.h"
#include "ZelGraphicsDocument.h"
#include "ZelGraphicsEditor.h"
#include "ZelGraphicsView.h"
#include "ZelLocalizer.h"
#include "ZelProperties.h"
#include "ZelRecorder.h"
#include "ZelSDFReader.h"
#include "ZelSDFWriter.h"
#include "ZelStringIds.h"
#include "ZelTextMask.h"
#include "ZelTextToolControl.h"
#include "ZelToolPanelModule.h"
#include "ZelToolSupport.h"
#include "ZelUtils.h"

namespace {

constexpr int32_t kHintId = 2864;
constexpr int32_t kFontId = 151;
constexpr int32_t kFontColorId = 2012;
// Each style uses its id for the button caption and the next id for its tooltip (see Localize),
// hence the steps of two.
constexpr int32_t kBoldId = 2870;
constexpr int32_t kItalicId = 2872;
constexpr int32_t kUnderlineId = 2874;
constexpr int32_t kStrikeoutId = 2876;
constexpr int32_t kSelectedColorId = 2880;
constexpr int32_t kInvertedColorId = 2881;
constexpr int32_t kMaxInverseId = 2882;
// Pause between the letters TypeDemoText types, in milliseconds.
constexpr int kDemoStepMs = 500;

// The colours the colour box offers, red-first, with their names: the text of string
// kFirstColorNameId + their place in the list, the English name when a language has none.
struct TNamedColor {
  const char* Name;
  uint32_t Color;
};
constexpr int32_t kFirstColorNameId = 1070;
// Packed with red in the low byte and blue in the high one, so Red is 0x0000FF and Navy 0x800000.
constexpr TNamedColor kColors[] = {
    {"Black", 0x000000},      {"Maroon", 0x000080},      {"Green", 0x008000},
    {"Olive", 0x008080},      {"Navy", 0x800000},        {"Purple", 0x800080},
    {"Teal", 0x808000},       {"Gray", 0x808080},        {"Silver", 0xC0C0C0},
    {"Red", 0x0000FF},        {"Lime", 0x00FF00},        {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},       {"Fuchsia", 0xFF00FF},     {"Aqua", 0xFFFF00},
    {"White", 0xFFFFFF},      {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6},
    {"Cream", 0xF0FBFF},      {"Medium Gray", 0xA4A0A0},
};

// Unpacks the low-byte-red layout: 0x008080 (Olive) gives red 128, green 128, blue 0.
QColor ToQColor(uint32_t color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// Checkable, so its checked state is the style bit BITBXButtonClick reads back.
QToolButton* NewStyleButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setCheckable(true);
  button->setAutoRaise(true);
  return button;
}

// The font for Family, Pixels high, in Style.
QFont TextFont(const QString& family, int pixelSize, int32_t style) {
  QFont font(family);
  // A pixel size below 1 is raised to 1, so a tiny or zero size still gives a usable font.
  font.setPixelSize(std::max(1, pixelSize));
  font.setBold((style & TZelTextTool::kBold) != 0);
  font.setItalic((style & TZelTextTool::kItalic) != 0);
  font.setUnderline((style & TZelTextTool::kUnderline) != 0);
  font.setStrikeOut((style & TZelTextTool::kStrikeout) != 0);
  // Grey-level smoothing only: the mask has one channel.
  font.setStyleStrategy(QFont::NoSubpixelAntialias);
  return font;
}

}  // namespace

// ---- TZelTextFrame ----

TZelTextFrame::TZelTextFrame(TZelComponent* owner, QWidget* parent)
    : TZelFrame(owner, parent),
      TitleLabel(quill::NewTitleLabel(QString(), false, this)),
      FontTntGroupBox(new QGroupBox(this)),
      BoldTBXButton(NewStyleButton(FontTntGroupBox)),
      ItalicTBXButton(NewStyleButton(FontTntGroupBox)),
      UnderlineTBXButton(NewStyleButton(FontTntGroupBox)),
      StrikeoutTBXButton(NewStyleButton(FontTntGroupBox)),
      FontNameComboBox(new QFontComboBox(FontTntGroupBox)),
      SizeTBXLabel(new QLabel(FontTntGroupBox)),
      SizeSpinEdit(new QSpinBox(FontTntGroupBox)),
      FontColorTntRadioGroup(new QGroupBox(FontTntGroupBox)),
      FontColorButtons(new QButtonGroup(this)),
      SelectedColorRadio(new QRadioButton(FontColorTntRadioGroup)),
      InvertedColorRadio(new QRadioButton(FontColorTntRadioGroup)),
      ColorBox(new QComboBox(FontTntGroupBox)),
      MaxInverseTBXCheckBox(new QCheckBox(FontTntGroupBox)),
      TextMemo(new QPlainTextEdit(this)) {

  QFont face = BoldTBXButton->font();
  face.setBold(true);
  BoldTBXButton->setFont(face);
  face = ItalicTBXButton->font();
  face.setItalic(true);
  ItalicTBXButton->setFont(face);
  face = UnderlineTBXButton->font();
  face.setUnderline(true);
  UnderlineTBXButton->setFont(face);
  face = StrikeoutTBXButton->font();
  face.setStrikeOut(true);
  StrikeoutTBXButton->setFont(face);

  // The list only offers the installed fonts: no name is typed into it.
  FontNameComboBox->setEditable(false);
  FontNameComboBox->setMaxVisibleItems(16);
  // Same bounds as SetFontSize clamps to, so the widget and the tool agree on the range.
  SizeSpinEdit->setRange(TZelTextTool::kMinFontSize, TZelTextTool::kMaxFontSize);
  // The size changes by the arrows only (its buttons, the arrow keys, the wheel): its
  // text cannot be typed, so it never stands empty or between two values.
  SizeSpinEdit->findChild<QLineEdit*>()->setReadOnly(true);

  // The ids 0 and 1 are the ColorMode values: SetColorMode checks button(value) and the click
  // handler passes checkedId().
  FontColorButtons->addButton(SelectedColorRadio, 0);
  FontColorButtons->addButton(InvertedColorRadio, 1);
  SelectedColorRadio->setChecked(true);
  auto* radioLayout = new QVBoxLayout(FontColorTntRadioGroup);
  radioLayout->addWidget(SelectedColorRadio);
  radioLayout->addWidget(InvertedColorRadio);

  for (const TNamedColor& named : kColors) {
    QPixmap swatch(16, 12);
    swatch.fill(ToQColor(named.Color));
    // The item data is the packed colour, which SelectColor finds with findData and ColorBoxSelect
    // passes on.
    ColorBox->addItem(QIcon(swatch), QString::fromLatin1(named.Name), QVariant(named.Color));
  }

  auto* styleRow = new QHBoxLayout;
  styleRow->addWidget(BoldTBXButton);
  styleRow->addWidget(ItalicTBXButton);
  styleRow->addWidget(UnderlineTBXButton);
  styleRow->addWidget(StrikeoutTBXButton);
  styleRow->addStretch();
  styleRow->addWidget(SizeTBXLabel);
  styleRow->addWidget(SizeSpinEdit);

  auto* fontLayout = new QVBoxLayout(FontTntGroupBox);
  fontLayout->addWidget(FontNameComboBox);
  fontLayout->addLayout(styleRow);
  fontLayout->addWidget(FontColorTntRadioGroup);
  fontLayout->addWidget(ColorBox);
  fontLayout->addWidget(MaxInverseTBXCheckBox);

  // No wrapping: RenderText splits on newline characters only, so each memo line must stay one
  // line of the mask.
  TextMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  TextMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  TextMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(TitleLabel);
  layout->addWidget(FontTntGroupBox);
  layout->addWidget(TextMemo, 1);

  // All four buttons share one handler, which rebuilds the whole style set from their checked
  // states.
  for (QToolButton* button : {BoldTBXButton, ItalicTBXButton, UnderlineTBXButton, StrikeoutTBXButton}) {
    connect(button, &QToolButton::clicked, this, [this] { BITBXButtonClick(); });
  }
  // activated fires only on the user's choice, so SelectColor's setCurrentIndex does not call
  // SetColor back.
  connect(ColorBox, &QComboBox::activated, this, [this] { ColorBoxSelect(); });
  connect(FontColorButtons, &QButtonGroup::idClicked, this, [this] { FontColorTntRadioGroupClick(); });
  connect(MaxInverseTBXCheckBox, &QCheckBox::clicked, this, [this] { MaxInverseTBXCheckBoxChange(); });
  // valueChanged also fires on setValue; SetFontSize stores the size before calling setValue, so
  // the handler's call back into it returns at once.
  connect(SizeSpinEdit, &QSpinBox::valueChanged, this, [this] { SizeSpinEditChange(); });
  connect(TextMemo, &QPlainTextEdit::textChanged, this, [this] { TextMemoChange(); });
  // A new font needs a new mask, just as new text does.
  connect(FontNameComboBox, &QFontComboBox::currentFontChanged, this, [this] { TextMemoChange(); });
}

// Selects the item holding Color. A colour not in the list is appended with a swatch and its
// #rrggbb name, which Localize leaves alone because it only renames the first kColors entries.
void TZelTextFrame::SelectColor(uint32_t color) {
  int index = ColorBox->findData(QVariant(color));
  if (index < 0) {
    QPixmap swatch(16, 12);
    swatch.fill(ToQColor(color));
    ColorBox->addItem(QIcon(swatch), ToQColor(color).name(), QVariant(color));
    index = ColorBox->count() - 1;
  }
  ColorBox->setCurrentIndex(index);
}

// Every handler checks Tool, which the tool sets only at the end of its constructor.
void TZelTextFrame::BITBXButtonClick() {
  if (Tool == nullptr) return;
  Tool->SetStyle((BoldTBXButton->isChecked() ? TZelTextTool::kBold : 0) |
                 (ItalicTBXButton->isChecked() ? TZelTextTool::kItalic : 0) |
                 (UnderlineTBXButton->isChecked() ? TZelTextTool::kUnderline : 0) |
                 (StrikeoutTBXButton->isChecked() ? TZelTextTool::kStrikeout : 0));
}

void TZelTextFrame::ColorBoxSelect() {
  if (Tool != nullptr) Tool->SetColor(ColorBox->currentData().toUInt());
}

void TZelTextFrame::FontColorTntRadioGroupClick() {
  if (Tool != nullptr) Tool->SetColorMode(FontColorButtons->checkedId());
}

void TZelTextFrame::MaxInverseTBXCheckBoxChange() {
  if (Tool != nullptr) Tool->SetMaxInverse(MaxInverseTBXCheckBox->isChecked());
}

void TZelTextFrame::SizeSpinEditChange() {
  const int value = SizeSpinEdit->value();
  // The step is about a hundredth of the size and at least 1: size 40 steps by 1, size 1000 by 10.
  SizeSpinEdit->setSingleStep(std::max<int>(1, static_cast<int>(quill::RoundHalfEven(value / 100.0))));
  if (Tool != nullptr) Tool->SetFontSize(value);
}

void TZelTextFrame::TextMemoChange() {
  if (Tool != nullptr) Tool->RenderText();
}

// ---- TZelTextTool ----

const QUuid TZelTextTool::kSettingsGuid("{663FE753-B6FB-4703-B7E5-6E8A8E0DD5E0}");

// The start size and colour are pushed into the frame while its Tool is still null, so the signals
// they raise call no setter back.
TZelTextTool::TZelTextTool(TZelComponent* owner)
    : TZelFramedTool(owner, QStringLiteral("Text"), QStringLiteral("Text")) {
  PluginCapable = true;
  Name = QStringLiteral("Text");
  ControlClass = &MakeControl<TZelTextToolControl>;
  Exclusive = true;
  // Chosen before Tool is set, so the font-change signal renders nothing yet.
  SelectDefaultFont();
  // Min and max client width are both kPanelWidth, which fixes the panel's width.
  ToolPanelModule->GetPanel()->SetMaxClientWidth(kPanelWidth);
  ToolPanelModule->GetPanel()->SetMinClientWidth(kPanelWidth);
  // The default wait sleeps the calling thread for the given milliseconds.
  DemoWait = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
  Frame->SizeSpinEdit->setValue(FontSize);
  Frame->SelectColor(Color);
  // The frame drives the tool only once the start values are in place.
  Frame->Tool = this;
}

void TZelTextTool::Localize() {
  const QString hint = GetLocalizedString(kHintId, QStringLiteral("Text"));
  Button->setToolTip(hint);
  Frame->TitleLabel->setText(hint);
  Frame->FontTntGroupBox->setTitle(GetLocalizedString(kFontId, QStringLiteral("Font")));
  const struct {
    QToolButton* Button;
    int32_t Id;
    const char* Caption;
    const char* Hint;
  } styles[] = {{Frame->BoldTBXButton, kBoldId, "B", "Bold"},
                {Frame->ItalicTBXButton, kItalicId, "I", "Italic"},
                {Frame->UnderlineTBXButton, kUnderlineId, "U", "Underline"},
                {Frame->StrikeoutTBXButton, kStrikeoutId, "S", "Strikeout"}};
  for (const auto& style : styles) {
    style.Button->setText(GetLocalizedString(style.Id, QString::fromLatin1(style.Caption)));
    // The hint id is the caption id plus one.
    style.Button->setToolTip(GetLocalizedString(style.Id + 1, QString::fromLatin1(style.Hint)));
  }
  Frame->SizeTBXLabel->setText(GetLocalizedString(quill::kSizeText, QStringLiteral("Size")) + QLatin1Char(':'));
  Frame->FontColorTntRadioGroup->setTitle(
      GetLocalizedString(kFontColorId, QStringLiteral("Font Colour")));
  Frame->SelectedColorRadio->setText(
      GetLocalizedString(kSelectedColorId, QStringLiteral("Selected colour")));
  Frame->InvertedColorRadio->setText(GetLocalizedString(kInvertedColorId, QStringLiteral("Inverted")));
  Frame->MaxInverseTBXCheckBox->setText(
      GetLocalizedString(kMaxInverseId, QStringLiteral("Maximum contrast")));
  // Only the first entries, in kColors order, are renamed; colours SelectColor appended keep their
  // hex names.
  for (int i = 0; i < static_cast<int>(std::size(kColors)); ++i) {
    Frame->ColorBox->setItemText(i, GetLocalizedString(kFirstColorNameId + i, QString::fromLatin1(kColors[i].Name)));
  }
}

// Loads the base tool's state, then this tool's node keyed by kSettingsGuid; a missing node keeps
// the current settings. Each field is optional and goes through its setter, so it is clamped,
// shown in the frame and recorded like a user change. Field numbers must match SaveState's.
void TZelTextTool::LoadState(TZelSDFReader& reader) {
  TZelGraphicsTool::LoadState(reader);
  if (!reader.EnterGuidNode(1, kSettingsGuid)) return;
  int32_t value = 0;
  if (reader.ReadInteger(1, value)) SetFontSize(value);
  if (reader.ReadInteger(2, value)) SetColorMode(value);
  // Stored as a signed integer; SetColor masks it back to 24 bits.
  if (reader.ReadInteger(3, value)) SetColor(static_cast<uint32_t>(value));
  if (reader.ReadInteger(4, value)) SetMaxInverse(value != 0);
  if (reader.ReadInteger(5, value)) SetStyle(value);
  reader.LeaveNode();
}

// Writes the same fields under the same numbers LoadState reads, nested in the node for
// kSettingsGuid after the base tool's state.
void TZelTextTool::SaveState(TZelSDFWriter& writer) {
  TZelGraphicsTool::SaveState(writer);
  writer.BeginGuidNode(1, kSettingsGuid);
  writer.WriteInteger(1, FontSize);
  writer.WriteInteger(2, ColorMode);
  writer.WriteInteger(3, static_cast<int32_t>(Color));
  writer.WriteInteger(4, MaxInverse ? 1 : 0);
  writer.WriteInteger(5, Style);
  writer.EndNode();
}

void TZelTextTool::UpdateControls() {
  const bool enabled = GraphicsEditor != nullptr && GraphicsEditor->ToolMayWork(this);
  const bool current = GraphicsEditor != nullptr && GraphicsEditor->CurrentTool == this;
  Button->setChecked(current);
  Button->setEnabled(enabled);
  // The frame is enabled only when the editor lets this tool work and it is the current tool.
  Frame->SetControlsEnabled(enabled && current);
}

void TZelTextTool::ExecuteCommand(TZelDemoPlayback* /*sender*/, const QString& command, bool& handled,
                                  const TZelProperties* params) {
  // Commands are the tool's name upper-cased plus a suffix: with the name Text, TEXTFONTSIZE sets
  // the size and TEXT alone selects the tool.
  const QString name = Name.toUpper();
  if (command == name) {
    Select();
  } else if (command == name + QStringLiteral("FONTCOLOR")) {
    // Each setting command passes the current value as the default and runs only when ToolMayStart
    // allows.
    if (quill::ToolMayStart(*this)) SetColorMode(quill::ScriptInteger(params, ColorMode));
  } else if (command == name + QStringLiteral("COLOR")) {
    if (quill::ToolMayStart(*this)) SetColor(static_cast<uint32_t>(quill::ScriptInteger(params, static_cast<int32_t>(Color))));
  } else if (command == name + QStringLiteral("MAXINVERSE")) {
    if (quill::ToolMayStart(*this)) SetMaxInverse(quill::ScriptBoolean(params, MaxInverse));
  } else if (command == name + QStringLiteral("FONTSIZE")) {
    if (quill::ToolMayStart(*this)) SetFontSize(quill::ScriptInteger(params, FontSize));
  } else if (command == name + QStringLiteral("FONTBI")) {
    if (quill::ToolMayStart(*this)) SetStyle(quill::ScriptInteger(params, Style));
  } else if (command == name + QStringLiteral("MEMOYALTA")) {
    if (quill::ToolMayStart(*this)) TypeDemoText();
  } else {
    // Unknown commands return with Handled untouched, so another handler may take them.
    return;
  }
  handled = true;
}

void TZelTextTool::GetTargetPoint(TZelDemoPlayback* /*sender*/, const TZelProperties* params, bool& found, quill::TPoint& point) {
  // Maps each playback command suffix to the widget the pointer should move to; the style command
  // points at the bold button.
  found = quill::FindToolTarget(params, Name, Button, {
      {QStringLiteral("FONTCOLOR"), Frame->FontColorTntRadioGroup},
      {QStringLiteral("COLOR"), Frame->ColorBox},
      {QStringLiteral("MAXINVERSE"), Frame->MaxInverseTBXCheckBox},
      {QStringLiteral("FONTSIZE"), Frame->SizeSpinEdit},
      {QStringLiteral("FONTBI"), Frame->BoldTBXButton},
      {QStringLiteral("MEMO"), Frame->TextMemo},
  }, point);
}

void TZelTextTool::CancelOperation() {
  // The committed pixels go back under the last box before the box is reset and the base operation
  // cancelled.
  RestoreUnderText();
  if (TZelTextToolControl* control = Control()) control->ResetTextBox();
  TZelGraphicsTool::CancelOperation();
}

quill::TPixelRowFilter TZelTextTool::PreviewFilter() const {
  if (Document == nullptr) return {};
  std::optional<quill::TTextBlend> blend = TextBlend();
  if (!blend) return {};
  return std::move(*blend);
}

void TZelTextTool::FinishPreview() {
  // A blend the view only painted is written into the live image now.
  if (Document != nullptr && TextPending) BlendText();
}

void TZelTextTool::DocumentClosing(TZelGraphicsDocument* /*document*/) {
  const TZelTextToolControl* control = Control();
  // Only an open text box needs cancelling, which restores the pixels under it.
  if (control != nullptr && control->State != bsNone) CancelOperation();
}

void TZelTextTool::DocumentSaving(TZelGraphicsDocument* document) {
  // The file gets what the window shows: the text in its box, committed as Enter would,
  // so that the file, the picture and the history's saved mark agree afterwards.
  if (Document == document) CommitText();
}

void TZelTextTool::Select() {
  if (GraphicsEditor != nullptr && GraphicsEditor->ToolMayWork(this)) TZelGraphicsTool::Select();
}

void TZelTextTool::SetFontSize(int32_t value) {
  // Out-of-range sizes are clamped; an equal value returns early, which also stops the spin box's
  // valueChanged from re-entering.
  value = std::clamp(value, kMinFontSize, kMaxFontSize);
  if (value == FontSize) return;
  FontSize = value;
  Frame->SizeSpinEdit->setValue(value);
  quill::RecordMouseMove(Playback, Name + QStringLiteral("FontSize"));
  quill::RecordLine(Playback, Name + QStringLiteral("FontSize ") + QString::number(value));
  // Size changes the glyphs, so the mask is rendered again, not just re-blended.
  RenderText();
}

void TZelTextTool::SetColorMode(int32_t value) {
  // Only 0 (chosen colour) and 1 (inverse) exist, so 5 becomes 1.
  value = std::clamp(value, 0, 1);
  if (value == ColorMode) return;
  ColorMode = value;
  Frame->FontColorButtons->button(value)->setChecked(true);
  quill::RecordMouseMove(Playback, Name + QStringLiteral("FontColor"));
  quill::RecordLine(Playback, Name + QStringLiteral("FontColor ") + QString::number(value));
  // The mask is unchanged, so only the blend is redone.
  BlendAndShow();
}

void TZelTextTool::SetColor(uint32_t value) {
  // Only 24 colour bits are kept: 0xFF123456 becomes 0x123456.
  value &= 0xFFFFFF;
  if (value == Color) return;
  Color = value;
  Frame->SelectColor(value);
  quill::RecordMouseMove(Playback, Name + QStringLiteral("Color"));
  quill::RecordLine(Playback, Name + QStringLiteral("Color ") + QString::number(value));
  BlendAndShow();
}

void TZelTextTool::SetMaxInverse(bool value) {
  if (value == MaxInverse) return;
  MaxInverse = value;
  Frame->MaxInverseTBXCheckBox->setChecked(value);
  quill::RecordMouseMove(Playback, Name + QStringLiteral("MaxInverse"));
  quill::RecordLine(Playback, Name + QStringLiteral("MaxInverse ") + QString::number(value ? 1 : 0));
  BlendAndShow();
}

void TZelTextTool::SetStyle(int32_t value) {
  // Bits other than the four styles are dropped.
  value &= kBold | kItalic | kUnderline | kStrikeout;
  if (value == Style) return;
  Style = value;
  Frame->BoldTBXButton->setChecked((value & kBold) != 0);
  Frame->ItalicTBXButton->setChecked((value & kItalic) != 0);
  Frame->UnderlineTBXButton->setChecked((value & kUnderline) != 0);
  Frame->StrikeoutTBXButton->setChecked((value & kStrikeout) != 0);
  quill::RecordMouseMove(Playback, Name + QStringLiteral("FontBI"));
  quill::RecordLine(Playback, Name + QStringLiteral("FontBI ") + QString::number(value));
  RenderText();
}

void TZelTextTool::SelectDefaultFont() {
  // The first of these families found by exact name in the installed list is selected.
  for (const char* name : {"Times New Roman", "Veranda", "Arial", "Courier New", "DejaVu Sans"}) {
    const int index = Frame->FontNameComboBox->findText(QString::fromLatin1(name), Qt::MatchExactly);
    if (index >= 0) {
      Frame->FontNameComboBox->setCurrentIndex(index);
      return;
    }
  }
  // None found: no selection, which RenderText reads as the DejaVu Sans fallback.
  Frame->FontNameComboBox->setCurrentIndex(-1);
}

void TZelTextTool::RenderText() {
  // Without a control there is no box to draw into.
  if (Control() == nullptr) return;
  const QString family = Frame->FontNameComboBox->currentIndex() >= 0
                             ? Frame->FontNameComboBox->currentFont().family()
                             : QStringLiteral("DejaVu Sans");
  // Splitting on '\n' gives one mask line per memo line, and an empty memo gives one empty line.
  // FontSize is in points, turned into pixels at 96 per 72: 12 points gives 16 pixels.
  TextBitmap = quill::RenderTextMask(Frame->TextMemo->toPlainText().split(QLatin1Char('\n')),
                                     TextFont(family, MulDiv(FontSize, 96, 72), Style));
  // A new mask needs a new stretch before the blend can use it.
  StretchToBox();
  BlendAndShow();
}

void TZelTextTool::StretchToBox() {
  const TZelTextToolControl* control = Control();
  if (control == nullptr) return;
  const quill::TRect& box = control->TextBox;
  // A null mask drops the stretch. An empty box keeps the old one, which TextBlend then refuses
  // because the box is empty or the sizes differ.
  if (TextBitmap.isNull()) {
    Stretch.reset();
  } else if (!box.IsEmpty()) {
    Stretch = std::make_shared<const quill::TTextStretch>(TextBitmap, static_cast<int32_t>(box.Width()),
                                                          static_cast<int32_t>(box.Height()));
  }
}

void TZelTextTool::RestoreUnderText() {
  if (Live == nullptr || Document == nullptr) return;
  // LastBox is clipped to both the live image and the committed copy, so the copy never reads or
  // writes outside either.
  const quill::TRect area = quill::IntersectRect(quill::IntersectRect(LastBox, Live->GetBounds()),
                                   Document->CommittedCopy.GetBounds());
  if (!area.IsEmpty()) Live->CopyRect(area.Left, area.Top, Document->CommittedCopy, area);
}

void TZelTextTool::BlendText() {
  // TTextBlend writes 3-byte pixels, so other formats are left alone.
  if (Live == nullptr || Live->BytesPerPixel() != 3) return;
  // The old text is removed first so the new blend starts from the committed pixels, not from text
  // already blended.
  if (TextShown) RestoreUnderText();
  TextShown = false;
  // The pending flag is cleared even when no blend can be made, so FinishPreview does not try
  // again.
  TextPending = false;
  const std::optional<quill::TTextBlend> blend = TextBlend();
  if (!blend) return;
  const quill::TRect box = Control()->TextBox;
  // Whole rows of the box within the image, through the very blend the view paints.
  const quill::TRect area = quill::IntersectRect(box, Live->GetBounds());
  // Every image column of the clipped box, so the blend's search keeps them all and the row
  // pointer at area.Left lines up with columns[0].
  std::vector<int32_t> columns(static_cast<size_t>(std::max<int64_t>(0, area.Width())));
  for (size_t i = 0; i < columns.size(); ++i) columns[i] = area.Left + static_cast<int32_t>(i);
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    (*blend)(y, columns.data(), static_cast<int32_t>(columns.size()), Live->GetScanLine(area.Left, y));
  }
  TextShown = true;
  // Remembered so the next restore knows which pixels to put back.
  LastBox = box;
}

void TZelTextTool::BlendAndShow() {
  const TZelTextToolControl* control = Control();
  // Nothing is shown without an open box and a document.
  if (control == nullptr || control->State == bsNone || Document == nullptr) return;
  // The view blends the text while it paints the box (PreviewFilter).
  TextPending = true;
  Document->InvalidateImageRect(control->TextBox);
}

void TZelTextTool::CommitText() {
  TZelTextToolControl* control = Control();
  if (control == nullptr || Document == nullptr || control->State == bsNone) return;
  // The text goes into the live image here; the view showed it only.
  BlendText();
  // The box, clipped to the image, is marked changed before EndOperation closes the operation.
  AddDirtyRect(quill::IntersectRect(control->TextBox, Live->GetBounds()), false);
  EndOperation();
  control->ResetTextBox();
}

void TZelTextTool::TypeDemoText() {
  SelectDefaultFont();
  Frame->TextMemo->clear();
  DemoWait(kDemoStepMs);
  const QString word = QStringLiteral("Yalta");
  // The word grows by one letter each step; every setPlainText raises textChanged and so renders
  // the mask again. No wait follows the last letter.
  for (int length = 1; length <= word.size(); ++length) {
    Frame->TextMemo->setPlainText(word.left(length));
    if (length < word.size()) DemoWait(kDemoStepMs);
  }
}

// The tool's first control, cast to the text tool's control type.
TZelTextToolControl* TZelTextTool::Control() const {
  return static_cast<TZelTextToolControl*>(GetControl(0));
}

std::optional<quill::TTextBlend> TZelTextTool::TextBlend() const {
  const TZelTextToolControl* control = Control();
  // No blend without an open box and a stretch.
  if (control == nullptr || control->State == bsNone || Stretch == nullptr) return std::nullopt;
  const quill::TRect& box = control->TextBox;
  // A stretch made for another box size is refused, e.g. when the box changed size and
  // StretchToBox has not run since.
  if (box.IsEmpty() || Stretch->Width() != box.Width() || Stretch->Height() != box.Height()) return std::nullopt;
  quill::TTextColouring colouring;
  colouring.Mode = ColorMode;
  colouring.MaxInverse = MaxInverse;
  // The colour is unpacked with red in the low byte, as in kColors.
  colouring.Red = static_cast<uint8_t>(Color & 0xFF);
  colouring.Green = static_cast<uint8_t>((Color >> 8) & 0xFF);
  colouring.Blue = static_cast<uint8_t>((Color >> 16) & 0xFF);
  return quill::TTextBlend(Stretch, box, MirrorX, MirrorY, colouring);
}
