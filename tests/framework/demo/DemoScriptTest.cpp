/*
 * Tests the demo-script path from raw bytes to playable actions. TZelDemoScript splits a file into
 * named sections and saves it back. ParseScriptArguments turns the text after a command into typed
 * parameters, and TZelDemoPlayback::ParseLine maps one line to an action or a macro of actions.
 * Parameters are compared through quill::Rendered, whose strings carry a type letter and the
 * value, as in "i:10", "d:2.5" or "s:Hi". Some tests change process-wide settings (the C and Qt
 * locales, the current language) for their own duration.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QStringConverter>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "DemoTesting.h"
#include "QtPrinters.h"
#include "ZelDemoActions.h"
#include "ZelDemoEditor.h"
#include "ZelDemoPlayback.h"
#include "ZelDemoScript.h"

using namespace std::string_literals;

namespace {

using Values = std::vector<std::string>;

// Parses Text into a parameter list that already holds a string at index 99 and renders the
// result. A leftover entry would show up in the rendered values, so every case also checks that
// parsing empties the list first.
Values Arguments(std::string_view text) {
  TZelDemoScriptParams params;
  params.SetString(99, "left over");  // emptied first
  ParseScriptArguments(params, text);
  return quill::Rendered(params);
}

// Collects the section names in index order, so one comparison covers the whole layout, including
// sections the loader adds itself, such as Script.
std::vector<std::string> SectionNames(const TZelDemoScript& script) {
  std::vector<std::string> names;
  for (int i = 0; i < script.GetSectionCount(); ++i) names.push_back(script.GetSectionName(i));
  return names;
}

}  // namespace

// Each case pairs an argument text with its rendered values. A list ends at the first item not
// followed by a comma, so "10 20" keeps only 10, and an unclosed quote runs to the end of the
// line. The words true and false give -1 and 0, and "falsehood" also gives 0. A bare leading dot
// makes a word, while a sign before the dot still makes a number. Only an upper-case E starts an
// exponent, and malformed or overflowing numbers stay text.
TEST(DemoScriptArguments, FollowTheArgumentRules) {
  const struct {
    const char* text;
    Values values;
  } cases[] = {
      {"", {}},
      {"10, 20", {"i:10", "i:20"}},
      {"10 20", {"i:10"}},  // no comma: the list ends after 10
      {"\"two\\nlines\", 2.5, 3", {"s:two\nlines", "d:2.5", "i:3"}},
      {"'it''s'", {"s:it"}},  // no escape for the quote itself
      {"\"unterminated, 5", {"s:unterminated, 5"}},
      {"\"a\"  ,  'b'", {"s:a", "s:b"}},
      {"-1", {"i:-1"}},
      {"+7, -0", {"i:7", "i:0"}},
      {".5", {"s:.5"}},  // a leading "." makes a word
      {"1., -.5, 1E5, 1.5E-2", {"d:1", "d:-0.5", "d:100000", "d:0.015"}},
      {"1e5", {"i:1"}},  // lower-case e ends the number, and with it the list
      {"true, false, TRUE", {"i:-1", "i:0", "s:TRUE"}},
      {"falsehood", {"i:0"}},
      {"Image, 10, 20", {"s:Image", "i:10", "i:20"}},
      {"(10, 20)", {"s:(10", "i:20"}},
      {"  a  ,  b  ", {"s:a", "s:b"}},
      {"abc def, 5", {"s:abc"}},
      {"5,", {"i:5"}},
      {",5", {"s:", "i:5"}},
      // Numbers that do not convert stay text.
      {"1-2, --5, 1E999, 2147483648, +-3, 1E", {"s:1-2", "s:--5", "s:1E999", "s:2147483648", "s:+-3", "s:1E"}},
      {"-2147483648, 2147483647", {"i:-2147483648", "i:2147483647"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Arguments(c.text), c.values) << c.text;
}

// Rounds halves to even, so 10.5 gives 10 and 11.5 gives 12, -2.5 gives -2, and 10.7 simply rounds
// to 11. Values beyond the int32 range clamp to INT32_MAX or INT32_MIN.
TEST(DemoScriptArguments, NumbersBecomeIntegersToTheNearestHalvesToEven) {
  EXPECT_EQ(quill::NumberToInteger(10.7, 5), 11);
  EXPECT_EQ(quill::NumberToInteger(10.5, 5), 10);
  EXPECT_EQ(quill::NumberToInteger(11.5, 5), 12);
  EXPECT_EQ(quill::NumberToInteger(-2.5, 5), -2);
  EXPECT_EQ(quill::NumberToInteger(int32_t{-7}, 5), -7);
  EXPECT_EQ(quill::NumberToInteger(1e300, 5), INT32_MAX);
  EXPECT_EQ(quill::NumberToInteger(-HUGE_VAL, 5), INT32_MIN);
  // What is no number keeps the caller's default.
  EXPECT_EQ(quill::NumberToInteger(std::nan(""), 5), 5);
  // A string of digits is not converted, because only numeric variants count. "12" therefore gives
  // the default 5, as does an empty TZelVariant.
  EXPECT_EQ(quill::NumberToInteger(std::string("12"), 5), 5);
  EXPECT_EQ(quill::NumberToInteger(quill::TZelVariant(), 5), 5);
}

// Half a million comma-separated ones would make 500000 arguments. Parsing stops at
// kMaxScriptArguments, so one long line cannot grow the list without bound.
TEST(DemoScriptArguments, AHostileLineStopsAtTheArgumentLimit) {
  std::string line;
  for (int i = 0; i < 500000; ++i) line += "1,";
  TZelDemoScriptParams params;
  ParseScriptArguments(params, line);
  EXPECT_EQ(params.GetCount(), quill::kMaxScriptArguments);
}

// In a comma-decimal locale the C library reads "2,5" as a number and stops at "."; the
// script's numbers and their text must not follow it.
TEST(DemoScriptArguments, NumbersConvertTheSameInEveryLocale) {
  // Copies the current locale name into a std::string, because the pointer setlocale returns may
  // be overwritten by the next call.
  const std::string savedC = std::setlocale(LC_ALL, nullptr);
  const QLocale savedQt;
  // The guard puts both locales back on every way out of the test, including GTEST_SKIP and failed
  // ASSERTs, which return early.
  struct Restore {
    const std::string& c;
    const QLocale& qt;
    ~Restore() {
      std::setlocale(LC_ALL, c.c_str());
      QLocale::setDefault(qt);
    }
  } restore{savedC, savedQt};
  bool comma = false;
  // Locale names differ between systems, so several German and French spellings are tried. The
  // first one that loads and uses a comma as its decimal point is kept.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr && std::string_view(std::localeconv()->decimal_point) == ",") {
      comma = true;
      break;
    }
  }
  if (!comma) GTEST_SKIP() << "no comma-decimal locale is installed (scripts/setup.sh generates de_DE.UTF-8)";
  // Proves the C library now parses with a comma: "2,5" reads as 2.5, and "2.5" stops at the dot,
  // giving 2.
  ASSERT_EQ(std::strtod("2,5", nullptr), 2.5);
  ASSERT_EQ(std::strtod("2.5", nullptr), 2.0);
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

  // Even under this locale the script reads "." as the decimal point and "," as the separator.
  // "1,5" is therefore two integers, 1 and 5.
  EXPECT_EQ(Arguments("2.5, 1,5, -.25, 1.5E3"), (Values{"d:2.5", "i:1", "i:5", "d:-0.25", "d:1500"}));
  // Text made from numbers uses a dot here too, and 1e20 prints in exponent form as "1e+20".
  EXPECT_EQ(quill::VariantToText(2.5), "2.5");
  EXPECT_EQ(quill::VariantToText(1e20), "1e+20");
  quill::PlayerRig rig;
  // After one Step, PAUSE 0.5 waits 500, in milliseconds. Parsing by the comma locale would have
  // read 0.5 as 0.
  const auto pause = rig.player.ParseLine("PAUSE 0.5");
  pause->Step();
  EXPECT_EQ(static_cast<TZelDemoScriptPauseAction&>(*pause).GetWaitTime(), 500);
}

// Each case gives a line, the action type it must make (nullptr for none), the step types for a
// macro in order, and the parameters the action keeps. Command names match in any case. Click
// commands expand to a move and button down and up, and MouseDblClick expands to a curved move and
// two down-up pairs. An unknown name becomes a user action.
TEST(DemoScriptLines, ParseLineMakesTheCommandsAction) {
  quill::PlayerRig rig;
  TZelDemoPlayback& player = rig.player;
  struct Case {
    const char* line;
    const std::type_info* action;  // nullptr: no action
    std::vector<const std::type_info*> steps;
    Values params;
  };
  // Lines starting with #, *, / or ;, blank lines and a line with no command name, such as "(5)",
  // make no action. In "MOUSEMOVE(10, 20)" the name ends at the parenthesis, so "(10" becomes a
  // text argument.
  const Case cases[] = {
      {"PAUSE 0.5", &typeid(TZelDemoScriptPauseAction), {}, {"d:0.5"}},
      {"message \"Hi\", 2", &typeid(TZelDemoScriptBalloonAction), {}, {"s:Hi", "i:2"}},
      {"MouseTo 1, 2", &typeid(TZelDemoScriptMouseToAction), {}, {"i:1", "i:2"}},
      {"MOUSEMOVE(10, 20)", &typeid(TZelDemoScriptMouseMoveAction), {}, {"s:(10", "i:20"}},
      {"MouseCurvedMove Image, 5, 6", &typeid(TZelDemoScriptMouseCurvedMoveAction), {}, {"s:Image", "i:5", "i:6"}},
      {"mouseclick Ok",
       &typeid(TZelDemoScriptMacroAction),
       {&typeid(TZelDemoScriptMouseMoveAction), &typeid(TZelDemoScriptMouseLeftDownAction),
        &typeid(TZelDemoScriptMouseLeftUpAction)},
       {"s:Ok"}},
      {"MouseLeftClick OK",
       &typeid(TZelDemoScriptMacroAction),
       {&typeid(TZelDemoScriptMouseMoveAction), &typeid(TZelDemoScriptMouseLeftDownAction),
        &typeid(TZelDemoScriptMouseLeftUpAction)},
       {"s:OK"}},
      {"MOUSEDRAGANDDROP 3, 4",
       &typeid(TZelDemoScriptMacroAction),
       {&typeid(TZelDemoScriptMouseLeftDownAction), &typeid(TZelDemoScriptMouseCurvedMoveAction),
        &typeid(TZelDemoScriptMouseLeftUpAction)},
       {"i:3", "i:4"}},
      {"MouseDblClick",
       &typeid(TZelDemoScriptMacroAction),
       {&typeid(TZelDemoScriptMouseCurvedMoveAction), &typeid(TZelDemoScriptMouseLeftDownAction),
        &typeid(TZelDemoScriptMouseLeftUpAction), &typeid(TZelDemoScriptMouseLeftDownAction),
        &typeid(TZelDemoScriptMouseLeftUpAction)},
       {}},
      {"MOUSERIGHTCLICK x",
       &typeid(TZelDemoScriptMacroAction),
       {&typeid(TZelDemoScriptMouseCurvedMoveAction), &typeid(TZelDemoScriptMouseRightDownAction),
        &typeid(TZelDemoScriptMouseRightUpAction)},
       {"s:x"}},
      {"MouseLeftDown", &typeid(TZelDemoScriptMouseLeftDownAction), {}, {}},
      {"MOUSEUP 5", &typeid(TZelDemoScriptMouseLeftUpAction), {}, {}},  // arguments ignored
      {"MouseRightDown", &typeid(TZelDemoScriptMouseRightDownAction), {}, {}},
      {"MouseRightUp", &typeid(TZelDemoScriptMouseRightUpAction), {}, {}},
      {"MOUSESPEED 10", &typeid(TZelDemoScriptMouseSpeedAction), {}, {"i:10"}},
      {"ZoomIn", &typeid(TZelDemoScriptUserAction), {}, {}},
      {"\tFoo\targ", &typeid(TZelDemoScriptUserAction), {}, {"s:arg"}},
      {"# comment", nullptr, {}, {}},
      {"*MOUSECLICK 1, 2", nullptr, {}, {}},
      {"/ note", nullptr, {}, {}},
      {"; note", nullptr, {}, {}},
      {"   ", nullptr, {}, {}},
      {"(5)", nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<TZelDemoScriptAction> action = player.ParseLine(c.line);
    if (c.action == nullptr) {
      EXPECT_EQ(action, nullptr) << c.line;
      continue;
    }
    ASSERT_NE(action, nullptr) << c.line;
    // typeid on the dereferenced pointer gives the dynamic type, so a subclass of the expected
    // action fails this check instead of passing.
    EXPECT_EQ(typeid(*action), *c.action) << c.line;
    EXPECT_EQ(quill::Rendered(action->GetParams()), c.params) << c.line;
    // Only macros are checked step by step, with each GetAction(i) compared to the expected type
    // at the same index.
    if (auto* macro = dynamic_cast<TZelDemoScriptMacroAction*>(action.get())) {
      ASSERT_EQ(macro->GetActionCount(), static_cast<int>(c.steps.size())) << c.line;
      for (int i = 0; i < macro->GetActionCount(); ++i) {
        EXPECT_EQ(typeid(*macro->GetAction(i)), *c.steps[static_cast<size_t>(i)]) << c.line << " #" << i;
      }
    }
  }
  // The user action's name loses its leading tab and is upper-cased. The argument text is not part
  // of the name.
  const auto foo = player.ParseLine("\tFoo\targ");
  EXPECT_EQ(static_cast<TZelDemoScriptUserAction&>(*foo).GetName(), "FOO");
}

// CRLF, LF and lone CR line ends are all accepted in one file. Lines before the first header are
// dropped, and header names are trimmed inside and outside the brackets. Lines starting with ; and
// blank lines are dropped. Spaces around the first = are removed, but later ones are kept.
TEST(DemoScriptFile, ReadsSectionsByTheFileRules) {
  TZelDemoScript script;
  script.LoadFromBytes(
      "before=dropped\r\n"
      "  [ Info ]  \r\n"
      "Title = A demo\r\n"
      "; dropped\r\n"
      "\r\n"
      "[1033]\n"
      "\tkey  =  value = more \n"
      "no equals sign\r"
      "[info]\r"
      "Title=second Info\r");
  // Without a byte-order mark the file is read as single-byte text, so Utf8 stays false.
  EXPECT_FALSE(script.Utf8);
  EXPECT_EQ(SectionNames(script), (std::vector<std::string>{"Info", "1033", "info", "Script"}));
  EXPECT_EQ(script.GetSection(0), (TZelDemoScript::TLines{"Title=A demo"}));
  EXPECT_EQ(script.GetSection(1), (TZelDemoScript::TLines{"key=value = more", "no equals sign"}));
  // The key is looked up in any case, and only the first Info section is searched, so the second
  // Title is never seen. A missing key gives an empty string.
  EXPECT_EQ(script.GetInfoValue("TITLE"), "A demo");  // the first of two Info sections
  EXPECT_EQ(script.GetInfoValue("Image"), "");
  EXPECT_TRUE(script.GetScriptLines().empty());

  // The same file with the byte-order mark is a UTF-8 script with the same sections.
  TZelDemoScript utf8;
  // The leading UTF-8 byte-order mark sets Utf8 and does not become part of the first section
  // name.
  utf8.LoadFromBytes("\xEF\xBB\xBF[Info]\r\nTitle=x\r\n[Script]\r\nPause 1\r\n");
  EXPECT_TRUE(utf8.Utf8);
  EXPECT_EQ(SectionNames(utf8), (std::vector<std::string>{"Info", "Script"}));
  EXPECT_EQ(utf8.GetScriptLines(), (TZelDemoScript::TLines{"Pause 1"}));
  TZelDemoScript plain;
  plain.LoadFromBytes("[Info]\r\nTitle=x\r\n[Script]\r\nPause 1\r\n");
  EXPECT_FALSE(plain.Utf8);
  EXPECT_EQ(SectionNames(plain), SectionNames(utf8));

  // Deleting a needed section brings it back.
  int index = -1;
  // Section names match in any case, and the index comes back through the second argument.
  ASSERT_TRUE(plain.FindSection("SCRIPT", index));
  plain.DeleteSection(index);
  // The deleted Script section is added again, empty, so code that needs it always finds it.
  EXPECT_TRUE(plain.FindSection("Script", index));
  EXPECT_TRUE(plain.GetScriptLines().empty());
}

// A file with a mark, non-ASCII text, a comment inside Script and an unknown section saves back
// byte for byte. This holds both in memory and through a file.
TEST(DemoScriptFile, ParseSaveParseKeepsEveryLineAndSection) {
  const std::string file =
      "\xEF\xBB\xBF[Info]\r\nTitle=Gr\xC3\xB6\xC3\x9F" "e\r\nImage=a.png\r\n"
      "[Script]\r\nIMAGEOPEN astronaut-wire.png\r\nMESSAGE \"%Hello\", 2.5, 3\r\n"
      "# keep me\r\nMouseDown Image, 1, 2\r\n"
      "[1033]\r\nHello=Hello\r\n[1031]\r\nHello=Hall\xC3\xB6\r\n[Custom]\r\nanything goes\r\n";
  TZelDemoScript script;
  script.LoadFromBytes(file);
  // Saving writes the mark again and uses CRLF line ends, which is why the bytes match the input
  // exactly.
  EXPECT_EQ(script.SaveToBytes(), file);

  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("demo.dsc"));
  ASSERT_TRUE(script.SaveToFile(path));
  TZelDemoScript loaded;
  ASSERT_TRUE(loaded.LoadFromFile(path));
  EXPECT_TRUE(loaded.Utf8);
  // LoadFromFile records the path it read in FileName.
  EXPECT_EQ(loaded.FileName, path);
  EXPECT_EQ(loaded.SaveToBytes(), file);

  TZelDemoScript copy;
  copy.FileName = QStringLiteral("own.dsc");
  // Assign takes the content and the Utf8 flag but keeps the target's own FileName.
  copy.Assign(loaded);
  EXPECT_TRUE(copy.Utf8);
  EXPECT_EQ(copy.FileName, QStringLiteral("own.dsc"));
  EXPECT_EQ(copy.SaveToBytes(), file);
  copy.GetScriptLines().push_back("PAUSE 1");
  // The line added to copy does not reach loaded, which still has its four Script lines, so the
  // two scripts do not share lines.
  EXPECT_EQ(loaded.GetScriptLines().size(), 4u);  // a copy of its own
}

// The file starts with known bytes, and every failing save below must leave those bytes unchanged.
TEST(DemoScriptFile, AFailedSaveLeavesTheOldFileAndSaysSo) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("demo.dsc"));
  const QByteArray oldBytes("[Script]\r\nPAUSE 1\r\n");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(oldBytes);
  }
  TZelDemoScript script;
  script.Reset();
  script.GetScriptLines().push_back("PAUSE 2");
  const auto contents = [&] {
    QFile old(path);
    return old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray();
  };
  // Permissions do not stop the root user, so the read-only case runs only for other users.
  if (geteuid() != 0) {  // the superuser writes whatever the permissions say
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    EXPECT_FALSE(script.SaveToFile(path));
    // Write permission is given back so that the final save to the same path can succeed.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(contents(), oldBytes);
  }
  // A directory with the target's name and a path inside a missing folder both make SaveToFile
  // return false.
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken.dsc")));
  EXPECT_FALSE(script.SaveToFile(folder.filePath(QStringLiteral("taken.dsc"))));
  EXPECT_FALSE(script.SaveToFile(folder.filePath(QStringLiteral("missing/demo.dsc"))));
  // Afterwards the folder holds only the original file and the directory, so no failed save leaves
  // a partial or temporary file behind.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("demo.dsc"), QStringLiteral("taken.dsc")}));
  EXPECT_EQ(contents(), oldBytes);
  EXPECT_TRUE(script.SaveToFile(path));
  // A script made by Reset and given one line saves with an empty Info section ahead of Script.
  EXPECT_EQ(contents(), QByteArray("[Info]\r\n[Script]\r\nPAUSE 2\r\n"));
}

// Each numbered section is decoded in the code page of its language, so similar single bytes read
// as different letters in different sections.
TEST(DemoScriptFile, EachLanguageSectionReadsInItsOwnCodePage) {
  // Registers the three languages for this test. 1033 is the base language that the fallback below
  // uses.
  quill::ScopedLanguages languages{{1033, ""}, {1031, ""}, {1049, ""}};
  TZelDemoScript script;
  script.FileName = QStringLiteral("/demos/Wire Eraser.tour.dsc");
  script.LoadFromBytes(
      "[Info]\r\nTitle=Caf\xE9 (Info)\r\n"
      "[1033]\r\nTitle=Caf\xE9\r\n"
      "[1031]\r\nTitle=Gr\xF6\xDF" "e\r\n"
      "[1049]\r\nTitle=\xCF\xF0\xE8\xE2\xE5\xF2\r\n");
  // GetTitle takes Title from the section of the current language first.
  EXPECT_EQ(script.GetTitle(), QStringLiteral("Café"));
  languages.Get().SetLanguage(1031);
  EXPECT_EQ(script.GetTitle(), QStringLiteral("Größe"));
  languages.Get().SetLanguage(1049);
  EXPECT_EQ(script.GetTitle(), QStringLiteral("Привет"));
  EXPECT_EQ(script.GetLocalizedValue("Missing"), QString());

  // No section for Russian: the base language's section, in its own code page.
  int index = -1;
  ASSERT_TRUE(script.FindSection("1049", index));
  script.DeleteSection(index);
  // With 1049 gone, the 1033 section is used and still decoded in its own code page.
  EXPECT_EQ(script.GetTitle(), QStringLiteral("Café"));

  // Neither: Info's title, then the file name.
  ASSERT_TRUE(script.FindSection("1033", index));
  script.DeleteSection(index);
  // With neither section present, GetLocalizedValue gives an empty string, and GetTitle falls back
  // to Title in Info.
  EXPECT_EQ(script.GetLocalizedValue("Title"), QString());
  EXPECT_EQ(script.GetTitle(), QStringLiteral("Café (Info)"));
  ASSERT_TRUE(script.FindSection("Info", index));
  script.GetSection(index).clear();
  // With Info emptied, the title comes from the file name without its folder and its last
  // extension: "Wire Eraser.tour.dsc" gives "Wire Eraser.tour".
  EXPECT_EQ(script.GetTitle(), QStringLiteral("Wire Eraser.tour"));
}

TEST(DemoScriptFile, AUtf8ScriptReadsItsTextsAsUtf8) {
  quill::ScopedLanguages languages{{1049, ""}};
  TZelDemoScript script;
  script.LoadFromBytes("\xEF\xBB\xBF[Info]\r\nTitle=Gr\xC3\xB6\xC3\x9F" "e\r\n[1049]\r\nKey=\xD0\x9F\xD1\x80\xD0\xB8\r\n");
  // In a UTF-8 script a language section is decoded as UTF-8, not by its language's code page. The
  // lookup of "key" also finds "Key".
  EXPECT_EQ(script.GetLocalizedValue("key"), QStringLiteral("При"));
  EXPECT_EQ(script.GetTitle(), QStringLiteral("Größe"));
}

// A script saved as UTF-16 or UTF-32 with its byte-order mark, as editors save
// "Unicode" text, reads as the same script as its UTF-8 copy with the mark; saved, it
// is that UTF-8 copy. Units that do not decode become U+FFFD.
TEST(DemoScriptFile, AScriptInUtf16OrUtf32WithItsMarkReadsAsItsUtf8Copy) {
  quill::ScopedLanguages languages{{1033, ""}, {1031, ""}};
  const QString text = QStringLiteral(
      "[Info]\r\nTitle=Tour\r\n[Script]\r\nMouseMove 40, 40\r\nMESSAGE \"%Gr\u00fc\u00dfe\", 2\r\n"
      "[1031]\r\nTitle=Gro\u00dfe Tour \U0001F600\r\nGr\u00fc\u00dfe=\u00c4pfel \u2013 \u041f\u0440\u0438\r\n");
  // The reference is the same text as UTF-8 with the mark, and each wider encoding must save to
  // exactly its bytes.
  const QByteArray utf8 = "\xEF\xBB\xBF" + text.toUtf8();
  TZelDemoScript expected;
  expected.LoadFromBytes(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  languages.Get().SetLanguage(1031);
  ASSERT_EQ(expected.GetTitle(), QStringLiteral("Gro\u00dfe Tour \U0001F600"));

  for (const QStringConverter::Encoding encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE,
                                                    QStringConverter::Utf32LE, QStringConverter::Utf32BE}) {
    SCOPED_TRACE(QStringConverter::nameForEncoding(encoding));
    // WriteBom makes the encoder put the byte-order mark first, as the script file in this test
    // carries it.
    QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
    const QByteArray bytes = encode(text);
    TZelDemoScript script;
    script.LoadFromBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // Utf8 is set for every wide encoding, so the script saves as UTF-8 rather than in the
    // encoding it was read from.
    EXPECT_TRUE(script.Utf8);
    EXPECT_EQ(script.SaveToBytes(), expected.SaveToBytes());
    EXPECT_EQ(script.GetTitle(), expected.GetTitle());
    EXPECT_EQ(script.GetScriptLines(), expected.GetScriptLines());
  }

  // UTF-16 LE with a lone surrogate in the title and an odd last byte.
  const QByteArray damaged("\xFF\xFE[\0I\0n\0f\0o\0]\0\n\0T\0i\0t\0l\0e\0=\0a\0\x00\xD8" "b\0\n\0c", 37);
  TZelDemoScript script;
  script.LoadFromBytes(std::string_view(damaged.constData(), static_cast<size_t>(damaged.size())));
  // The lone surrogate becomes U+FFFD, stored as its three UTF-8 bytes between a and b.
  EXPECT_EQ(script.GetInfoValue("Title"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(SectionNames(script), (std::vector<std::string>{"Info", "Script"}));
  // The odd last byte also becomes U+FFFD and ends up as its own last line of Info. A Script
  // section is still added after it.
  EXPECT_EQ(script.GetSection(0).back(), "\xEF\xBF\xBD");
}

TEST(DemoScriptFile, UntrustedBytesLoadWithoutHarm) {
  // A line of a megabyte, NUL bytes, invalid UTF-8, lone CRs.
  std::string file = "\xEF\xBB\xBF[Info]\nTitle=\xC3\x28\xFF\n[Script]\nMESSAGE \"";
  // One mebibyte of x inside a quoted message, so the longest line is more than a megabyte.
  file.append(1 << 20, 'x');
  file += "\"\nPAUSE\0 5\n\0\0\n\r\r\rMOUSEMOVE 1\0, 2\n[\0]\n"s;
  file.push_back('\0');
  TZelDemoScript script;
  script.LoadFromBytes(std::string_view(file.data(), file.size()));
  // Zero bytes do not end lines. The line of only zeros and the empty lines from lone CRs are
  // dropped, which leaves three Script lines.
  ASSERT_EQ(script.GetScriptLines().size(), 3u);
  // The length (1 << 20) + 10 is the megabyte plus "MESSAGE", a space and the two quote
  // characters.
  EXPECT_EQ(script.GetScriptLines()[0].size(), (1u << 20) + 10);
  EXPECT_EQ(script.GetScriptLines()[1], std::string("PAUSE\0 5", 8));
  // Each invalid UTF-8 sequence in the title becomes one U+FFFD, and the valid "(" between them is
  // kept.
  EXPECT_EQ(script.GetTitle(), QStringLiteral("\uFFFD(\uFFFD"));
  EXPECT_EQ(script.GetScriptLines()[2], std::string("MOUSEMOVE 1\0, 2", 15));
  // The header "[\0]" gives a section with an empty name.
  EXPECT_EQ(SectionNames(script), (std::vector<std::string>{"Info", "Script", ""}));
  quill::RunDemoScriptInput(file);  // the megabyte shows in a balloon

  // A file above the limit is refused (a sparse file: nothing is written or read).
  QTemporaryDir folder;
  QFile huge(folder.filePath(QStringLiteral("huge.dsc")));
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  huge.write("[Script]\r\nPAUSE 1\r\n");
  // resize lengthens the file without writing the added bytes, so the file passes kMaxFileSize by
  // one byte at little cost.
  ASSERT_TRUE(huge.resize(TZelDemoScript::kMaxFileSize + 1));
  huge.close();
  // A file over the limit is refused, and the script keeps none of the Script lines from the
  // earlier load.
  EXPECT_FALSE(script.LoadFromFile(huge.fileName()));
  EXPECT_TRUE(script.GetScriptLines().empty());
  // A path that cannot be opened also makes LoadFromFile return false.
  EXPECT_FALSE(script.LoadFromFile(QStringLiteral("/nonexistent/demo.dsc")));
}

// The last line differs from the rest, so finding it at index 999999 shows that no line was cut
// off.
TEST(DemoScriptFile, AMillionLinesLoadAndSaveWhole) {
  std::string file = "[Script]\r\n";
  file.reserve(10u << 20);
  for (int i = 1; i < 1000000; ++i) file += "PAUSE 0\r\n";
  file += "PAUSE 1\r\n";
  TZelDemoScript script;
  script.LoadFromBytes(file);
  ASSERT_EQ(script.GetScriptLines().size(), 1000000u);
  EXPECT_EQ(script.GetScriptLines().back(), "PAUSE 1");
  // Saving adds the missing Info header after Script, so the output is the input plus that one
  // line.
  EXPECT_EQ(script.SaveToBytes(), file + "[Info]\r\n");
}

// A text quoted for a script line reads back as the same argument and shows as the same
// message; letters beyond the code page survive only in a UTF-8 script.
TEST(DemoScriptArguments, QuotedTextsReadBackAsTheyWere) {
  // Each text is quoted, put into a Message line, encoded in code page 1252 or as UTF-8 (65001),
  // then loaded and played. The balloon must show the original text.
  const QString texts[] = {"Say \"hi\" here", "it's", "a, b, c", "  spaced  ", "tab\there", "two\nlines",
                           "", "Gr\u00fc\u00dfe 100%", "\u041f\u0440\u0438\u0432\u0435\u0442"};
  for (const bool utf8 : {false, true}) {
    for (const QString& text : texts) {
      SCOPED_TRACE(text.toStdString());
      QString quoted;
      ASSERT_TRUE(quill::QuoteScriptText(text, quoted));
      std::string line;
      // Encoding fails when a character has no form in the chosen code page, and such cases are
      // skipped.
      if (!quill::EncodeCodePage("Message " + quoted + ", 2", utf8 ? 65001 : 1252, line)) {
        EXPECT_FALSE(utf8);  // only the Cyrillic text, only in a single-byte script
        continue;
      }
      TZelDemoScript script;
      script.LoadFromBytes((utf8 ? "\xEF\xBB\xBF[Script]\r\n" : "[Script]\r\n") + line + "\r\n");
      quill::PlayerRig rig;
      rig.player.AssignScript(script);
      const auto action = rig.player.ParseLine(script.GetScriptLines().at(0));
      auto* balloon = dynamic_cast<TZelDemoScriptBalloonAction*>(action.get());
      ASSERT_NE(balloon, nullptr);
      balloon->Step();
      EXPECT_EQ(balloon->GetText(), text);
      // The second argument, 2, gives a wait of 2000, in milliseconds.
      EXPECT_EQ(balloon->GetWaitTime(), 2000);
    }
  }
  // Both quotes, and a backslash before an n (always read as a line feed), have no
  // quoted form; neither has a carriage return, which would end the line.
  for (const QString text : {"He said \"it's\"", "C:\\new", "a\rb"}) {
    // A failed quote leaves its output argument as it was, which the surviving "kept" shows.
    QString quoted = "kept";
    EXPECT_FALSE(quill::QuoteScriptText(text, quoted)) << text.toStdString();
    EXPECT_EQ(quoted, "kept");
  }
}
