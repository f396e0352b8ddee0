/*
 * Converts between the bytes of a registry export file and the program's data. Reading goes from
 * bytes to Windows-1252 text, then to lines, then to a RegistryDocument of sections and value
 * lines that a later merge applies; writing formats a Store as text and encodes it last. The
 * parser is strict: the first fault throws with file name and line, and no partial document is
 * returned. Hex data is checked but kept as its original lines, so it can be written back
 * unchanged.
 */
#include "platform/registry/registry_text.h"

#include <algorithm>
#include <array>

#include "platform/base/text.h"

namespace platform::registry {
namespace {

using base::SameText;

// Compared with exact letter case, unlike root names and type tags. Blanks after it are accepted,
// blanks before it are not.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

struct RootName {
  std::string_view name;
  RootKey root;
};
// The short names are accepted as input for the same two roots. Letter case is ignored in the
// lookup.
constexpr std::array<RootName, 4> kRootNames = {{
    {"HKEY_LOCAL_MACHINE", RootKey::kLocalMachine},
    {"HKLM", RootKey::kLocalMachine},
    {"HKEY_CLASSES_ROOT", RootKey::kClassesRoot},
    {"HKCR", RootKey::kClassesRoot},
}};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// REQUIRES: IsHexDigit(c). Any other character would fall through to the last line and give a
// meaningless number.
unsigned HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

// A piece of a faulty line for a message: long lines (a 100 MB value) stay readable.
std::string Excerpt(std::string_view s) {
  constexpr std::size_t kMax = 40;
  if (s.size() <= kMax) return "\"" + std::string(s) + "\"";
  return "\"" + std::string(s.substr(0, kMax)) + "...\"";
}

std::size_t LineOfOffset(std::string_view text, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// The offset of the first byte that does not belong to a well-formed UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF included), or npos.
std::size_t FindInvalidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra;
    char32_t cp;
    // The lead byte tells how many bytes follow and supplies the top bits. C0 and C1 could only
    // start overlong forms and F5 and up only code points past the limit, so they are refused at
    // once, as is a stray continuation byte.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, cp = c & 0x07;
    } else {
      return i;
    }
    // The last byte of the sequence sits at i + extra and must lie inside the text, or the loop
    // below would read past its end.
    if (i + extra >= s.size()) return i;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return i;
      // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82, then 0x20AC.
      cp = (cp << 6) | (next & 0x3F);
    }
    // The smallest code point that needs this many bytes; less is an overlong form. E0 80 80
    // decodes to 0, below 0x800, and is refused.
    const char32_t min = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += extra + 1;
  }
  return std::string_view::npos;
}

// Walks the lines once, with index_ as the current line for both reading and error messages. Holds
// views into the text and a reference to the file name, so both must outlive the parser.
class Parser {
 public:
  Parser(std::string_view text, const std::string& file_name) : file_name_(file_name) {
    // Splits at LF and drops one CR before it, so CRLF and LF files give the same lines. A line
    // feed at the very end adds no empty last line.
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      if (line.ends_with('\r')) line.remove_suffix(1);
      lines_.push_back(line);
      start = end + 1;
    }
  }

  RegistryDocument Parse() {
    RegistryDocument document;
    // An empty file needs no header and gives an empty document.
    if (lines_.empty()) return document;
    if (TrimRight(lines_[0]) != kHeader) {
      Fail("missing the header line \"" + std::string(kHeader) + "\"");
    }
    std::vector<std::string> comments;
    // Points into document.sections and is set again after every emplace_back, since adding a
    // section may move the earlier ones.
    FileSection* section = nullptr;
    for (index_ = 1; index_ < lines_.size(); ++index_) {
      const std::string_view line = TrimRight(TrimLeft(lines_[index_]));
      if (line.empty()) continue;
      if (line.front() == ';') {
        // Comments gather here until the next key or value line takes them; blank lines in between
        // do not break the link. Leading blanks are kept.
        comments.emplace_back(TrimRight(lines_[index_]));
      } else if (line.front() == '[') {
        section = &document.sections.emplace_back(ParseSection(line));
        section->comments = std::move(comments);
        // A moved-from vector has no guaranteed content, so it is cleared before it collects
        // again.
        comments.clear();
      } else if (line.front() == '"' || line.front() == '@') {
        if (section == nullptr) Fail("a value line outside of a key section");
        if (section->deleted) Fail("a value line under a deleted key");
        FileValue value = ParseValue(line);
        value.value.comments = std::move(comments);
        comments.clear();
        section->lines.push_back(std::move(value));
      } else {
        Fail("unexpected text " + Excerpt(line));
      }
    }
    // Comments after the last key or value have no entry to belong to, so the document keeps them
    // itself.
    document.trailing_comments = std::move(comments);
    return document;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    // index_ counts from 0 and messages from 1. After continuation lines this names the line being
    // read, not the one where the value began.
    throw ERegistryException(FileLineMessage(file_name_, index_ + 1, what));
  }

  // "[-HKLM\A\B]" gives deleted = true, the local machine root and the path "A\B".
  FileSection ParseSection(std::string_view line) {
    if (line.size() < 2 || line.back() != ']') Fail("missing ']' at the end of the key line");
    std::string_view inner = line.substr(1, line.size() - 2);
    FileSection section;
    if (inner.starts_with('-')) {
      section.deleted = true;
      inner.remove_prefix(1);
    }
    const std::size_t slash = inner.find('\\');
    // Without a backslash, slash is npos and the whole text is the root name; the path then stays
    // empty, which means the root key.
    const std::string_view root_name = inner.substr(0, slash);
    const auto root = std::find_if(kRootNames.begin(), kRootNames.end(),
                                   [&](const RootName& r) { return SameText(r.name, root_name); });
    if (root == kRootNames.end()) {
      Fail("unknown root key " + Excerpt(root_name) +
           " (the store keeps HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT)");
    }
    section.root = root->root;
    if (slash != std::string_view::npos) {
      const std::string_view path = inner.substr(slash + 1);
      // Refuses "HKLM\", "HKLM\A\" and "HKLM\A\\B", so a stored path has no empty segment.
      if (path.empty() || path.ends_with('\\') || path.find("\\\\") != std::string_view::npos) {
        Fail("an empty key name in " + Excerpt(inner));
      }
      section.path = std::string(path);
    }
    if (section.deleted && section.path.empty()) Fail("a root key cannot be deleted");
    return section;
  }

  // A quoted text at the start of `s`, unescaped; `s` is left after the closing quote.
  std::string ParseQuoted(std::string_view& s) {
    std::string text;
    // Starts after the opening quote, which the caller has already seen. From "a\"b"= the result
    // is a"b, and s is left as the single "=".
    std::size_t i = 1;
    while (true) {
      if (i >= s.size()) Fail("missing the closing '\"' (the line is cut short)");
      const char c = s[i];
      if (c == '"') break;
      if (c == '\\') {
        // A backslash at the end of the line has nothing to escape, and reading s[i + 1] would go
        // out of range.
        if (i + 1 >= s.size()) Fail("missing the closing '\"' (the line is cut short)");
        const char escaped = s[i + 1];
        if (escaped != '\\' && escaped != '"') {
          Fail(std::string("bad escape \"\\") + escaped +
               "\" in a quoted text (only \\\\ and \\\" are allowed)");
        }
        text.push_back(escaped);
        i += 2;
        continue;
      }
      text.push_back(c);
      ++i;
    }
    s.remove_prefix(i + 1);
    return text;
  }

  FileValue ParseValue(std::string_view line) {
    FileValue result;
    std::string_view rest = line;
    // For "@" the name stays empty, which is how the default value is held.
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else {
      result.value.name = ParseQuoted(rest);
    }
    rest = TrimLeft(rest);
    if (!rest.starts_with('=')) Fail("missing '=' after the value name");
    rest = TrimLeft(rest.substr(1));
    // Compared with the whole remainder; blanks at the end of the line were trimmed before the
    // call.
    if (rest == "-") {
      result.deleted = true;
    } else if (rest.starts_with('"')) {
      result.value.type = ValueType::kString;
      result.value.text = ParseQuoted(rest);
      if (!rest.empty()) Fail("unexpected text " + Excerpt(rest) + " after the closing '\"'");
    } else if (StartsWithIgnoringCase(rest, "dword:")) {
      result.value.type = ValueType::kDword;
      result.value.dword = ParseDword(rest.substr(6));
    } else if (StartsWithIgnoringCase(rest, "hex")) {
      // Only the prefix is tested here; ParseHex checks the tag and colon, and may consume further
      // lines.
      result.value.type = ValueType::kOther;
      result.value.raw_lines = ParseHex(rest);
    } else if (rest.empty()) {
      Fail("missing the value data after '='");
    } else {
      Fail("unknown value data " + Excerpt(rest) +
           " (expected \"text\", dword:, hex:, hex(N): or -)");
    }
    return result;
  }

  std::uint32_t ParseDword(std::string_view digits) {
    // With exactly eight digits the value fills 32 bits and the shifts below cannot lose any.
    // "0000000a" gives 10.
    if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
      Fail("a dword value needs exactly 8 hex digits (dword:0000000a), not " + Excerpt(digits));
    }
    std::uint32_t value = 0;
    for (char c : digits) value = (value << 4) | HexDigitValue(c);
    return value;
  }

  // Checks the type tag and the byte list, following continuation lines; returns the data
  // lines as written.
  std::vector<std::string> ParseHex(std::string_view first) {
    std::string_view rest = first.substr(3);
    if (rest.starts_with('(')) {
      const std::size_t close = rest.find(')');
      // For "(2)" close is 2, so one character is taken after the bracket. Without a closing
      // bracket the length is 0 and the check below reports it.
      const std::string_view type = rest.substr(1, close == std::string_view::npos ? 0 : close - 1);
      if (close == std::string_view::npos || type.empty() || type.size() > 8 ||
          !std::all_of(type.begin(), type.end(), IsHexDigit)) {
        Fail("bad value type in " + Excerpt(first) + " (expected hex(N): with N in hex)");
      }
      rest.remove_prefix(close + 1);
    }
    if (!rest.starts_with(':')) Fail("missing ':' after the value type in " + Excerpt(first));
    rest.remove_prefix(1);

    // The first entry starts at the "hex" tag, without the name and "=", since the writer puts
    // those out itself.
    std::vector<std::string> raw_lines{std::string(first)};
    // The state carries over from line to line: after "01,\" the next line must begin with a first
    // digit. Blanks are allowed around a continuation line but not between the bytes.
    enum class Expect { kFirstDigit, kSecondDigit, kCommaOrEnd } expect = Expect::kFirstDigit;
    bool any_byte = false;
    while (true) {
      const bool continued = rest.ends_with('\\');
      // The backslash only joins lines and is no part of the data, so it is removed before the
      // check; raw_lines still holds it.
      if (continued) rest.remove_suffix(1);
      for (char c : rest) {
        switch (expect) {
          case Expect::kFirstDigit:
            if (!IsHexDigit(c)) Fail("bad hex byte in the value data (expected two hex digits)");
            expect = Expect::kSecondDigit;
            break;
          case Expect::kSecondDigit:
            if (!IsHexDigit(c)) Fail("bad hex byte in the value data (expected two hex digits)");
            expect = Expect::kCommaOrEnd;
            any_byte = true;
            break;
          case Expect::kCommaOrEnd:
            if (c != ',') Fail("expected ',' between the hex bytes of the value data");
            expect = Expect::kFirstDigit;
            break;
        }
      }
      if (!continued) break;
      if (index_ + 1 >= lines_.size()) Fail("the value data continues past the end of the file");
      // Moves the parser's own position, so Parse goes on after the last continuation line instead
      // of reading it as an entry.
      ++index_;
      // The stored line keeps its indentation for the writer; the copy that is checked loses it.
      raw_lines.emplace_back(TrimRight(lines_[index_]));
      rest = TrimLeft(TrimRight(lines_[index_]));
    }
    if (expect == Expect::kSecondDigit) Fail("an incomplete hex byte ends the value data");
    // Ending in this state with no byte seen is "hex:" with empty data, which is valid. With a
    // byte seen, a comma came last.
    if (expect == Expect::kFirstDigit && any_byte) Fail("the value data ends with ','");
    return raw_lines;
  }

  const std::string& file_name_;
  std::vector<std::string_view> lines_;
  std::size_t index_ = 0;
};

// The file's text as Windows-1252, whatever its encoding.
std::string DecodeFile(std::string_view bytes, const std::string& file_name) {
  bool utf16 = false;
  if (bytes.starts_with(kUtf16LeBom)) {
    bytes.remove_prefix(kUtf16LeBom.size());
    utf16 = true;
  } else if (bytes.starts_with(kUtf16BeBom)) {
    throw ERegistryException(FileLineMessage(
        file_name, 1, "UTF-16 big-endian text is not read (save the file as UTF-16LE or UTF-8)"));
  } else if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0') {
    utf16 = true;  // UTF-16LE without a byte-order mark: ASCII text with every other byte zero
  }
  if (utf16) {
    std::string text = base::Utf16LeToAnsi(bytes);
    // UTF-16 units take two bytes, so an odd size means the file was cut. The message names the
    // last line of the decoded text.
    if (bytes.size() % 2 != 0) {
      throw ERegistryException(
          FileLineMessage(file_name, LineOfOffset(text, text.size()),
                          "the UTF-16 text ends in the middle of a character"));
    }
    return text;
  }
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  // Checked before the conversion, while offsets still refer to the file's bytes. The removed
  // byte-order mark holds no line feed, so the line number stays right.
  const std::size_t bad = FindInvalidUtf8(bytes);
  if (bad != std::string_view::npos) {
    throw ERegistryException(
        FileLineMessage(file_name, LineOfOffset(bytes, bad),
                        "the text is not valid UTF-8 (save the file as UTF-8 or UTF-16LE)"));
  }
  return base::Utf8ToAnsi(bytes);
}

// The inverse of ParseQuoted: a"b is written as "a\"b". Line breaks are not escaped, as the format
// has no form for them.
void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendComments(std::string& out, const std::vector<std::string>& comments) {
  for (const std::string& comment : comments) {
    out += comment;
    out += "\r\n";
  }
}

// Writes keys and values in the store's order, each after its comments, in a form that Parser
// accepts.
std::string FormatText(const Store& store) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string out(kHeader);
  out += "\r\n\r\n";
  for (const StoredKey& key : store.Keys()) {
    AppendComments(out, key.comments);
    out += '[';
    out += FullKeyName(key.root, key.path);
    out += "]\r\n";
    for (const StoredValue& value : key.Values()) {
      AppendComments(out, value.comments);
      if (value.name.empty()) {
        out += '@';
      } else {
        AppendQuoted(out, value.name);
      }
      out += '=';
      switch (value.type) {
        case ValueType::kString:
          AppendQuoted(out, value.text);
          break;
        case ValueType::kDword:
          out += "dword:";
          // Takes four bits at a time from the top, so there are eight digits with leading zeros:
          // 10 becomes 0000000a.
          for (int shift = 28; shift >= 0; shift -= 4)
            out += kHexDigits[(value.dword >> shift) & 0xF];
          break;
        case ValueType::kOther:
          // The lines already hold the type tag and the continuation backslashes, so only the line
          // ends between them are added.
          for (std::size_t i = 0; i < value.raw_lines.size(); ++i) {
            if (i > 0) out += "\r\n";
            out += value.raw_lines[i];
          }
          break;
      }
      out += "\r\n";
    }
    out += "\r\n";
  }
  AppendComments(out, store.trailing_comments);
  return out;
}

}  // namespace

std::string FileLineMessage(const std::string& file_name, std::size_t line,
                            const std::string& what) {
  // The name comes in as UTF-8 and is converted because message texts are Windows-1252.
  return base::Utf8ToAnsi(file_name) + ", line " + std::to_string(line) + ": " + what;
}

RegistryDocument ParseRegistryFile(std::string_view bytes, const std::string& file_name) {
  // Kept in a local because the parser's lines are views into it; the document copies what it
  // needs into its own strings.
  const std::string text = DecodeFile(bytes, file_name);
  return Parser(text, file_name).Parse();
}

std::string FormatRegistryFile(const Store& store, ExportEncoding encoding) {
  const std::string text = FormatText(store);
  if (encoding == ExportEncoding::kUtf16Le) {
    // The byte-order mark is joined after the conversion, as it is already in UTF-16LE bytes.
    return std::string(kUtf16LeBom) + base::AnsiToUtf16Le(text);
  }
  return base::AnsiToUtf8(text);
}

}  // namespace platform::registry
