// The collected statement texts of the system (statements/*.sql), byte for byte, one file
// per statement: NAME.ora.sql and NAME.mss.sql hold a dialect's text, NAME.sql a text that
// runs unchanged in both.
#pragma once

#include <string>
#include <vector>

#include "platform/dbserver/bridge/dialect.h"

namespace platform::dbserver::bridge::testing {

struct CorpusStatement {
  std::string name;  // file name without the dialect suffix
  Dialect dialect;
  std::string text;  // the file without its final line break
};

std::vector<CorpusStatement> LoadCorpus();

// The text of one statement. THROWS std::runtime_error when it is not in the corpus.
std::string CorpusText(const std::string& name, Dialect dialect);

}  // namespace platform::dbserver::bridge::testing
