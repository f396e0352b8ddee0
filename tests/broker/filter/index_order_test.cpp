/*
 * Checks how an IndexOrder sorts and compares rows, and how CompareFieldValues ranks single
 * variants. The index tests share one fixed seven-row table: its resolver turns field names into
 * columns while an order is built, and Sorted then returns the rows' original positions, which are
 * matched against lists worked out by hand. Refused field names are checked through the text of
 * the exception, and the variant cases run in both directions.
 */
#include "platform/broker/filter/index_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "platform/broker/filter/value_order.h"
#include "tests/broker/filter/test_table.h"

namespace platform::broker {
namespace {

using base::Variant;
using testing::TestRow;
using testing::TestTable;

Variant Date(int y, int m, int d) { return Variant::FromDateTime(base::EncodeDate(y, m, d)); }

// Order items to sort: priority, delivery date, order and item numbers, a product name in
// mixed case, and the row's original position (to see stability).
const TestTable& Items() {
  // The table is static because Rows and RowPointers hand out references and pointers into it, and
  // the resolver keeps its address; a local table would leave them dangling.
  const Variant null = Variant::Null();
  static const TestTable table(
      {{"IDPRIOPED", FieldValueKind::kText},
       {"DTENTPED", FieldValueKind::kDateTime},
       {"NRPEDIDO", FieldValueKind::kText},
       {"QTDEAEXP", FieldValueKind::kNumber},
       {"NMPRODUTO", FieldValueKind::kText}},
      {
          TestRow({"2", Date(2026, 3, 8), "0000000101", 10, "arroz"}),       // 0
          TestRow({"1", Date(2026, 3, 9), "0000000102", 2.5, "Feij\xE3o"}),  // 1
          TestRow({"1", Date(2026, 3, 7), "0000000103", null, "ARROZ"}),     // 2
          TestRow({null, Date(2026, 3, 7), "0000000104", -1, "caf\xE9"}),    // 3
          TestRow({"2", null, "0000000105", std::int64_t{10}, "Arroz"}),     // 4
          TestRow({"1", Date(2026, 3, 7), "0000000106", 100, "CAF\xC9"}),    // 5
          TestRow({"2", Date(2026, 3, 8), "0000000107", 10, "feij\xE3o"}),   // 6
      });
  return table;
}

// Element k of the result is the original position of the row that lands in place k, so {3, 2,
// ...} means row 3 sorts first.
std::vector<std::size_t> Sorted(const IndexOrder& order) {
  return order.Sort(Items().RowPointers());
}

// In the first case row 3 leads with its null priority. Priority 1 gives rows 2 and 5 (both 7
// March, split by order number) and then row 1 (9 March); priority 2 gives row 4 (null date), then
// 0 and 6. The second case drops the order number and gets the same list, because ties keep row
// order.
TEST(IndexOrder, IndexFieldNamesSortAscendingWithNullsFirstAndKeepTies) {
  struct Case {
    const char* names;
    std::vector<std::size_t> order;
  } cases[] = {
      {"IDPRIOPED;DTENTPED;NRPEDIDO", {3, 2, 5, 1, 4, 0, 6}},
      {" idprioped ; dtentped; ", {3, 2, 5, 1, 4, 0, 6}},  // blanks, case, a final ';'
      {"QTDEAEXP", {2, 3, 1, 0, 4, 6, 5}},   // 10, 10 and integer 10 tie: row order kept
      {"NMPRODUTO", {2, 4, 5, 1, 0, 3, 6}},  // by byte value: capitals first
      {"DTENTPED", {4, 2, 3, 5, 0, 6, 1}},
      {"", {0, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    const IndexOrder order = IndexOrder::FromFieldNames(c.names, Items().Resolver());
    EXPECT_EQ(Sorted(order), c.order) << c.names;
  }
  // Without NRPEDIDO as a key, rows 2 and 5 agree on priority and date, so Compare has to return
  // exactly 0 for them.
  const IndexOrder order = IndexOrder::FromFieldNames("IDPRIOPED;DTENTPED", Items().Resolver());
  const auto& rows = Items().Rows();
  EXPECT_LT(order.Compare(rows[3], rows[2]), 0);
  EXPECT_GT(order.Compare(rows[0], rows[1]), 0);
  EXPECT_EQ(order.Compare(rows[2], rows[5]), 0);
}

TEST(IndexOrder, DefinitionsWithDescendingAndCaseInsensitiveFields) {
  // The first flag reverses the whole index and the second ignores case in the whole index, while
  // the two name lists do the same for single fields. In the fourth case the three spellings of
  // arroz tie, so the descending order number decides: 105, 103, 101, which is rows 4, 2, 0.
  struct Case {
    IndexDefinition definition;
    std::vector<std::size_t> order;
  } cases[] = {
      // Descending reverses the field entirely: its nulls come last.
      {{"IDPRIOPED;DTENTPED", "", "", true, false}, {0, 6, 4, 1, 2, 5, 3}},
      {{"IDPRIOPED;DTENTPED", "dtentped", "", false, false}, {3, 1, 2, 5, 0, 6, 4}},
      {{"NMPRODUTO;NRPEDIDO", "", "NMPRODUTO", false, false}, {0, 2, 4, 3, 5, 1, 6}},
      {{"NMPRODUTO;NRPEDIDO", "NRPEDIDO", "", false, true}, {4, 2, 0, 5, 3, 6, 1}},
      {{"NMPRODUTO;NRPEDIDO", "NMPRODUTO", "NMPRODUTO", false, false}, {1, 6, 3, 5, 0, 2, 4}},
  };
  for (const Case& c : cases) {
    const IndexOrder order = IndexOrder::FromDefinition(c.definition, Items().Resolver());
    EXPECT_EQ(Sorted(order), c.order) << c.definition.fields << " desc " << c.definition.desc_fields
                                      << " ci " << c.definition.case_ins_fields;
    // Compare, which the dataset uses to place single rows, agrees with Sort.
    const auto& rows = Items().Rows();
    for (std::size_t i = 0; i + 1 < c.order.size(); ++i) {
      // Ties are legal between neighbours, so these checks allow 0; the swapped call on the next
      // line proves that the sign flips with the arguments.
      EXPECT_LE(order.Compare(rows[c.order[i]], rows[c.order[i + 1]]), 0) << i;
      EXPECT_GE(order.Compare(rows[c.order[i + 1]], rows[c.order[i]]), 0) << i;
    }
  }
}

TEST(IndexOrder, UnknownFieldsAreRejectedByName) {
  const auto message = [](auto build) -> std::string {
    try {
      build();
    } catch (const base::EDatabaseError& e) {
      return e.Message();
    }
    // Reached only when nothing was thrown, so a wrongly accepted name shows up as a readable
    // mismatch.
    return "accepted";
  };
  const FieldResolver fields = Items().Resolver();
  EXPECT_EQ(message([&] { IndexOrder::FromFieldNames("IDPRIOPED;NOPE", fields); }),
            "Field 'NOPE' not found");
  // An empty name between two separators is looked up and refused, unlike the blank remainder
  // after a final ';', which the sorting test accepts.
  EXPECT_EQ(message([&] { IndexOrder::FromFieldNames("IDPRIOPED;;DTENTPED", fields); }),
            "Field '' not found");
  EXPECT_EQ(message([&] {
              IndexOrder::FromDefinition({"IDPRIOPED", "Nope", "", false, false}, fields);
            }),
            "Field 'Nope' not found");
  // NMPRODUTO exists in the table but is not a key of this index, which gives a different error
  // from a name the resolver does not know.
  EXPECT_EQ(message([&] {
              IndexOrder::FromDefinition({"IDPRIOPED", "", "NMPRODUTO", false, false}, fields);
            }),
            "Field 'NMPRODUTO' is not a field of the index");
}

int Sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

TEST(CompareFieldValues, OrdersByKindThenValue) {
  // NaN has to equal itself and rank above the other numbers: the built-in < is false in both
  // directions for it, which would give a sort an inconsistent order.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Variant a, b;
    int sign;
    bool case_insensitive = false;
  } cases[] = {
      {Variant::Null(), Variant(), 0},
      {Variant::Null(), false, -1},
      {false, true, -1},
      {true, -1e300, -1},  // Booleans before numbers
      {2, 2.5, -1},
      {std::int64_t{10}, 10.0, 0},
      {Variant::FromDateTime(46000.5), 46000, 1},
      // Exact where a double would round: 2^53 + 1 against 2^53.
      {std::int64_t{9007199254740993}, 9007199254740992.0, 1},
      {std::numeric_limits<std::int64_t>::max(), 9223372036854775808.0, -1},
      {-1.5, std::int64_t{-1}, -1},
      {nan, 1e300, 1},
      {nan, nan, 0},
      {1e300, "0", -1},  // numbers before texts
      {"B", "a", -1},
      {"a", "B", -1, true},
      {"\xE9", "\xC9", 0, true},  // é and É
      {"\xE9", "z", 1},
      {"ab", "abc", -1},
      {"zzz", base::Bytes{0}, -1},
      {base::Bytes{1, 2}, base::Bytes{1, 3}, -1},
      {base::Bytes{9}, base::VariantArray{}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareFieldValues(c.a, c.b, c.case_insensitive)), c.sign)
        << base::VariantKindName(c.a.Kind()) << " vs " << base::VariantKindName(c.b.Kind());
    // The swapped call must give the opposite sign, so each case covers both directions and a tie
    // must stay 0.
    EXPECT_EQ(Sign(CompareFieldValues(c.b, c.a, c.case_insensitive)), -c.sign);
  }
}

}  // namespace
}  // namespace platform::broker
