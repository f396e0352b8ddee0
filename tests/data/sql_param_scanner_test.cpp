/*
 * Checks the scanner that finds colon-led parameter markers in SQL text: first by the names it
 * reports over a table of statements, then by the positions handed to ReplaceParamMarkers, which
 * puts a question mark where each marker stood.
 */
#include "platform/data/sql_param_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::data {
namespace {

std::vector<std::string> Names(std::string_view sql) {
  std::vector<std::string> names;
  for (const SqlParamMarker& marker : FindParamMarkers(sql)) names.push_back(marker.name);
  return names;
}

TEST(SqlParamScanner, FindsMarkersOutsideQuotesAndComments) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
  } cases[] = {
      {"SELECT * FROM T WHERE A = :P_A AND B=:P_B", {"P_A", "P_B"}},
      {"WHERE A = :P_A OR A = :p_a", {"P_A", "p_a"}},  // listed once per occurrence
      {"WHERE A = ':NOT' AND B = :B", {"B"}},
      {"WHERE A = 'it''s :NOT' AND B = :B", {"B"}},
      {"SELECT \"COL:NOT\" FROM T WHERE [X:Y] = :B", {"B"}},
      {"SELECT A -- :NOT\n FROM T WHERE B = :B", {"B"}},
      {"SELECT A /* :NOT\n :NOT */ FROM T WHERE B = :B", {"B"}},
      {"SELECT A::integer FROM T WHERE B = :B", {"B"}},
      {"BEGIN X := :B; END;", {"B"}},
      {"WHERE D = TO_DATE(:P_D, 'DD/MM/YYYY HH24:MI')", {"P_D"}},
      {"WHERE A IN (:A1,:A2)", {"A1", "A2"}},
      {"WHERE A = :\"Data Entrega\" AND B = :\"x\"\"y\"", {"Data Entrega", "x\"y"}},
      {"WHERE A = :1 AND B = :C$#", {"1", "C$#"}},
      {"WHERE A = : B", {}},
      {"WHERE A = 'open quote :NOT", {}},
      {"WHERE A = /* open comment :NOT", {}},
      {"WHERE A = :B -- comment at the end", {"B"}},
  };
  // Whole lists are compared, so order, repeats and letter case count; an empty list means that no
  // marker may be found.
  for (const Case& c : cases) EXPECT_EQ(Names(c.sql), c.names) << c.sql;
}

TEST(SqlParamScanner, ReplacesMarkersByPosition) {
  const std::string sql = "UPDATE T SET A = :A, S = ':A' WHERE K = :\"K 1\" AND C::int = :A";
  const std::vector<SqlParamMarker> markers = FindParamMarkers(sql);
  ASSERT_EQ(markers.size(), 3u);
  // The span covers the colon and both quotes, 6 characters here, so replacing it leaves no stray
  // quote.
  EXPECT_EQ(sql.substr(markers[1].offset, markers[1].length), ":\"K 1\"");
  // Three markers for two names: A is replaced twice, while the quoted ':A' and the ::int cast
  // stay.
  EXPECT_EQ(ReplaceParamMarkers(sql, markers),
            "UPDATE T SET A = ?, S = ':A' WHERE K = ? AND C::int = ?");
  EXPECT_EQ(ReplaceParamMarkers(sql, {}), sql);
}

}  // namespace
}  // namespace platform::data
