// counter_draw LOCATOR oracle|mssql NAME DRAWS QUANTITY [alpha]: connects to the stand-in of
// the product and calls NOVO_CODIGO (or NOVO_CODIGO_ALFA) DRAWS times, printing each
// P_SEQUENCIAL on a line. Exit status 1 with the message when a call fails.
#include <exception>
#include <iostream>
#include <string>

#include "platform/dbserver/counters/counter_procedures.h"
#include "platform/dbserver/product/product_session.h"

int main(int argc, char** argv) {
  using namespace platform::dbserver;
  if (argc < 6) {
    std::cerr << "usage: counter_draw LOCATOR oracle|mssql NAME DRAWS QUANTITY [alpha]\n";
    return 2;
  }
  try {
    counters::RegisterCounterProcedures();
    ConnectOptions options;
    options.locator = argv[1];
    options.product = std::string(argv[2]) == "mssql" ? Product::kMsSql : Product::kOracle;
    // SQLite has no logins, but an Oracle session needs a user; PostgreSQL takes the URI's.
    if (LocatorEngine(options.locator) == EngineKind::kSqlite) options.user = "grade";
    const auto session = ConnectProduct(options);
    const char* procedure =
        argc > 6 && std::string(argv[6]) == "alpha" ? kNovoCodigoAlfa : kNovoCodigo;
    const int draws = std::stoi(argv[4]);
    const NamedValues inputs = {{"P_CONTADOR", std::string(argv[3])},
                                {"P_QTDE", std::stod(argv[5])}};
    for (int i = 0; i < draws; ++i) {
      std::cout << session->CallProcedure(procedure, inputs).at(0).value.AsString() << "\n";
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "counter_draw: " << e.what() << "\n";
    return 1;
  }
}
