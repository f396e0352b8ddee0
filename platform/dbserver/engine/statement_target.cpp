#include "platform/dbserver/engine/statement_target.h"

#include "platform/base/text.h"
#include "platform/dbserver/engine/sql_text.h"

namespace platform::dbserver {
namespace {

// Splits the head of a statement into words: bare words, quoted names without their
// quotes, and "." as a word of its own. Stops at anything else.
class HeadScanner {
 public:
  explicit HeadScanner(std::string_view sql) : sql_(sql) {}

  // The next word, or empty at the end or at a character that is no part of a name.
  std::string Next() {
    pos_ = SkipBlanksAndComments(sql_, pos_);
    if (pos_ >= sql_.size()) return {};
    const char c = sql_[pos_];
    if (c == '.') {
      ++pos_;
      return ".";
    }
    if (c == '"' || c == '`' || c == '[') return ReadQuoted(sql_, pos_);
    std::size_t start = pos_;
    while (pos_ < sql_.size() && IsWordChar(sql_[pos_])) ++pos_;
    return std::string(sql_.substr(start, pos_ - start));
  }

 private:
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
