/*
 * Supplies the benchmark's input: the statement text, read from a file for each dialect, and one
 * set of parameter values taken from the database itself. The values come from ordered queries, so
 * the same data gives the same call each time.
 */
#include "bench/dbserver/vehicle_list_case.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bench {

using platform::base::Variant;
using platform::dbserver::bridge::Dialect;

std::string VehicleListText(Dialect dialect) {
  const std::string file = std::string(BENCH_STATEMENTS_DIR) + "/xssVeiculo." +
                           (dialect == Dialect::kOracle ? "ora" : "mss") + ".sql";
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file);
  // Read in binary, so line ends inside the text stay as stored; only those at the end are
  // dropped.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

NamedValues PickVehicleListCall(platform::dbserver::Session& session) {
  const auto item = session.Execute(
      "SELECT I.CDFILIAL, I.NRGRADEDISTR, I.NRPEDIDO, I.NRITEMPED, I.DTHRENTGRADE, "
      "V.IDTPIJURTRAN || V.NRINSJURTRAN "
      "FROM ITGRADEDISTR I JOIN GRADEDISTR G ON G.CDFILIAL = I.CDFILIAL AND "
      "G.NRGRADEDISTR = I.NRGRADEDISTR JOIN VIATURA V ON V.CDVIATURA = I.CDVIATURA "
      "WHERE I.CDFILIAL = '0001' AND G.IDSTATUSGRADE = 'A' AND I.IDSTATUSITGR = 'A' "
      "ORDER BY I.NRGRADEDISTR, I.NRPEDIDO, I.NRITEMPED, I.CDVIATURA LIMIT 1");
  if (item.rows.empty()) throw std::runtime_error("no active grid item of branch 0001");
  const auto& row = item.rows.front();
  // The item's own carrier goes first, then up to four more, joined without a separator. With own
  // key J9 and keys J1, J2, J3, J9 the result is J9J1J2J3: four carriers, as J9 is not repeated.
  std::string carriers = row[5].AsString();
  const auto keys = session.Execute(
      "SELECT DISTINCT IDTPIJURTRAN || NRINSJURTRAN FROM VIATURA ORDER BY 1 LIMIT " +
      std::to_string(kCarriersPicked - 1));
  for (const auto& key : keys.rows) {
    if (carriers.find(key[0].AsString()) == std::string::npos) carriers += key[0].AsString();
  }
  // The names are in upper case because the benchmark looks them up that way.
  return {{"P_CDFILIAL", row[0]},  {"P_NRGRADEDISTR", row[1]}, {"P_NRPEDIDO", row[2]},
          {"P_NRITEMPED", row[3]}, {"P_DTHRENTGRADE", row[4]}, {"P_NRINSJURTRAN", carriers}};
}

}  // namespace bench
