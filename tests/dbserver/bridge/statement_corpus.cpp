/*
 * Reads the statement files from the directory named by BRIDGE_STATEMENTS_DIR and lists them by
 * name and dialect. The file suffix decides whether a text belongs to one dialect or is entered
 * once for each.
 */
#include "statement_corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace platform::dbserver::bridge::testing {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string ReadText(const std::filesystem::path& path) {
  // Binary mode keeps carriage returns, so the lexer sees the line breaks as stored.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  std::string text = out.str();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::vector<CorpusStatement> LoadCorpus() {
  std::vector<CorpusStatement> corpus;
  for (const auto& entry : std::filesystem::directory_iterator(BRIDGE_STATEMENTS_DIR)) {
    const std::string file = entry.path().filename().string();
    if (!EndsWith(file, ".sql")) continue;
    const std::string text = ReadText(entry.path());
    // The longer suffixes are tested first, because such files also end in ".sql": "X.ora.sql"
    // must give "X", not "X.ora".
    if (EndsWith(file, ".ora.sql")) {
      corpus.push_back({file.substr(0, file.size() - 8), Dialect::kOracle, text});
    } else if (EndsWith(file, ".mss.sql")) {
      corpus.push_back({file.substr(0, file.size() - 8), Dialect::kMsSql, text});
    } else {
      corpus.push_back({file.substr(0, file.size() - 4), Dialect::kOracle, text});
      corpus.push_back({file.substr(0, file.size() - 4), Dialect::kMsSql, text});
    }
  }
  // Directory order is unspecified; sorting makes it repeatable.
  std::sort(corpus.begin(), corpus.end(), [](const CorpusStatement& a, const CorpusStatement& b) {
    return a.name != b.name ? a.name < b.name : a.dialect < b.dialect;
  });
  return corpus;
}

// Reads the whole directory on each call; names match exactly, including case.
std::string CorpusText(const std::string& name, Dialect dialect) {
  for (const CorpusStatement& s : LoadCorpus()) {
    if (s.name == name && s.dialect == dialect) return s.text;
  }
  throw std::runtime_error("no statement " + name + " in the corpus");
}

}  // namespace platform::dbserver::bridge::testing
