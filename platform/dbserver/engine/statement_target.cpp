#include "platform/dbserver/engine/statement_target.h"


#include "platform/base/text.h"

namespace platform::dbserver {
namespace {

// Splits the head of a statement into words: bare words, quoted names without their
// quotes, and "." as a word of its own. Stops at anything else.
class HeadScanner {
 public:
  explicit HeadScanner(std::string_view sql) : sql_(sql) {}

  // The next word, or empty at the end or at a character that is no part of a name.
  std::string Next() {
    SkipBlanksAndComments();
    if (pos_ >= sql_.size()) return {};
    const char c = sql_[pos_];
    if (c == '.') {
      ++pos_;
      return ".";
    }
    if (c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      std::string word;
      for (++pos_; pos_ < sql_.size(); ++pos_) {
        if (sql_[pos_] == close) {
          if (close != ']' && pos_ + 1 < sql_.size() && sql_[pos_ + 1] == close) {
            word.push_back(close);  // a doubled quote stands for itself
            ++pos_;
            continue;
          }
          ++pos_;
          return word;
        }
        word.push_back(sql_[pos_]);
      }
      return {};
    }
    std::size_t start = pos_;
    while (pos_ < sql_.size() && IsWordChar(sql_[pos_])) ++pos_;
    return std::string(sql_.substr(start, pos_ - start));
  }

 private:
  static bool IsWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
  }
  void SkipBlanksAndComments() {
    while (pos_ < sql_.size()) {
      const char c = sql_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (sql_.substr(pos_, 2) == "--") {
        const std::size_t eol = sql_.find('\n', pos_);
        pos_ = eol == std::string_view::npos ? sql_.size() : eol + 1;
      } else if (sql_.substr(pos_, 2) == "/*") {
        const std::size_t end = sql_.find("*/", pos_ + 2);
        pos_ = end == std::string_view::npos ? sql_.size() : end + 2;
      } else {
        return;
      }
    }
  }

  std::string_view sql_;
  std::size_t pos_ = 0;
};

// A possibly schema-qualified name; the last part names the table.
std::string ReadTableName(HeadScanner& scanner) {
  std::string name = scanner.Next();
  for (;;) {
    HeadScanner probe = scanner;
    if (probe.Next() != ".") return name;
    scanner = probe;
    name = scanner.Next();
  }
}

}  // namespace

StatementTarget FindStatementTarget(std::string_view sql) {
  HeadScanner scanner(sql);
  const std::string verb = base::UpperCase(scanner.Next());
  std::string word;
  StatementTarget target;
  if (verb == "INSERT" || verb == "REPLACE") {
    word = base::UpperCase(scanner.Next());
    if (word == "OR") {
      scanner.Next();  // the conflict resolution
      word = base::UpperCase(scanner.Next());
    }
    if (word != "INTO") return {};
    target.verb = StatementVerb::kInsert;
  } else if (verb == "UPDATE") {
    HeadScanner probe = scanner;
    if (base::UpperCase(probe.Next()) == "OR") {
      probe.Next();
      scanner = probe;
    }
    target.verb = StatementVerb::kUpdate;
  } else if (verb == "DELETE") {
    if (base::UpperCase(scanner.Next()) != "FROM") return {};
    target.verb = StatementVerb::kDelete;
  } else {
    return {};
  }
  target.table = ReadTableName(scanner);
  if (target.table.empty() || target.table == ".") return {};
  return target;
}

}  // namespace platform::dbserver
