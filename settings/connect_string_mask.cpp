#include "settings/connect_string_mask.h"

#include "platform/base/text.h"

namespace settings {
namespace {

bool IsPasswordKey(std::string_view key) {
  const std::string name = platform::base::UpperCase(platform::base::Trim(key));
  return name == "PASSWORD" || name == "PWD";
}

// The end of a value that starts at `start`: past its closing quote when quoted (the
// closing quote doubled stands for itself), otherwise at the next ';'.
std::size_t ValueEnd(std::string_view s, std::size_t start) {
  std::size_t pos = start;
  while (pos < s.size() && s[pos] == ' ') ++pos;
  if (pos < s.size() && (s[pos] == '\'' || s[pos] == '"' || s[pos] == '{')) {
    const char close = s[pos] == '{' ? '}' : s[pos];
    for (++pos; pos < s.size(); ++pos) {
      if (s[pos] != close) continue;
      if (pos + 1 < s.size() && s[pos + 1] == close) {
        ++pos;
        continue;
      }
      return pos + 1;
    }
    return s.size();
  }
  const std::size_t semicolon = s.find(';', start);
  return semicolon == std::string_view::npos ? s.size() : semicolon;
}

std::string MaskShortForm(std::string_view s) {
  const std::size_t slash = s.find('/');
  if (slash == std::string_view::npos) return std::string(s);
  const std::size_t at = s.rfind('@');
  std::string out(s.substr(0, slash + 1));
  out += kPasswordMask;
  if (at != std::string_view::npos && at > slash) out += s.substr(at);
  return out;
}

}  // namespace

std::string MaskConnectStringPassword(std::string_view s) {
  // No key of a key=value list holds a '/', so a '/' before the first '=' is the short form's,
  // also when its server part is a descriptor full of '='.
  if (s.find('/') < s.find('=')) return MaskShortForm(s);
  std::string out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t equals = s.find('=', pos);
    const std::size_t semicolon = s.find(';', pos);
    if (equals == std::string_view::npos ||
        (semicolon != std::string_view::npos && semicolon < equals)) {
      // A part without a value.
      const std::size_t end = semicolon == std::string_view::npos ? s.size() : semicolon + 1;
      out += s.substr(pos, end - pos);
      pos = end;
      continue;
    }
    const std::size_t value_end = ValueEnd(s, equals + 1);
    // Whatever follows a quoted value up to the next ';' belongs to the same part.
    const std::size_t next = s.find(';', value_end);
    const std::size_t part_end = next == std::string_view::npos ? s.size() : next + 1;
    out += s.substr(pos, equals + 1 - pos);
    if (IsPasswordKey(s.substr(pos, equals - pos))) {
      out += kPasswordMask;
      if (next != std::string_view::npos) out += ';';
    } else {
      out += s.substr(equals + 1, part_end - equals - 1);
    }
    pos = part_end;
  }
  return out;
}

}  // namespace settings
