/*
 * Formats a statement's result as text for the terminal. PrintResult first turns the column names
 * and values into a table of UTF-8 strings, then measures the widest cell of each column, and only
 * then prints, since the first line already needs the final widths. Cell converts one value, Width
 * measures it in characters, and PrintRow pads and joins a line.
 */
#include "programs/admin/result_table.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/dbserver/engine/date_time_text.h"

namespace admin {
namespace {

using platform::base::Variant;
using platform::base::VariantKind;

std::string Cell(const Variant& v) {
  switch (v.Kind()) {
    case VariantKind::kEmpty:
    case VariantKind::kNull:
      return "NULL";
    case VariantKind::kDateTime: {
      std::string text = platform::dbserver::DateTimeToEngineText(v.AsDateTime());
      // Whole seconds lose their ".000" (four characters), while a fraction such as ".250" stays.
      if (text.ends_with(".000")) text.resize(text.size() - 4);
      return text;
    }
    case VariantKind::kBytes: {
      static const char kHex[] = "0123456789ABCDEF";
      std::string text = "0x";
      for (std::uint8_t b : v.AsBytes()) {
        // The high half of the byte comes first: 0xAF gives index 10, 'A', then 15, 'F'. An empty
        // value prints as "0x".
        text += kHex[b >> 4];
        text += kHex[b & 15];
      }
      return text;
    }
    default:
      return platform::base::AnsiToUtf8(v.AsString());
  }
}

// Characters, not bytes, of UTF-8 text: what the terminal lines up.
std::size_t Width(const std::string& utf8) {
  // Bytes of the form 10xxxxxx continue a character and are skipped: "é" is C3 A9 and counts as 1.
  // With plain byte counts, rows with accents would be padded too little.
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

void PrintRow(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
              std::ostream& out) {
  std::string line;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (c > 0) line += " | ";
    line += cells[c];
    // The last cell gets no padding, so lines carry no trailing blanks for it. The subtraction is
    // unsigned and needs widths[c] to be at least the cell's width, which holds because widths are
    // the maxima over these same cells.
    if (c + 1 < cells.size()) line.append(widths[c] - Width(cells[c]), ' ');
  }
  out << line << "\n";
}

}  // namespace

void PrintResult(const platform::dbserver::Result& result, std::ostream& out) {
  // The presence of columns decides, not that of rows: a query that finds nothing still prints its
  // header and "(0 rows)".
  if (result.columns.empty()) {
    out << result.rows_affected << (result.rows_affected == 1 ? " row" : " rows") << " written\n";
    return;
  }
  // Entry 0 is the header, so it takes part in the width calculation like a data row.
  std::vector<std::vector<std::string>> table(1);
  for (const auto& column : result.columns)
    table[0].push_back(platform::base::AnsiToUtf8(column.name));
  for (const auto& row : result.rows) {
    std::vector<std::string>& cells = table.emplace_back();
    for (const Variant& v : row) cells.push_back(Cell(v));
  }
  std::vector<std::size_t> widths(result.columns.size(), 0);
  for (const auto& cells : table) {
    // widths has one entry per column, so a row must not hold more cells than there are columns.
    for (std::size_t c = 0; c < cells.size(); ++c) widths[c] = std::max(widths[c], Width(cells[c]));
  }
  PrintRow(table[0], widths, out);
  std::string rule;
  // "-+-" is as long as the " | " between cells, which keeps the plus signs under the bars: widths
  // 2 and 4 give "---+-----".
  for (std::size_t c = 0; c < widths.size(); ++c)
    rule += (c > 0 ? "-+-" : "") + std::string(widths[c], '-');
  out << rule << "\n";
  for (std::size_t r = 1; r < table.size(); ++r) PrintRow(table[r], widths, out);
  out << "(" << result.rows.size() << (result.rows.size() == 1 ? " row" : " rows") << ")\n";
}

}  // namespace admin
