/*
 * Reads and writes demo scripts made of bracketed sections of text lines, and parses a line's
 * argument list into typed parameters. Loading converts UTF-16 or UTF-32 text to UTF-8 behind its
 * mark and splits it into lines. Parse keeps only headers and the lines under them, then makes
 * sure an Info and a Script section exist. scriptLines_ points into the Script section and is
 * re-pointed whenever sections are cleared, copied or deleted. Saving writes the sections back
 * with CR LF ends, behind the UTF-8 mark when the script was read as UTF-8. The quill helpers
 * convert argument variants to numbers and text, and quote text so the argument parser reads it
 * back unchanged.
 */
#include "ZelDemoScript.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <system_error>

#include "ImageCodecs.h"
#include "ZelLanguageIds.h"
#include "ZelLocalizer.h"
#include "ZelStrings.h"
#include "ZelUtils.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The code page handed to AnsiToWideCP when the script's text is UTF-8.
constexpr uint16_t kUtf8CodePage = 65001;

// Only A to Z are folded, so the bytes of UTF-8 sequences compare unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The cast keeps bytes from 0x80 up, the parts of UTF-8 sequences, from counting as blanks where
// char is signed.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimLeft(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlankOrControl(text[start])) ++start;
  return text.substr(start);
}

std::string_view TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsBlankOrControl(text[end - 1])) --end;
  return text.substr(0, end);
}

// The byte-order marks of the wide encodings, UTF-32 first: its little-endian mark
// begins with UTF-16's.
struct TWideMark {
  std::string_view Mark;
  QStringConverter::Encoding Encoding;
};
constexpr TWideMark kWideMarks[] = {
    {std::string_view("\xFF\xFE\0\0", 4), QStringConverter::Utf32LE},
    {std::string_view("\0\0\xFE\xFF", 4), QStringConverter::Utf32BE},
    {"\xFF\xFE", QStringConverter::Utf16LE},
    {"\xFE\xFF", QStringConverter::Utf16BE},
};

// Text in UTF-16 or UTF-32 behind its byte-order mark, as UTF-8 behind the UTF-8 mark;
// none for any other bytes. Units that do not decode (a lone surrogate, a unit cut
// short at the end) become U+FFFD.
std::optional<std::string> WideTextAsUtf8(std::string_view bytes) {
  for (const TWideMark& wide : kWideMarks) {
    if (!bytes.starts_with(wide.Mark)) continue;
    bytes.remove_prefix(wide.Mark.size());
    // Stateless: each call decodes the whole text on its own, keeping nothing from earlier input.
    QStringDecoder decode(wide.Encoding, QStringConverter::Flag::Stateless);
    QString text = decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // The decoder passes lone surrogates through; UTF-8 has no form for them.
    for (qsizetype i = 0; i < text.size(); ++i) {
      // A valid pair is stepped over whole, so only a surrogate without its partner is replaced.
      if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        ++i;
      } else if (text[i].isSurrogate()) {
        text[i] = QChar::ReplacementCharacter;
      }
    }
    const QByteArray utf8 = text.toUtf8();
    // The UTF-8 mark in front makes Parse set Utf8, so a UTF-16 or UTF-32 file is saved back as
    // UTF-8.
    std::string marked(kByteOrderMark);
    marked.append(utf8.constData(), static_cast<size_t>(utf8.size()));
    return marked;
  }
  return std::nullopt;
}

// Splits Bytes at CR LF, LF and CR. A last line without an end counts; an end at the
// very end of the bytes starts no further line.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.push_back(bytes.substr(start, i - start));
    // A CR directly followed by LF ends one line, not two. Example: "a\r\nb\rc\n" gives "a", "b",
    // "c", and "a\n\nb" gives "a", "", "b".
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// The value after "Key=" in the first line of Lines with that key; empty when none.
std::string_view ValueOf(const TZelDemoScript::TLines& lines, std::string_view key) {
  for (const std::string& line : lines) {
    const size_t equals = line.find('=');
    // The whole text before the first '=' must match, ignoring ASCII case. Parse has already
    // removed the blanks around '=', so "Title = X" answers the key "Title".
    if (equals != std::string::npos && SameText(std::string_view(line).substr(0, equals), key)) {
      // The view points into Lines and is valid only while that line is unchanged.
      return std::string_view(line).substr(equals + 1);
    }
  }
  return {};
}

QString Decode(std::string_view bytes, uint16_t codePage) {
  return QString::fromStdU16String(AnsiToWideCP(bytes, codePage));
}

bool IsNumberCharacter(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E';
}

bool IsArgumentBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Stores Run at Index as a number when it converts whole, else as text.
void StoreNumber(TZelDemoScriptParams& params, int32_t index, std::string_view run) {
  std::string_view digits = run;
  // from_chars accepts no leading '+', so one is stripped. Example: "+5" is stored as the integer
  // 5, while "++5" and "+-5" are stored as text.
  if (digits.size() > 1 && digits[0] == '+') {
    digits.remove_prefix(1);
    if (digits[0] == '+' || digits[0] == '-') digits = {};  // a second sign
  }
  const char* end = digits.data() + digits.size();
  if (!digits.empty()) {
    // The test is on Run, so "1.5E3" becomes the double 1500 and "-3" the integer -3.
    if (run.find_first_of(".E") != std::string_view::npos) {
      double value = 0;
      const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
      if (ec == std::errc() && ptr == end) {
        params.SetFloat(index, value);
        return;
      }
    } else {
      int32_t value = 0;
      const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
      // A value out of the int32 range, or trailing characters as in "3-4" or "1.2.3", fail this
      // test and fall through to text.
      if (ec == std::errc() && ptr == end) {
        params.SetInteger(index, value);
        return;
      }
    }
  }
  params.SetString(index, run);
}

// The quoted value with every backslash-n pair turned into a line feed.
std::string Unescape(std::string_view quoted) {
  std::string value;
  value.reserve(quoted.size());
  for (size_t i = 0; i < quoted.size(); ++i) {
    // Only backslash-n is an escape; any other backslash stays as it is.
    if (quoted[i] == '\\' && i + 1 < quoted.size() && quoted[i + 1] == 'n') {
      value.push_back('\n');
      ++i;
    } else {
      value.push_back(quoted[i]);
    }
  }
  return value;
}

}  // namespace

// ---- TZelDemoScript ----

void TZelDemoScript::Clear() {
  sections_.clear();
  // Left null until EnsureSections runs; the const GetScriptLines answers an empty list meanwhile.
  scriptLines_ = nullptr;
}

void TZelDemoScript::Reset() {
  Clear();
  EnsureSections();
}

void TZelDemoScript::EnsureSections() {
  int index = 0;
  if (!FindSection("Info", index)) AddSection("Info");
  if (!FindSection("Script", index)) index = AddSection("Script");
  // Sections are held through unique_ptr, so this pointer stays valid when sections_ grows and
  // moves its elements.
  scriptLines_ = &sections_[static_cast<size_t>(index)]->Lines;
}

bool TZelDemoScript::LoadFromFile(const QString& path) {
  // FileName is set even when the file cannot be opened.
  FileName = path;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Reset();
    return false;
  }
  return LoadFromStream(file);
}

bool TZelDemoScript::LoadFromStream(QIODevice& stream) {
  // A file too large is refused before anything is read.
  if (!stream.isSequential() && stream.size() - stream.pos() > kMaxFileSize) {
    Reset();
    return false;
  }
  // Reading one byte past the limit reveals an oversized sequential stream, whose size is not
  // known in advance.
  const QByteArray bytes = stream.read(kMaxFileSize + 1);
  if (bytes.size() > kMaxFileSize || !stream.atEnd()) {
    // A refused stream leaves an empty script holding only Info and Script.
    Reset();
    return false;
  }
  LoadFromBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  return true;
}

void TZelDemoScript::LoadFromBytes(std::string_view bytes) {
  const std::optional<std::string> utf8 = WideTextAsUtf8(bytes);
  Parse(SplitLines(utf8 ? std::string_view(*utf8) : bytes));
}

void TZelDemoScript::LoadFromStrings(const TLines& lines) {
  // The views point into Lines, which outlive Parse; the sections keep their own copies.
  Parse(std::vector<std::string_view>(lines.begin(), lines.end()));
}

void TZelDemoScript::Parse(std::vector<std::string_view> lines) {
  Clear();
  Utf8 = !lines.empty() && lines.front().starts_with(kByteOrderMark);
  // The mark is removed before trimming; its bytes are not blanks and would otherwise stay in the
  // first line.
  if (Utf8) lines.front().remove_prefix(kByteOrderMark.size());
  // Trimmed, empty lines and comments dropped: what remains is a header or belongs to
  // the section above it.
  size_t kept = 0;
  for (std::string_view line : lines) {
    line = TrimRight(TrimLeft(line));
    // Compacted in place. Comments and empty lines are not kept, so SaveToBytes never writes them
    // back.
    if (!line.empty() && line.front() != ';') lines[kept++] = line;
  }
  lines.resize(kept);
  const auto isHeader = [](std::string_view line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
  };
  // Lines before the first header belong to no section and are dropped.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!isHeader(lines[i])) continue;
    sections_.push_back(std::make_unique<Section>());
    Section& section = *sections_.back();
    section.Name = TrimRight(TrimLeft(lines[i].substr(1, lines[i].size() - 2)));
    size_t end = i + 1;
    while (end < lines.size() && !isHeader(lines[end])) ++end;
    section.Lines.reserve(end - i - 1);
    for (++i; i < end; ++i) {
      const std::string_view line = lines[i];
      const size_t equals = line.find('=');
      if (equals == std::string_view::npos) {
        section.Lines.emplace_back(line);
        continue;
      }
      // The blanks on both sides of the first "=" go.
      const std::string_view key = TrimRight(line.substr(0, equals));
      const std::string_view value = TrimLeft(line.substr(equals + 1));
      std::string& joined = section.Lines.emplace_back();
      joined.reserve(key.size() + 1 + value.size());
      // "Key = Value" is stored as "Key=Value"; a line without '=' is stored as it is.
      joined.append(key).append(1, '=').append(value);
    }
    // Undoes the outer loop's ++i so the next header is not skipped. Example: header at 0 and next
    // header at 3 leave the inner loop with i = 3; --i gives 2, and the outer ++i returns to 3.
    --i;
  }
  // Missing Info or Script sections are appended after the parsed ones. Of sections with the same
  // name, FindSection finds the first.
  EnsureSections();
}

std::string TZelDemoScript::SaveToBytes() const {
  std::string bytes;
  // Ends are always CR LF, whatever the loaded file used.
  if (Utf8) bytes = kByteOrderMark;
  for (const std::unique_ptr<Section>& section : sections_) {
    bytes += '[';
    bytes += section->Name;
    bytes += "]\r\n";
    for (const std::string& line : section->Lines) {
      bytes += line;
      bytes += "\r\n";
    }
  }
  return bytes;
}

bool TZelDemoScript::SaveToFile(const QString& path) const {
  const std::string bytes = SaveToBytes();
  return quill::WriteFileReplacing(QFile::encodeName(path).toStdString(),
                            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void TZelDemoScript::Assign(const TZelDemoScript& other) {
  // Without this guard, Clear would free the sections about to be copied.
  if (&other == this) return;
  Clear();
  for (const std::unique_ptr<Section>& section : other.sections_) {
    sections_.push_back(std::make_unique<Section>(*section));
  }
  // Points scriptLines_ at this script's own copy of the Script section, never at Other's.
  EnsureSections();
  Utf8 = other.Utf8;
}

TZelDemoScript::TLines& TZelDemoScript::GetScriptLines() {
  // The non-const access creates the Info and Script sections on demand.
  if (scriptLines_ == nullptr) EnsureSections();
  return *scriptLines_;
}

const TZelDemoScript::TLines& TZelDemoScript::GetScriptLines() const {
  static const TLines kNoLines;
  return scriptLines_ != nullptr ? *scriptLines_ : kNoLines;
}

const std::string& TZelDemoScript::GetSectionName(int index) const {
  // at() throws std::out_of_range for an index outside the sections.
  return sections_.at(static_cast<size_t>(index))->Name;
}

bool TZelDemoScript::FindSection(std::string_view name, int& index) const {
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (SameText(sections_[i]->Name, name)) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

TZelDemoScript::TLines& TZelDemoScript::GetSection(int index) {
  return sections_.at(static_cast<size_t>(index))->Lines;
}

const TZelDemoScript::TLines& TZelDemoScript::GetSection(int index) const {
  return sections_.at(static_cast<size_t>(index))->Lines;
}

int TZelDemoScript::AddSection(std::string_view name) {
  sections_.push_back(std::make_unique<Section>());
  sections_.back()->Name = name;
  return static_cast<int>(sections_.size()) - 1;
}

void TZelDemoScript::DeleteSection(int index) {
  // An index out of range changes nothing.
  if (index < 0 || index >= GetSectionCount()) return;
  sections_.erase(sections_.begin() + index);
  // Re-points scriptLines_, which may have named the deleted section, and re-creates Info or
  // Script if one was deleted.
  EnsureSections();
}

std::string TZelDemoScript::GetInfoValue(std::string_view key) const {
  int index = 0;
  if (!FindSection("Info", index)) return {};
  return std::string(ValueOf(GetSection(index), key));
}

QString TZelDemoScript::GetLocalizedValue(std::string_view key) const {
  uint16_t langId = GetLanguage();
  int index = 0;
  // The section is named by the language id in decimal, for example "[7]" for id 7. The base
  // language's section is the fallback.
  if (!FindSection(std::to_string(langId), index)) {
    langId = GetBaseLanguage();
    if (!FindSection(std::to_string(langId), index)) return {};
  }
  const std::string_view value = ValueOf(GetSection(index), key);
  if (Utf8) return Decode(value, kUtf8CodePage);
  // Non-UTF-8 text uses the language's ANSI code page, or the system's when the language has none
  // (0).
  const uint16_t codePage = quill::AnsiCodePageOfLangId(langId);
  return Decode(value, codePage != 0 ? codePage : quill::SystemAnsiCodePage());
}

QString TZelDemoScript::GetTitle() const {
  // Falls back to the Info title, then to the file name without its extension.
  QString title = GetLocalizedValue("Title");
  if (title.isEmpty()) title = DecodeText(GetInfoValue("Title"));
  if (title.isEmpty()) title = QString::fromStdString(FileNameWithoutExt(FileName.toStdString()));
  return title;
}

uint16_t TZelDemoScript::TextCodePage() const { return Utf8 ? kUtf8CodePage : quill::SystemAnsiCodePage(); }

QString TZelDemoScript::DecodeText(std::string_view bytes) const { return Decode(bytes, TextCodePage()); }

QString TZelDemoScript::DecodeFileName(std::string_view bytes) const {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString name = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // Bytes that are not valid UTF-8 are decoded in the script's text code page instead.
  return utf8.hasError() ? DecodeText(bytes) : name;
}

// ---- Arguments ----

void ParseScriptArguments(TZelDemoScriptParams& params, std::string_view text) {
  params.Clear();
  text = quill::TrimBlanks(text);
  const size_t size = text.size();
  size_t i = 0;
  int32_t index = 0;
  const auto skipBlanks = [&] {
    while (i < size && IsArgumentBlank(text[i])) ++i;
  };
  while (i < size) {
    skipBlanks();
    if (i >= size) break;
    const char first = text[i];
    // Either quote may open a value, and the value runs to the next quote of the same kind. The
    // quote cannot be escaped inside it, and an unclosed value runs to the end.
    if (first == '"' || first == '\'') {
      const size_t close = text.find(first, i + 1);
      const size_t end = close == std::string_view::npos ? size : close;
      params.SetString(index++, Unescape(text.substr(i + 1, end - i - 1)));
      i = close == std::string_view::npos ? size : close + 1;
    } else if (first == '+' || first == '-' || (first >= '0' && first <= '9')) {
      const size_t start = i;
      while (i < size && IsNumberCharacter(text[i])) ++i;
      StoreNumber(params, index++, text.substr(start, i - start));
    } else if (text.substr(i, 5) == "false") {
      params.SetInteger(index++, 0);
      i += 5;
    } else if (text.substr(i, 4) == "true") {
      params.SetInteger(index++, -1);
      i += 4;
    } else {
      const size_t start = i;
      while (i < size && !IsArgumentBlank(text[i]) && text[i] != ',') ++i;
      params.SetString(index++, text.substr(start, i - start));
    }
    skipBlanks();
    // Arguments must be separated by commas. Anything else after an argument ends the list, as
    // does reaching kMaxScriptArguments. Example: `10, "a\nb", x` gives 10, "a" LF "b" and "x".
    if (i >= size || text[i] != ',' || index == quill::kMaxScriptArguments) break;
    ++i;
  }
}

namespace quill {

QString ShownScriptText(std::string_view bytes) {
  // Every NUL becomes U+FFFD, so the shown text keeps its full length.
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
      .replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
}

bool QuoteScriptText(const QString& text, QString& quoted) {
  const bool apostrophe = text.contains(QLatin1Char('\''));
  const bool doubleQuote = text.contains(QLatin1Char('"'));
  // Refused text: text with both quotes, which no quote can enclose; text with a literal
  // backslash-n, which would be read back as LF; and text with CR, which SplitLines would split.
  // Example: `say "hi"` becomes `'say "hi"'`.
  if ((apostrophe && doubleQuote) || text.contains(QLatin1String("\\n")) || text.contains(QLatin1Char('\r'))) {
    return false;
  }
  const QChar quote = doubleQuote ? QLatin1Char('\'') : QLatin1Char('"');
  // A line feed is written as backslash-n; Unescape turns it back.
  quoted = quote + QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n")) + quote;
  return true;
}

TZelVariant ParamAt(const TZelDemoScriptParams& params, int index) {
  TZelVariant value;
  params.GetVariant(index, value);
  return value;
}

bool IsNumeric(const TZelVariant& value) {
  return std::holds_alternative<int32_t>(value) || std::holds_alternative<double>(value);
}

int32_t NumberToInteger(const TZelVariant& value, int32_t defaultValue) {
  if (const int32_t* integer = std::get_if<int32_t>(&value)) return *integer;
  if (const double* real = std::get_if<double>(&value)) {
    if (std::isnan(*real)) return defaultValue;
    // Half-even rounding gives 2 for 2.5 and 4 for 3.5. The result is clamped to the int32 range,
    // so 3e9 gives 2147483647.
    const int64_t rounded = RoundHalfEven(*real);
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded < kMin ? kMin : rounded > kMax ? kMax : rounded);
  }
  return defaultValue;
}

double NumberToDouble(const TZelVariant& value, double defaultValue) {
  if (const int32_t* integer = std::get_if<int32_t>(&value)) return *integer;
  if (const double* real = std::get_if<double>(&value)) return *real;
  return defaultValue;
}

std::string VariantToText(const TZelVariant& value) {
  if (const std::string* text = std::get_if<std::string>(&value)) return *text;
  char buffer[64];
  // An alternative other than string, int32 or double leaves result at the buffer start with no
  // error, so the answer is an empty string.
  std::to_chars_result result{buffer, std::errc()};
  if (const int32_t* integer = std::get_if<int32_t>(&value)) {
    result = std::to_chars(buffer, buffer + sizeof(buffer), *integer);
  } else if (const double* real = std::get_if<double>(&value)) {
    // Plain digits for everyday magnitudes ("100000", "0.015"), an exponent beyond.
    const double magnitude = std::abs(*real);
    // Plain notation from 1e-4 up to below 1e15; outside that range, and for infinities, the
    // general format may use an exponent.
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e15);
    result = std::to_chars(buffer, buffer + sizeof(buffer), *real,
                           plain ? std::chars_format::fixed : std::chars_format::general);
  }
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // Only ASCII letters change; UTF-8 bytes pass through unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Every byte up to ' ', control characters included, counts as blank here.
std::string_view TrimBlanks(std::string_view text) { return TrimRight(TrimLeft(text)); }

}  // namespace quill
