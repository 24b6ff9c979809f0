/*
 * Implements the demonstration module and its demo list dialog. The module wires the player's
 * events to its own handlers, which prepare the editor before a demo, ask the stop question,
 * restore the window title afterwards and reopen either the demo list or the plug-in exchange
 * file. Script commands and screen targets are looked up in the module's own registry first and
 * are otherwise passed on. The dialog loads every script of DemoFolder with a thumbnail, and it
 * hands the chosen script back to ShowDemoDialog, which copies it into the player before the
 * dialog is freed.
 */
#include "ZelDemonstrationModule.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "ImageCodecs.h"
#include "MainForm.h"
#include "ScreenFit.h"
#include "ZelDemoActions.h"
#include "ZelFlowToolbar.h"
#include "ZelLocalizer.h"
#include "ZelSDFReader.h"
#include "ZelSDFWriter.h"
#include "ZelUtils.h"

// Set by the constructor and cleared by the destructor only while it still points at that module.
TZelDemonstrationModule* DemonstrationModule = nullptr;

// Tags the settings node that LoadState reads and SaveState writes.
const QUuid TZelDemonstrationModule::kSettingsGuid("{2032DB53-FE8E-4FB8-8457-43C5430C9D6B}");

namespace {

constexpr int kThumbnailSize = 64;
constexpr QRgb kThumbnailBorder = 0xCBCBCB;

// The demo list's picture for a script without one of its own: a frame of film.
QImage BuiltInThumbnail() {
  // A white RGB32 square holding a dark rounded frame of 48 x 36 at (8, 14) with a white play
  // triangle in it.
  QImage image(kThumbnailSize, kThumbnailSize, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0x44, 0x55, 0x66));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(8, 14, 48, 36), 4, 4);
  painter.setBrush(Qt::white);
  const QPointF play[] = {{27, 22}, {27, 42}, {43, 32}};
  painter.drawPolygon(play, 3);
  painter.setPen(QColor::fromRgb(kThumbnailBorder));
  painter.setBrush(Qt::NoBrush);
  // Antialiasing is off for the border so that the non-antialiased one-pixel pen, drawing one
  // pixel wider and taller than asked, covers exactly pixels 0 to 63 on every edge.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.drawRect(0, 0, kThumbnailSize - 1, kThumbnailSize - 1);
  return image;
}

// The [Info] Image of Script, fitted and centred in 64 x 64 with a grey border; a null
// image when it cannot be loaded.
QImage ScriptThumbnail(const TZelDemoScript& script, const QString& folder) {
  const std::string name = script.GetInfoValue("Image");
  // An empty Image value gives a null image, and Fill then falls back to the built-in picture.
  if (name.empty()) return {};
  // DemoFolder ends with "/", so the decoded name joins it directly.
  const QString path = folder + script.DecodeFileName(name);
  QImage fitted;
  // The path goes through QFile::encodeName to reach std::filesystem in the local 8-bit file name
  // encoding; a failed or null thumbnail yields a null image.
  if (!quill::MakeThumbnail(std::filesystem::path(QFile::encodeName(path).toStdString()), kThumbnailSize,
                            kThumbnailSize, fitted) ||
      fitted.isNull()) {
    return {};
  }
  QImage image(kThumbnailSize, kThumbnailSize, QImage::Format_RGB32);
  image.fill(Qt::white);
  // Places the fitted picture in the middle of the square; a 64 x 40 picture, for example, starts
  // 12 pixels down.
  const quill::TRect box = CenterRect({0, 0, fitted.width(), fitted.height()},
                               {0, 0, kThumbnailSize, kThumbnailSize});
  QPainter painter(&image);
  painter.drawImage(QPoint(box.Left, box.Top), fitted);
  painter.setPen(QColor::fromRgb(kThumbnailBorder));
  // The border is drawn after the picture, so it overwrites the picture's outermost pixels.
  painter.drawRect(0, 0, kThumbnailSize - 1, kThumbnailSize - 1);
  return image;
}

QString StringOf(int32_t id) { return GetLocalizedString(id); }

// String 37 names the menu item, with its mnemonic; captions show it without.
QString DemosCaption() { return StringOf(37).remove(QRegularExpression(QStringLiteral("&(?!&)"))); }

// Returns the message box's button result; every question carries the demos caption.
int Ask(int32_t textId, uint32_t flags) {
  return ZelApplication->MessageBoxWithCaption(StringOf(textId), DemosCaption(), flags);
}

}  // namespace

namespace quill {

// Integer halving truncates: a control 75 pixels wide gives x = left + 37. mapToGlobal works
// whether the control is shown or not.
bool ControlCentre(const QWidget* control, quill::TPoint& point) {
  if (control == nullptr) return false;
  const QPoint centre = control->mapToGlobal(QPoint(control->width() / 2, control->height() / 2));
  point = {centre.x(), centre.y()};
  return true;
}

bool MenuItemCentre(QAction* item, quill::TPoint& point) {
  if (item == nullptr) return false;
  auto centreIn = [&](QWidget* menu, const QRect& rect) {
    // An action that has no laid-out entry gives an invalid rectangle and so no point.
    if (!rect.isValid()) return false;
    const QPoint centre = menu->mapToGlobal(rect.center());
    point = {centre.x(), centre.y()};
    return true;
  };
  // The open popup is tried first because an item may belong to several menus, and the visible
  // entry is the one to point at.
  if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    if (popup->actions().contains(item)) return centreIn(popup, popup->actionGeometry(item));
  }
  // Otherwise the first visible menu or menu bar among the item's owners decides; hidden owners
  // are skipped.
  for (QObject* owner : item->associatedObjects()) {
    if (auto* menu = qobject_cast<QMenu*>(owner); menu != nullptr && menu->isVisible()) {
      return centreIn(menu, menu->actionGeometry(item));
    }
    if (auto* bar = qobject_cast<QMenuBar*>(owner); bar != nullptr && bar->isVisible()) {
      return centreIn(bar, bar->actionGeometry(item));
    }
  }
  return false;
}

bool ToolbarItemCentre(QAction* item, quill::TPoint& point) {
  // A hidden item's button may stand until the toolbar's next layout.
  if (item == nullptr || !item->isVisible()) return false;
  for (QObject* owner : item->associatedObjects()) {
    QWidget* button = nullptr;
    if (auto* toolbar = qobject_cast<QToolBar*>(owner)) button = toolbar->widgetForAction(item);
    // An owner may be a QToolBar or a TZelFlowToolbar; the button counts only while it is shown.
    if (auto* flow = qobject_cast<TZelFlowToolbar*>(owner)) button = flow->GetItemWidget(item);
    if (button != nullptr && button->isVisible() && ControlCentre(button, point)) return true;
  }
  return false;
}

}  // namespace quill

// ---- TZelDemonstrationModule ----

TZelDemonstrationModule::TZelDemonstrationModule(TZelComponent* owner)
    : TZelModuleWithControls(owner), Playback(std::make_unique<TZelDemoPlayback>()) {
  DemonstrationModule = this;
  // Each event forwards to a member of this module, so the lambdas hold this; the destructor
  // resets Playback while the module is still whole.
  Playback->OnUserCommand = [this](TZelDemoPlayback* sender, const std::string& name, bool& handled,
                                   TZelDemoScriptUserAction* action, const TZelDemoScriptParams& params) {
    ExecuteCommand(sender, name, handled, action, params);
  };
  Playback->OnTargetPoint = [this](TZelDemoPlayback* sender, const TZelDemoScriptParams& params,
                                   bool& found, quill::TPoint& point) { GetTargetPoint(sender, params, found, point); };
  Playback->OnBeforePlay = [this](TZelDemoPlayback* sender, bool& cancel) { PlaybackBeforePlay(sender, cancel); };
  Playback->OnStopQuery = [this](TZelDemoPlayback* sender, bool& stop) { PlaybackStopQuery(sender, stop); };
  Playback->OnFinished = [this](TZelDemoPlayback* sender) { PlaybackEnded(sender); };
  Playback->OnError = [this](TZelDemoPlayback* sender, const QString& message, bool& stop,
                             const std::string& line) { PlaybackError(sender, message, stop, line); };
  // Without a main form there is no menu item, and Localize and UpdateControls then skip it.
  if (MainForm != nullptr) {
    DemoMenuItem = MainForm->AddMenuItem(StringOf(37), 0, MainForm->HelpMenuItem->menuAction(), nullptr,
                                         -1, [this] { ShowDemoDialog(); });
  }
}

TZelDemonstrationModule::~TZelDemonstrationModule() {
  // The QPointer reads null once the action is gone, and deleting null does nothing.
  delete DemoMenuItem.data();
  Playback.reset();
  // Cleared only while it still names this module.
  if (DemonstrationModule == this) DemonstrationModule = nullptr;
}

void TZelDemonstrationModule::AddCommand(TCommand command) {
  // Names are upper-cased here and at lookup, which makes matching case-blind; duplicates are
  // kept, and the first live one wins.
  command.Name = command.Name.toUpper();
  commands_.push_back(std::move(command));
}

bool TZelDemonstrationModule::Live(const TCommand& command) {
  // Dead when the component's life token has expired or, for a component command, when its widget
  // has been destroyed.
  return !command.Alive.expired() && (!command.GuardsWidget || !command.Widget.isNull());
}

void TZelDemonstrationModule::RegisterControl(const QString& name, QWidget* control) {
  if (control == nullptr) return;
  // Names are upper-cased like command names; GetTargetPoint compares them with the upper-cased
  // first argument.
  targets_.push_back({name.toUpper(), control, nullptr});
}

void TZelDemonstrationModule::RegisterControl(const QString& name, QAction* item) {
  if (item == nullptr) return;
  targets_.push_back({name.toUpper(), nullptr, item});
}

void TZelDemonstrationModule::RecordLine(const std::string& line) {
  if (Playback->IsRecording()) Playback->RecordLine(line);
}

void TZelDemonstrationModule::RecordMouseMove(const QString& target) {
  // A target "Zoom" records the line "MouseCurvedMove Zoom".
  RecordLine(("MouseCurvedMove " + target).toStdString());
}

void TZelDemonstrationModule::RecordClick(const QString& target, const QString& value) {
  // Checked up front so that nothing is recorded when not recording; ("Zoom", "200") records
  // "MouseCurvedMove Zoom" and then "Zoom 200".
  if (!Playback->IsRecording()) return;
  RecordMouseMove(target);
  RecordLine((value.isEmpty() ? target : target + " " + value).toStdString());
}

void TZelDemonstrationModule::PlayDemo(const QString& name) {
  // DemoFolder ends with "/", so "intro" names DemoFolder + "intro.dsc"; a missing or unreadable
  // file is skipped silently.
  const QString path = DemoFolder + name + ".dsc";
  if (!QFileInfo(path).isFile()) return;
  TZelDemoScript script;
  if (!script.LoadFromFile(path)) return;
  PlayScript(script);
}

bool TZelDemonstrationModule::PlayScript(const TZelDemoScript& script) {
  // Play(0) runs the before-play flow, which may cancel, so the result is whatever IsPlaying
  // reports once Play returns.
  Playback->AssignScript(script);
  Playback->Play(0);
  return Playback->IsPlaying();
}

QStringList TZelDemonstrationModule::ListDemoFiles(const QString& folder) {
  QDir dir(folder);
  QStringList files;
  // Files excludes folders; Hidden and System let such script files appear too.
  for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.dsc")},
                                                 QDir::Files | QDir::Hidden | QDir::System)) {
    files.append(info.filePath());
  }
  std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return files;
}

void TZelDemonstrationModule::ShowDemoDialog() {
  auto* form = ZelCreate<TZelDemonstrationForm>(nullptr, *this);
  // The form is freed on return; SelectedScript points into it, so PlayScript copies the script
  // while the form still lives.
  std::unique_ptr<TZelDemonstrationForm> owned(form);
  const bool start = form->ShowModal() == quill::IDOK && form->SelectedScript != nullptr;
  // -1 when nothing is selected; the constructor of the next list clamps it into range.
  LastDemoIndex = form->GetSelectedIndex();
  bool playing = false;
  if (start) {
    if (EditorLink != nullptr) EditorLink->ShowToolsPanel();
    // The next list opens on the following demo: with 3 demos, playing index 2 stores 3, which is
    // clamped back to 2.
    ++LastDemoIndex;
    playing = PlayScript(*form->SelectedScript);
    // Set only when the player really plays, so a cancelled start never reopens the list.
    StartedFromDialog = playing;
  }
  // A closed list or a cancelled start gives the exchange file back.
  if (!playing) ReopenExchangeFile();
}

void TZelDemonstrationModule::ShowDemoDialogDeferred() {
  // ShowDemoDialog runs later from the event loop instead of inside the caller, such as a player
  // event or Initialize.
  ZelApplication->PostDeferredCall(quill::TZelMethod(this, &TZelDemonstrationModule::ShowDemoDialog));
}

void TZelDemonstrationModule::ExecuteCommand(TZelDemoPlayback* sender, const std::string& name,
                                             bool& handled, TZelDemoScriptUserAction* /*action*/,
                                             const TZelDemoScriptParams& params) {
  const QString upper = QString::fromStdString(name).toUpper();
  for (const TCommand& command : commands_) {
    // Skips other names and dead entries; the first live match is called and handled.
    if (command.Name != upper || !Live(command)) continue;
    command.Call(params);
    handled = true;
    return;
  }
  // Not registered here: offered, upper-cased, to the scriptable components.
  quill::OfferCommand(sender, upper, handled, &params);
}

void TZelDemonstrationModule::GetTargetPoint(TZelDemoPlayback* sender, const TZelDemoScriptParams& params,
                                             bool& found, quill::TPoint& point) {
  // The first argument as text in upper case; a number 12 reads as "12".
  const QString name = QString::fromStdString(quill::VariantToText(quill::ParamAt(params, 0))).toUpper();
  for (const TTarget& target : targets_) {
    if (target.Name != name) continue;
    if (target.Control != nullptr) {
      found = quill::ControlCentre(target.Control, point);
    } else if (target.Item != nullptr) {
      // The toolbar button is tried before the menu entry.
      found = quill::ToolbarItemCentre(target.Item, point) || quill::MenuItemCentre(target.Item, point);
    }
    // A same-named entry that gives no point lets later entries try.
    if (found) return;
  }
  quill::OfferTargetPoint(sender, &params, found, point);
}

void TZelDemonstrationModule::PlaybackBeforePlay(TZelDemoPlayback* sender, bool& cancel) {
  if (EditorLink != nullptr) {
    // A document opened by a script is closed first without a question, so question 173 only
    // concerns the user's own document.
    if (EditorLink->HasDocument() && EditorLink->DocumentOpenedByScript()) EditorLink->CloseDocumentNow();
    if (EditorLink->HasDocument()) cancel = Ask(173, MB_YESNO | MB_ICONQUESTION) != quill::IDYES;
    if (EditorLink->HasDocument() && !cancel) {
      if (EditorLink->PluginMode()) {
        PluginFileName = EditorLink->SaveAndCloseExchangeDocument();
        // An empty name means the save failed and the document stays open, so the demo is
        // cancelled.
        cancel = PluginFileName.isEmpty();
      } else if (!EditorLink->CloseDocument()) {
        cancel = true;
      }
    }
  }
  if (cancel) return;
  // The title is saved only when the demo goes ahead; an app title "App" and a script titled
  // "Intro" give "App - Intro".
  SavedTitle = ZelApplication->GetTitle();
  ZelApplication->SetTitle(SavedTitle + " - " + sender->GetScript().GetTitle());
}

void TZelDemonstrationModule::PlaybackStopQuery(TZelDemoPlayback* /*sender*/, bool& stop) {
  stop = Ask(172, MB_YESNO | MB_ICONQUESTION) == quill::IDYES;
  // No keeps the demo running and changes nothing.
  if (!stop) return;
  AbortToolWork();
  DemoOver(StartedFromDialog);
}

void TZelDemonstrationModule::StopDemo() {
  // Does nothing unless the player reports playing; it skips DemoOver, so neither the list nor the
  // exchange file comes back.
  if (!Playback->IsPlaying()) return;
  AbortToolWork();
  Playback->Stop();
  ZelApplication->SetTitle(SavedTitle);
  StartedFromDialog = false;
}

void TZelDemonstrationModule::PlaybackEnded(TZelDemoPlayback* /*sender*/) {
  // The title is restored before box 725 shows.
  ZelApplication->SetTitle(SavedTitle);
  Ask(725, MB_OK | MB_ICONINFORMATION);
  DemoOver(StartedFromDialog);
}

void TZelDemonstrationModule::PlaybackError(TZelDemoPlayback* /*sender*/, const QString& message,
                                            bool& stop, const std::string& line) {
  // ShownScriptText keeps a line with NUL or invalid bytes readable in the box.
  ZelApplication->MessageBoxWithCaption(message + "\n" + quill::ShownScriptText(line), DemosCaption(),
                                        MB_OK | MB_ICONERROR);
  // The list never reopens after an error, so the exchange file is given back instead.
  if (stop) DemoOver(false);
}

void TZelDemonstrationModule::AbortToolWork() {
  if (EditorLink == nullptr) return;
  // AbortStroke is called only while the player holds the mouse button.
  if (Playback->GetButtonHeld()) EditorLink->AbortStroke();
  EditorLink->CancelPendingWork();
}

void TZelDemonstrationModule::DemoOver(bool reopenList) {
  ZelApplication->SetTitle(SavedTitle);
  // The caller passes StartedFromDialog by value, so clearing it here does not change reopenList.
  StartedFromDialog = false;
  if (reopenList) {
    ShowDemoDialogDeferred();
  } else {
    ReopenExchangeFile();
  }
}

void TZelDemonstrationModule::ReopenExchangeFile() {
  // Only in plug-in mode with a remembered file.
  if (PluginFileName.isEmpty() || EditorLink == nullptr || !EditorLink->PluginMode()) return;
  const QString fileName = PluginFileName;
  // Forgotten before OpenFile, so the file is opened again exactly once.
  PluginFileName.clear();
  EditorLink->OpenFile(fileName);
}

void TZelDemonstrationModule::Localize() {
  if (DemoMenuItem != nullptr) DemoMenuItem->setText(StringOf(37));
}

void TZelDemonstrationModule::LoadState(TZelSDFReader& reader) {
  TZelModuleWithControls::LoadState(reader);
  // A missing node keeps the current ShowAtStartup, as does a failed read below.
  if (!reader.EnterGuidNode(1, kSettingsGuid)) return;
  bool value = false;
  if (reader.ReadBoolean(1, value)) ShowAtStartup = value;
  reader.LeaveNode();
}

void TZelDemonstrationModule::SaveState(TZelSDFWriter& writer) {
  TZelModuleWithControls::SaveState(writer);
  writer.BeginGuidNode(1, kSettingsGuid);
  // Stored as one byte, 1 or 0, and read back as a Boolean.
  writer.WriteByte(1, ShowAtStartup ? 1 : 0);
  writer.EndNode();
}

void TZelDemonstrationModule::Initialize() {
  // Posted rather than called, so the list opens from the event loop once start-up has gone on.
  if (ShowAtStartup) ShowDemoDialogDeferred();
  TZelModuleWithControls::Initialize();
}

void TZelDemonstrationModule::UpdateControls() {
  if (DemoMenuItem != nullptr) DemoMenuItem->setEnabled(!Playback->IsPlaying());
}

QStringList TZelDemonstrationModule::GetCommandNames() const {
  QStringList names;
  for (const TCommand& command : commands_) names.append(command.Name);
  return names;
}

QStringList TZelDemonstrationModule::GetTargetNames() const {
  QStringList names;
  for (const TTarget& target : targets_) names.append(target.Name);
  return names;
}

// ---- TZelDemonstrationForm ----

TZelDemonstrationForm::TZelDemonstrationForm(TZelComponent* owner, TZelDemonstrationModule& module)
    : TZelForm(owner), module_(module) {
  setWindowModality(Qt::ApplicationModal);
  setWindowFlag(Qt::Dialog);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* layout = new QVBoxLayout(client);
  SelectLabel = new QLabel(client);
  DemoListView = new QListWidget(client);
  DemoListView->setViewMode(QListView::IconMode);
  DemoListView->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
  // Each cell of 150 x 112 leaves room for the 64-pixel icon and a wrapped title.
  DemoListView->setGridSize(QSize(150, 112));
  DemoListView->setResizeMode(QListView::Adjust);
  DemoListView->setMovement(QListView::Static);
  DemoListView->setWordWrap(true);
  DemoListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DemoListView->setSelectionMode(QAbstractItemView::SingleSelection);
  EscTntLabel = new QLabel(client);
  EscTntLabel->setWordWrap(true);
  ShowAtStartupCheckBox = new QCheckBox(client);
  StartButton = new QPushButton(client);
  CloseButton = new QPushButton(client);
  SetDialogButtons(StartButton, CloseButton);
  // Stays disabled until SelectionChanged sees a selection.
  StartButton->setEnabled(false);
  layout->addWidget(SelectLabel);
  layout->addWidget(DemoListView, 1);
  layout->addWidget(EscTntLabel);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ShowAtStartupCheckBox);
  buttons->addStretch(1);
  buttons->addWidget(StartButton);
  buttons->addWidget(CloseButton);
  layout->addLayout(buttons);
  resize(554, 438);

  connect(DemoListView, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  connect(DemoListView, &QListWidget::itemDoubleClicked, this, [this] {
    if (StartButton->isEnabled()) StartButton->click();
  });
  connect(ShowAtStartupCheckBox, &QCheckBox::clicked, this,
          [this](bool checked) { module_.ShowAtStartup = checked; });
  connect(StartButton, &QPushButton::clicked, this, [this] { SetModalResult(quill::IDOK); });
  connect(CloseButton, &QPushButton::clicked, this, [this] { SetModalResult(quill::IDCANCEL); });

  // Fill runs first so that the clamped LastDemoIndex can be selected; selecting it fires
  // SelectionChanged, which enables Start.
  Fill();
  if (DemoListView->count() > 0) {
    module_.LastDemoIndex = std::clamp(module_.LastDemoIndex, 0, DemoListView->count() - 1);
    DemoListView->setCurrentRow(module_.LastDemoIndex);
  }
  ShowAtStartupCheckBox->setChecked(module_.ShowAtStartup);
  CentreOnMainWindow();
  // Lets eventFilter recentre the list when the main window moves or resizes.
  if (MainForm != nullptr) MainForm->installEventFilter(this);
}

bool TZelDemonstrationForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MainForm && MainForm != nullptr && isVisible() &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    CentreOnMainWindow();
  }
  // Every event is passed on, and none is swallowed.
  return TZelForm::eventFilter(watched, event);
}

void TZelDemonstrationForm::CentreOnMainWindow() {
  if (MainForm == nullptr) return;
  // The client areas, not the frames: a window manager frames a window some time after
  // it shows, and may leave its position as it was, so a frame known too late would
  // leave the list off centre. A client area stands where it is put.
  QRect client = geometry();
  client.moveCenter(MainForm->geometry().center());
  setGeometry(client);
  // The centred client area is then kept within the screen.
  quill::FitToScreen(*this);
}

void TZelDemonstrationForm::Fill() {
  // Built once and shared by every entry without a picture of its own.
  const QIcon builtIn(QPixmap::fromImage(BuiltInThumbnail()));
  for (const QString& path : TZelDemonstrationModule::ListDemoFiles(module_.DemoFolder)) {
    auto script = std::make_unique<TZelDemoScript>();
    // The result is ignored: an unreadable file still gets an entry, titled from its file name.
    script->LoadFromFile(path);
    const QImage thumbnail = ScriptThumbnail(*script, module_.DemoFolder);
    auto* item = new QListWidgetItem(thumbnail.isNull() ? builtIn : QIcon(QPixmap::fromImage(thumbnail)),
                                     script->GetTitle(), DemoListView);
    // Rows follow fill order, so a row number indexes scripts_, as SelectionChanged relies on.
    item->setData(Qt::UserRole, static_cast<qulonglong>(scripts_.size()));
    scripts_.push_back(std::move(script));
  }
}

int TZelDemonstrationForm::GetSelectedIndex() const {
  const QList<QListWidgetItem*> selected = DemoListView->selectedItems();
  // The row of the first selected item, with single selection the only one.
  return selected.isEmpty() ? -1 : DemoListView->row(selected.first());
}

void TZelDemonstrationForm::SelectionChanged() {
  const int index = GetSelectedIndex();
  StartButton->setEnabled(index >= 0);
  // The pointer stays valid while the form and its scripts_ live.
  SelectedScript = index >= 0 ? scripts_[static_cast<size_t>(index)].get() : nullptr;
}

void TZelDemonstrationForm::Localize() {
  setWindowTitle(DemosCaption());
  SelectLabel->setText(StringOf(910));
  ShowAtStartupCheckBox->setText(StringOf(802));
  StartButton->setText(StringOf(75));
  CloseButton->setText(StringOf(13));
  EscTntLabel->setText(StringOf(2925));
}
