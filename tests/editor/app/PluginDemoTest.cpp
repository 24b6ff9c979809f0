// Demos in plug-in mode, in the whole program started on a real exchange file: OK and
// closing the window during and after a demo hand the host the user's own edits and
// write no file but the exchange file; edits the host never received are not thrown
// away without a question. And the window a plug-in run opens. The program plays on a
// clock the test moves.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditorTesting.h"
#include "ExchangeFile.h"
#include "MainForm.h"
#include "Module.h"
#include "ProcessTesting.h"
#include "ZelDemonstrationModule.h"
#include "ZelGraphicsDocument.h"
#include "ZelGraphicsEditor.h"
#include "ZelLocalizer.h"
#include "ZelSDFReader.h"

namespace {

using namespace quilltest;

QByteArray Bytes(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PluginDemoTest : public testing::Test {
 protected:
  void SetUp() override {
    RemoveSettings();
    // The demos' folder, with a copy of the bundled photo, and a photo of the user's.
    const QString demos = folder_.filePath("Images");
    ASSERT_TRUE(QDir().mkpath(demos));
    demoPhoto_ = demos + "/astronaut-wire.png";
    ASSERT_TRUE(QFile::copy(kBundledPhoto, demoPhoto_));
    userPhoto_ = folder_.filePath("mine.png");
    ASSERT_TRUE(MakePicture(50, 40, 7).save(userPhoto_));
    userBytes_ = Bytes(userPhoto_);
    exchange_ = folder_.filePath("PSPa1b2c3.tmp");
    CreateProgram();
  }
  void TearDown() override {
    DestroyProgram();
    RemoveSettings();
  }
  static void RemoveSettings() {
    QDir(QFileInfo(TZelApplication::GetSettingsFileName()).absolutePath()).removeRecursively();
  }

  // The program put together as its main function does, with the plug-in's exchange
  // file, freshly written with the host's image, on its command line.
  void CreateProgram() {
    SetLanguage(1033);
    formsUnit_ = std::make_unique<quill::TZelFormsUnit>();
    ZelApplication->CreateForm(Module);
    tool_ = ZelApplication->NewComponent<InvertTool>();
    asked_.clear();
    ZelApplication->SetMessageBoxAnswerer([this](const QString& text, const QString&, uint32_t flags) {
      asked_.append(text);
      if (text == kSaveQuestion) {
        stateWhenAsked_ = DemonstrationModule->GetPlayback().GetState();
        return closeAnswer_;
      }
      return (flags & 0xF) == MB_YESNO ? quill::IDYES : quill::IDOK;
    });
    DemonstrationModule->ShowAtStartup = false;
    DemonstrationModule->DemoFolder = QFileInfo(demoPhoto_).path() + "/";
    GraphicsEditor->ImagesFolder = DemonstrationModule->DemoFolder;
    DemonstrationModule->GetPlayback().SetClock([this] { return now_; });
    const QImage host = MakePicture(60, 40, 3);
    ASSERT_TRUE(quill::WriteExchangeFile(QFile::encodeName(exchange_).toStdString(), host.constBits(),
                                         host.bytesPerLine(), host.width(), host.height()));
    hostBytes_ = Bytes(exchange_);
    GraphicsEditor->Arguments = {"Quillmere", exchange_};
  }
  void DestroyProgram() {
    formsUnit_.reset();
    quill::ExitCode = 0;
  }
  void RestartProgram() {
    DestroyProgram();
    CreateProgram();
  }

  // Starts the program, as far as the event loop: the host's image open in plug-in
  // mode.
  void StartProgram() {
    ZelApplication->LoadSettings();
    MainForm->show();
    ASSERT_TRUE(GraphicsEditor->PluginMode);
    ASSERT_EQ(quill::ExitCode, -1);
  }
  void EditImage() { tool_->Invert(GraphicsEditor->GetCurrentView(), {5, 5, 20, 15}); }

  // Plays a demo of Lines as the demo list's Start does (Yes to closing the image) for
  // Steps steps of the player.
  void StartDemo(const std::vector<std::string>& lines, int steps = 10) {
    TZelDemoScript script;
    script.Reset();
    script.GetScriptLines() = lines;
    ASSERT_TRUE(DemonstrationModule->PlayScript(script));
    DemonstrationModule->GetPlayback().GetThread().Stop();
    Step(steps);
  }
  void Step(int steps) {
    for (int i = 0; i < steps && Playing(); ++i) {
      now_ += 20;
      DemonstrationModule->GetPlayback().Step();
      QCoreApplication::processEvents();
    }
  }
  static bool Playing() { return DemonstrationModule->GetPlayback().IsPlaying(); }
  // The demo's own photo and the user's hold the bytes they held at the start.
  void ExpectPhotosUntouched() {
    EXPECT_TRUE(Bytes(demoPhoto_) == Bytes(kBundledPhoto)) << "the demo's photo was written";
    EXPECT_TRUE(Bytes(userPhoto_) == userBytes_) << "the user's photo was written";
  }

  const QString kSaveQuestion = QStringLiteral("Save changes to the image?");
  const QString kBundledPhoto = QCoreApplication::applicationDirPath() + "/Images/astronaut-wire.png";
  QTemporaryDir folder_;
  QString demoPhoto_;
  QString userPhoto_;
  QByteArray userBytes_;
  QString exchange_;
  QByteArray hostBytes_;
  InvertTool* tool_ = nullptr;
  QStringList asked_;
  int closeAnswer_ = quill::IDYES;
  // The player's state while the save question showed.
  TZelDemoPlayback::TState stateWhenAsked_ = TZelDemoPlayback::Idle;
  int64_t now_ = 0;
  quill::TZelLocalizerUnit localizerUnit_;
  std::unique_ptr<quill::TZelFormsUnit> formsUnit_;
};

// OK while a demo shows its own photo (the bundled one, or a photo of the user's that
// a script opened and paused on) stops the demo and hands the host the image as the
// user left it, which the exchange file holds since the demo began; no other file is
// written.
TEST_F(PluginDemoTest, OkDuringADemoHandsBackTheUsersImageAndWritesNoOtherFile) {
  for (const QString& photo : {QStringLiteral("astronaut-wire.png"), userPhoto_}) {
    SCOPED_TRACE(photo.toStdString());
    RestartProgram();
    StartProgram();
    EditImage();
    StartDemo({"IMAGEOPEN \"" + photo.toStdString() + "\"", "Pause 60"});
    ASSERT_TRUE(Playing());
    ASSERT_NE(GraphicsEditor->GetCurrentDocument(), nullptr);
    const QByteArray edited = Bytes(exchange_);
    ASSERT_NE(edited, hostBytes_);
    GraphicsEditor->OkButtonClick();
    EXPECT_FALSE(Playing());
    EXPECT_FALSE(MainForm->isVisible());
    EXPECT_EQ(quill::ExitCode, 0);
    EXPECT_TRUE(Bytes(exchange_) == edited);
    ExpectPhotosUntouched();
    EXPECT_FALSE(asked_.contains(kSaveQuestion));
  }
}

// Cancel during a demo: no question, no result, and the host's image stays its own.
TEST_F(PluginDemoTest, CancelDuringADemoAsksNothingAndHandsBackNothing) {
  StartProgram();
  EditImage();
  StartDemo({"IMAGEOPEN astronaut-wire.png", "Pause 60"});
  GraphicsEditor->CancelButtonClick();
  EXPECT_FALSE(Playing());
  EXPECT_FALSE(MainForm->isVisible());
  EXPECT_EQ(quill::ExitCode, -1);
  EXPECT_FALSE(asked_.contains(kSaveQuestion));
  ExpectPhotosUntouched();
}

// Once the host has ended, OK during a demo says so and hands back nothing.
TEST_F(PluginDemoTest, OkDuringADemoOnceTheHostHasEndedHandsBackNothing) {
  StartProgram();
  EditImage();
  StartDemo({"IMAGEOPEN astronaut-wire.png", "Pause 60"});
  GraphicsEditor->PluginHost = quill::TPluginHost(quill::test::EndedProcessDescriptor());
  GraphicsEditor->OkButtonClick();
  EXPECT_FALSE(MainForm->isVisible());
  EXPECT_EQ(quill::ExitCode, -1);
  EXPECT_EQ(asked_.back(), GetLocalizedString(1032));
  EXPECT_FALSE(asked_.contains(kSaveQuestion));
  ExpectPhotosUntouched();
}

// After a demo stopped with Esc or played to its end, the host's image comes back
// with the user's edits, after a second demo too; the host has not received them, so
// closing the window asks: Yes hands them back, No leaves the host's image as it was.
TEST_F(PluginDemoTest, ClosingAfterADemoAsksBeforeTheEditsAreLost) {
  struct TCase {
    const char* Name;
    bool ByEsc;
    int Demos;
    int Answer;
    int ExitCode;
  };
  for (const TCase& c : {TCase{"Esc, Yes", true, 1, quill::IDYES, 0}, TCase{"Esc, No", true, 1, quill::IDNO, -1},
                         TCase{"end, Yes", false, 1, quill::IDYES, 0}, TCase{"end, No", false, 1, quill::IDNO, -1},
                         TCase{"two demos, Yes", false, 2, quill::IDYES, 0}}) {
    SCOPED_TRACE(c.Name);
    RestartProgram();
    StartProgram();
    EditImage();
    const QImage edited = PicturePixels(GraphicsEditor->GetCurrentDocument()->GetCurrentPixels());
    for (int demo = 0; demo < c.Demos; ++demo) {
      StartDemo({"IMAGEOPEN astronaut-wire.png", "Pause 1"}, 5);
      ASSERT_TRUE(Playing());
      if (c.ByEsc) {
        ASSERT_TRUE(DemonstrationModule->GetPlayback().RequestStop());
      } else {
        Step(100);
        EXPECT_TRUE(asked_.contains(GetLocalizedString(725)));
      }
      ASSERT_FALSE(Playing());
    }
    // The host's image is back, with the edits.
    TZelGraphicsDocument* document = GraphicsEditor->GetCurrentDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->FileName, exchange_);
    EXPECT_EQ(PicturePixels(document->GetCurrentPixels()), edited);
    closeAnswer_ = quill::IDCANCEL;
    MainForm->close();
    EXPECT_TRUE(MainForm->isVisible());
    ASSERT_EQ(asked_.count(kSaveQuestion), 1);
    closeAnswer_ = c.Answer;
    MainForm->close();
    EXPECT_FALSE(MainForm->isVisible());
    EXPECT_EQ(asked_.count(kSaveQuestion), 2);
    EXPECT_EQ(quill::ExitCode, c.ExitCode);
    ExpectPhotosUntouched();
  }
}

// Without edits nothing is lost: closing after a demo asks nothing, as without a demo.
TEST_F(PluginDemoTest, ClosingAfterADemoWithoutEditsAsksNothing) {
  StartProgram();
  StartDemo({"IMAGEOPEN astronaut-wire.png", "Pause 1"}, 100);
  ASSERT_FALSE(Playing());
  ASSERT_NE(GraphicsEditor->GetCurrentDocument(), nullptr);
  MainForm->close();
  EXPECT_FALSE(MainForm->isVisible());
  EXPECT_FALSE(asked_.contains(kSaveQuestion));
  EXPECT_EQ(quill::ExitCode, -1);
}

// Closing the window while a demo plays asks about the user's edits, which the
// exchange file holds: Cancel keeps the window and the demo; Yes hands them back; No
// does not. Without edits it asks nothing.
TEST_F(PluginDemoTest, ClosingDuringADemoAsksAboutTheUsersEdits) {
  for (const int answer : {quill::IDYES, quill::IDNO}) {
    SCOPED_TRACE(answer == quill::IDYES ? "Yes" : "No");
    RestartProgram();
    StartProgram();
    EditImage();
    StartDemo({"IMAGEOPEN astronaut-wire.png", "Pause 60"});
    ASSERT_TRUE(Playing());
    closeAnswer_ = quill::IDCANCEL;
    MainForm->close();
    EXPECT_TRUE(MainForm->isVisible());
    ASSERT_EQ(asked_.count(kSaveQuestion), 1);
    EXPECT_EQ(stateWhenAsked_, TZelDemoPlayback::Paused);
    Step(1);
    EXPECT_TRUE(Playing());
    EXPECT_EQ(DemonstrationModule->GetPlayback().GetState(), TZelDemoPlayback::Playing);
    closeAnswer_ = answer;
    MainForm->close();
    EXPECT_FALSE(MainForm->isVisible());
    EXPECT_EQ(asked_.count(kSaveQuestion), 2);
    EXPECT_EQ(quill::ExitCode, answer == quill::IDYES ? 0 : -1);
    EXPECT_FALSE(Playing());
    ExpectPhotosUntouched();
  }

  RestartProgram();
  StartProgram();
  StartDemo({"IMAGEOPEN astronaut-wire.png", "Pause 60"});
  MainForm->close();
  EXPECT_FALSE(MainForm->isVisible());
  EXPECT_FALSE(asked_.contains(kSaveQuestion));
  EXPECT_EQ(quill::ExitCode, -1);
}

// The window placement that the settings file holds for the next start; empty when it
// holds none.
QByteArray StoredPlacement() {
  QFile file(TZelApplication::GetSettingsFileName());
  if (!file.open(QIODevice::ReadOnly)) return {};
  TZelSDFReader reader(&file, false);
  QByteArray placement(TMainForm::kPlacementSize, '\0');
  if (!reader.EnterGuidNode(1, TMainForm::kSettingsGuid) ||
      !reader.ReadBlob(2, placement.data(), TMainForm::kPlacementSize)) {
    return {};
  }
  return placement;
}

// A plug-in run opens maximized, as the host starts the program, over the window
// placement kept from the program's own runs, which stays the window's normal place;
// the placement stored for the next start is left as the run found it.
TEST_F(PluginDemoTest, APlugInRunOpensMaximizedAndKeepsTheStoredPlacement) {
  const auto run = [](const std::function<void()>& session) {
    QTimer::singleShot(0, MainForm, [session] {
      session();
      MainForm->close();
    });
    ZelApplication->Run();
  };
  bool maximized = false;
  run([&maximized] { maximized = MainForm->isMaximized(); });
  EXPECT_TRUE(maximized);
  EXPECT_TRUE(StoredPlacement().isEmpty());
  // So the program's own next start opens as a first start does.
  RestartProgram();
  GraphicsEditor->Arguments = {"Quillmere"};
  run([&maximized] {
    maximized = MainForm->isMaximized();
    MainForm->setGeometry(40, 50, 700, 500);
  });
  EXPECT_FALSE(maximized);
  const QByteArray stored = StoredPlacement();
  ASSERT_FALSE(stored.isEmpty());

  RestartProgram();
  QRect normal;
  run([&] {
    maximized = MainForm->isMaximized();
    normal = MainForm->normalGeometry();
  });
  EXPECT_TRUE(maximized);
  EXPECT_EQ(normal, QRect(40, 50, 700, 500));
  EXPECT_EQ(StoredPlacement(), stored);
}

}  // namespace
