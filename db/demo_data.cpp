/*
 * Fills an empty schema with demo rows that depend on nothing but a size and a seed. FillDemoData
 * opens one transaction, runs DemoGenerator and commits, or rolls back and rethrows. The generator
 * writes table by table through BulkInserter, parents before the rows that refer to them, and
 * remembers the places, carriers and orders that later steps pick from. Its steps share one random
 * sequence, so adding, removing or moving a draw changes the rows that follow for the same seed.
 */
#include "db/demo_data.h"

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/bulk_insert.h"
#include "platform/base/date_time.h"
#include "platform/base/text.h"

namespace db {
namespace {

using platform::base::Variant;
using platform::dbserver::Session;

// splitmix64: small, fast, and the same sequence everywhere, unlike the distributions of
// the standard library.
class DemoRandom {
 public:
  explicit DemoRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. For n of 1 or less it returns 0 without drawing, which avoids a modulo by
  // zero but also means that a size going from 1 to 2 shifts the later draws.
  int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  bool Percent(int p) { return Below(100) < p; }

 private:
  std::uint64_t state_;
};

// Pads with zeros on the left: Digits(7, 4) gives "0007". A value longer than the width keeps its
// digits, so 12345 at width 4 stays "12345" and may no longer fit its column.
std::string Digits(long long value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, value);
  return buf;
}

// Source texts are UTF-8; the server's texts are Windows-1252.
Variant Ansi(const std::string& utf8) { return Variant(platform::base::Utf8ToAnsi(utf8)); }

const std::vector<std::string> kCities = {"São Paulo", "Campinas", "Goiânia",    "Florianópolis",
                                          "Niterói",   "Maringá",  "Uberlândia", "Ribeirão Preto",
                                          "Belém",     "Cuiabá",   "Vitória",    "Londrina"};
const std::vector<std::string> kStates = {"SP", "RJ", "MG", "PR", "SC", "RS", "GO", "BA"};
// Street() draws from this list with a literal 6, which must change with the number of entries.
// The same holds for kShops (6), kVehicleTypes (5) and kCapacities (7); kCities and kStates are
// indexed by their size().
const std::vector<std::string> kStreets = {"Rua da Conceição", "Avenida Brasil",
                                           "Rua São Bento",    "Travessa do Comércio",
                                           "Rua Dom Pedro II", "Avenida Paulista"};
const std::vector<std::string> kShops = {"Mercearia São João", "Supermercado Avenida",
                                         "Atacadão Central",   "Empório Açaí",
                                         "Farmácia Popular",   "Distribuidora Irmãos"};
const std::vector<std::string> kVehicleTypes = {"Caminhão toco", "Caminhão truck", "Carreta", "VUC",
                                                "Van"};
const std::vector<int> kCapacities = {1500, 3000, 6000, 8000, 12000, 14000, 25000};

constexpr const char* kCountry = "1058";
constexpr const char* kUnknownMunicipality = "9999999";

struct Place {
  std::string state, code;
};

enum class OrderKind { kCustomer, kTransfer, kUnlisted };

// What Items() needs of an order already written. The grid is a zero-based index, so grid 0 is
// "0000000001" in the tables; day counts from base_date_, and items is the number of order lines
// to make.
struct Order {
  std::string number;
  int grid = 0;
  int day = 0;
  int items = 1;
};

class DemoGenerator {
 public:
  DemoGenerator(Session& session, const DemoSize& size, std::uint64_t seed)
      : session_(session),
        size_(size),
        rng_(seed),
        base_date_(platform::base::EncodeDate(2024, 3, 4)) {}

  // Branches, Customers and Carriers read places_, and Items reads orders_, so those lists must be
  // filled first. Rows must also follow the rows their foreign keys name, such as PEDIDO after
  // FILIAL and CLIENTE; each step flushes its inserters before returning, so the next one finds
  // its parents written.
  void Run() {
    Places();
    Branches();
    OperationTypes();
    Customers();
    Carriers();
    Shipments();
    Grids();
    Orders();
    Items();
    Counters();
  }

 private:
  std::string Branch(int b) const { return Digits(b + 1, 4); }
  // One draw a statement: the order of operands of + is unspecified, the draws' is not.
  std::string Street() {
    std::string street = kStreets[static_cast<std::size_t>(rng_.Below(6))];
    return street + ", " + std::to_string(10 + rng_.Below(990));
  }
  std::string Plate() {
    std::string plate;
    for (int i = 0; i < 3; ++i) plate.push_back(static_cast<char>('A' + rng_.Below(26)));
    return plate + Digits(rng_.Below(10000), 4);
  }
  const Place& AnyPlace() {
    return places_[static_cast<std::size_t>(rng_.Below(size_.municipalities))];
  }
  std::string Cep() { return Digits(10000000 + rng_.Below(89999999), 8); }

  void Places() {
    BulkInserter rows(session_, "MUNICIPIO", {"CDPAIS", "SGESTADO", "CDMUNICIPIO", "NMMUNICIPIO"});
    for (int m = 0; m < size_.municipalities; ++m) {
      // States repeat every 8 rows and city names every 12. For m = 12 the state is "SC" (12 % 8 =
      // 4), the code "1100012" and the name "São Paulo 2", as 12 / 12 + 1 is 2.
      Place p{kStates[static_cast<std::size_t>(m) % kStates.size()], Digits(1100000 + m, 7)};
      std::string name = kCities[static_cast<std::size_t>(m) % kCities.size()];
      if (m >= static_cast<int>(kCities.size()))
        name += " " + std::to_string(m / kCities.size() + 1);
      rows.Add({kCountry, p.state, p.code, Ansi(name)});
      places_.push_back(std::move(p));
    }
    rows.Flush();
  }

  void Branches() {
    BulkInserter filial(session_, "FILIAL", {"CDFILIAL", "NMFILIAL"});
    for (int b = 0; b < size_.branches; ++b) {
      filial.Add(
          {Branch(b), Ansi("Filial " + kCities[static_cast<std::size_t>(b) % kCities.size()])});
    }
    // Both tables below refer to FILIAL, so its last batch has to go out first. They do not refer
    // to each other and can share a loop, whichever batch fills sooner.
    filial.Flush();
    BulkInserter address(session_, "ENDEFILI",
                         {"CDFILIAL", "NRSEQENDEFILI", "IDTPENDEFILI", "DSENDEFILI", "NRCEPFILI",
                          "CDMUNICIPIO", "CDPAIS", "SGESTADO"});
    BulkInserter parameters(session_, "PAREXPEDICAO",
                            {"CDFILIAL", "DSCODIGOUTILIZA", "IDEXITRANSPDIST"});
    for (int b = 0; b < size_.branches; ++b) {
      const Place& p = places_[static_cast<std::size_t>(b % size_.municipalities)];
      // The elements of a braced list are evaluated left to right, so Street() draws before Cep()
      // with any compiler. As ordinary function arguments their order would be unspecified.
      address.Add({Branch(b), "1", "P", Ansi(Street()), Cep(), p.code, kCountry, p.state});
      // Every fourth branch has no stop address: its transfers land in the error list.
      if (b % 4 != 3)
        address.Add({Branch(b), "2", "T", Ansi(Street()), Cep(), p.code, kCountry, p.state});
      parameters.Add({Branch(b), "API-" + Branch(b), rng_.Percent(50) ? "S" : "N"});
    }
    address.Flush();
    parameters.Flush();
  }

  void OperationTypes() {
    BulkInserter rows(session_, "TIPOOPERAC", {"CDTIPOOPER", "IDENTRSAIDOP", "IDORIGDESTOP"});
    rows.Add({"01", "S", "C"});
    rows.Add({"02", "S", "F"});
    rows.Add({"03", "S", "L"});
    rows.Add({"04", "S", Variant::Null()});
    rows.Add({"05", "E", "X"});
    rows.Flush();
  }

  void Customers() {
    BulkInserter cliente(session_, "CLIENTE",
                         {"CDCLIENTE", "NRINSJURCLIE", "NMFANTCLIE", "IDTPIJURCLIE"});
    // Addresses wait until every customer is written: batches of the two tables fill at
    // different rates, and an address must not reach the database before its customer.
    std::vector<std::vector<Variant>> addresses;
    for (int c = 0; c < size_.customers; ++c) {
      const std::string code = "C" + Digits(c + 1, 8);
      cliente.Add(
          {code, Digits(10000000000000LL + c * 97LL, 14),
           Ansi(kShops[static_cast<std::size_t>(rng_.Below(6))] + " " + std::to_string(c + 1)),
           c % 5 == 4 ? "F" : "J"});
      const Place& p = AnyPlace();
      // Some customers lack a stop address, some name a municipality nobody knows.
      const std::string type = c % 10 == 9 ? "C" : "T";
      // Customers at index 32, 65 and so on get the unknown code, which the schema accepts because
      // addresses have no foreign key on MUNICIPIO. The second address below keeps the real code
      // and is of type "C", so it never makes up for a missing "T".
      const std::string municipality = c % 33 == 32 ? kUnknownMunicipality : p.code;
      addresses.push_back(
          {code, "1", type, Ansi(Street()), Cep(), municipality, kCountry, p.state});
      if (c % 3 == 0)
        addresses.push_back({code, "2", "C", Ansi(Street()), Cep(), p.code, kCountry, p.state});
    }
    cliente.Flush();
    BulkInserter address(session_, "ENDECLIE",
                         {"CDCLIENTE", "NRSEQENDECLIE", "IDTPENDECLIE", "DSENDECLIE", "NRCEPCLIE",
                          "CDMUNICIPIO", "CDPAIS", "SGESTADO"});
    for (auto& row : addresses) address.Add(std::move(row));
    address.Flush();
  }

  void Carriers() {
    BulkInserter transport(session_, "TRANSPORT",
                           {"NRINSJURTRAN", "IDTPIJURTRAN", "DSENDETRAN", "SGESTADO", "CDPAIS",
                            "CDMUNICIPIO", "NRCEPTRAN"});
    for (int t = 0; t < size_.carriers; ++t) {
      const Place& p = AnyPlace();
      // VIATURA refers to its carrier by number and type, so the number is kept for the vehicles
      // and both tables write "J". The step of 131 keeps the numbers distinct.
      carriers_.push_back(Digits(20000000000000LL + t * 131LL, 14));
      transport.Add({carriers_.back(), "J", Ansi(Street()), p.state, kCountry, p.code, Cep()});
    }
    transport.Flush();
    BulkInserter viatura(session_, "VIATURA",
                         {"CDVIATURA", "QTCAPACIVIAT", "VRVOLUMEVIAT", "IDTPIJURTRAN",
                          "NRINSJURTRAN", "DSTIPOVEIC", "NRPLACA"});
    for (int v = 0; v < size_.vehicles; ++v) {
      const int capacity = kCapacities[static_cast<std::size_t>(rng_.Below(7))];
      const std::string plate = Plate();
      viatura.Add({Digits(v + 1, 4), static_cast<double>(capacity),
                   capacity / 250.0 + rng_.Below(10), "J",
                   carriers_[static_cast<std::size_t>(rng_.Below(size_.carriers))],
                   Ansi(kVehicleTypes[static_cast<std::size_t>(rng_.Below(5))]), plate});
    }
    viatura.Flush();
  }

  void Shipments() {
    BulkInserter rows(session_, "EXPEDICAO", {"NREXPEDICAO"});
    for (int e = 0; e < size_.shipments; ++e) rows.Add({Digits(e + 1, 10)});
    rows.Flush();
  }

  void Grids() {
    BulkInserter rows(
        session_, "GRADEDISTR",
        {"CDFILIAL", "NRGRADEDISTR", "DTHRGERGRADE", "IDSTATUSGRADE", "CDOPERLANCGRAD"});
    for (int g = 0; g < size_.grids; ++g) {
      // The day before the first delivery date, at a time worked out from g without a draw. For g
      // = 9 it is 17:03:57, since 63 % 60 is 3 and 117 % 60 is 57; that is also the first grid
      // with status "C".
      const double created =
          base_date_ - 1 + platform::base::EncodeTime(8 + g % 10, (g * 7) % 60, (g * 13) % 60);
      rows.Add({Branch(0), Digits(g + 1, 10), Variant::FromDateTime(created),
                g % 10 == 9 ? "C" : "A", "OPER" + Digits(g % 5 + 1, 2)});
    }
    rows.Flush();
  }

  OrderKind KindOf(int o) {
    // The first orders show each kind, whatever the seed.
    static constexpr OrderKind kFirst[] = {OrderKind::kCustomer, OrderKind::kTransfer,
                                           OrderKind::kUnlisted};
    // The second draw happens only when the first fails. Past the first three orders, about 85%
    // are for customers, 9% (60% of the other 15%) are transfers and 6% are unlisted.
    OrderKind kind = o < 3              ? kFirst[o]
                     : rng_.Percent(85) ? OrderKind::kCustomer
                     : rng_.Percent(60) ? OrderKind::kTransfer
                                        : OrderKind::kUnlisted;
    // With a single branch nobody can receive a transfer: Orders() would name Branch(1), "0002",
    // which FILIAL does not hold.
    if (kind == OrderKind::kTransfer && size_.branches < 2) kind = OrderKind::kCustomer;
    return kind;
  }

  void Orders() {
    BulkInserter rows(
        session_, "PEDIDO",
        {"NRPEDIDO", "CDFILIAL", "CDCLIENTE", "CDFILIALPED", "CDTIPOOPER", "IDENTRSAIDOP"});
    static const char* kCustomerTypes[] = {"01", "01", "02", "04"};
    for (int o = 0; o < size_.orders; ++o) {
      Order order{Digits(o + 1, 10), rng_.Below(size_.grids), rng_.Below(size_.delivery_days),
                  1 + rng_.Below(size_.max_items_per_order)};
      // Drawn for transfers too, although they do not use it. Moving the draw into the cases would
      // shift the later ones and change the rows of a given seed.
      const std::string customer = "C" + Digits(rng_.Below(size_.customers) + 1, 8);
      switch (KindOf(o)) {
        case OrderKind::kCustomer:
          rows.Add({order.number, Branch(0), customer, Variant::Null(),
                    kCustomerTypes[rng_.Below(4)], "S"});
          break;
        case OrderKind::kTransfer:
          // Adding 1 skips the sending branch: with 5 branches, a draw of 0 to 3 gives "0002" to
          // "0005".
          rows.Add({order.number, Branch(0), Variant::Null(),
                    Branch(1 + rng_.Below(size_.branches - 1)), "03", "S"});
          break;
        case OrderKind::kUnlisted:
          rows.Add({order.number, Branch(0), customer, Variant::Null(), "05", "E"});
          break;
      }
      orders_.push_back(order);
    }
    rows.Flush();
  }

  // Grid items, with delivery-order rows for every other grid and an itinerary for each
  // vehicle of those grids.
  void Items() {
    BulkInserter items(session_, "ITGRADEDISTR",
                       {"CDFILIAL", "NRGRADEDISTR", "NRPEDIDO", "NRITEMPED", "CDPRODUTO",
                        "CDVIATURA", "DTHRENTGRADE", "CDROTATRANS", "IDSTATUSITGR", "QTTRANSPITGR",
                        "VRPESTRANSPITGR", "VRVOLTRANSPITGR", "IDRETGRADEDISTR"});
    BulkInserter stops(session_, "ORDEMENTREGRADE",
                       {"CDFILIAL", "NRGRADEDISTR", "NRPEDIDO", "NRITEMPED", "CDVIATURA",
                        "CDPRODUTO", "NRORDENTREGRADE", "QTTEMPTOTALGRAD", "QTDISTTOTALGRAD"});
    // Several items of a grid can ride on one vehicle; the set reduces them to one itinerary, and
    // its sorted order makes the inserts repeatable.
    std::set<std::pair<int, int>> routed_vehicles;  // (grid, vehicle), in order
    for (std::size_t o = 0; o < orders_.size(); ++o) {
      const Order& order = orders_[o];
      const std::string grid = Digits(order.grid + 1, 10);
      const bool routed = order.grid % 2 == 0;
      const Variant delivery = Variant::FromDateTime(base_date_ + order.day);
      for (int k = 1; k <= order.items; ++k) {
        const std::string product = "P" + Digits(rng_.Below(5000) + 1, 6);
        const double unit_weight = (1 + rng_.Below(200)) * 0.25;
        const double unit_volume = (1 + rng_.Below(100)) * 0.001;
        const int first = rng_.Below(size_.vehicles);
        // Half of the items are split over two vehicles. The offset of 1 to vehicles - 1 never
        // leads back to the first: with 4 vehicles, first = 3 and a draw of 2 give (3 + 1 + 2) % 4
        // = 2. A repeat would break the primary key, which includes the vehicle.
        const int second = size_.vehicles > 1 && rng_.Percent(50)
                               ? (first + 1 + rng_.Below(size_.vehicles - 1)) % size_.vehicles
                               : -1;
        for (const int vehicle : {first, second}) {
          if (vehicle < 0) continue;
          // Gives 1 to 40, drawn anew for each vehicle. The table's check refuses a quantity of 0.
          const double quantity = 1 + rng_.Below(40);
          items.Add({Branch(0), grid, order.number, std::to_string(k), product,
                     Digits(vehicle + 1, 4), delivery, "R" + Digits(rng_.Below(50) + 1, 3),
                     rng_.Percent(95) ? "A" : "C", quantity, quantity * unit_weight,
                     quantity * unit_volume, rng_.Percent(20) ? "T" : "F"});
          if (!routed) continue;
          const bool totals = order.grid % 4 == 0;
          // The stop number comes from the order's index, so an order keeps it across its items
          // and vehicles; after "50" the numbers start again at "01".
          stops.Add({Branch(0), grid, order.number, std::to_string(k), Digits(vehicle + 1, 4),
                     product, Digits(static_cast<long long>(o % 50) + 1, 2),
                     totals ? Variant("180") : Variant::Null(),
                     totals ? Variant("75.5") : Variant::Null()});
          routed_vehicles.insert({order.grid, vehicle});
        }
      }
    }
    items.Flush();
    stops.Flush();
    BulkInserter itinerary(session_, "ITINERARIOGRADE",
                           {"NRGRADEDISTR", "CDFILIAL", "NRPEDIDO", "CDVIATURA", "DSITINERAGRADE",
                            "NRITEMPED", "CDPRODUTO", "NRORDENTREGRADE"});
    for (const auto& [grid, vehicle] : routed_vehicles) {
      const std::string text = platform::base::Utf8ToAnsi(
          "Itinerário da viatura " + Digits(vehicle + 1, 4) + " na grade " + Digits(grid + 1, 10));
      itinerary.Add({Digits(grid + 1, 10), Branch(0), Variant::Null(), Digits(vehicle + 1, 4),
                     platform::base::Bytes(text.begin(), text.end()), Variant::Null(),
                     Variant::Null(), Variant::Null()});
    }
    itinerary.Flush();
  }

  void Counters() {
    BulkInserter rows(session_, "CONTADOR", {"NMCONTADOR", "NRSEQUENCIAL", "DSSEQUENCIALALFA"});
    for (int b = 0; b < size_.branches; ++b) {
      // The first branch starts at the number of its last grid, so that the next number drawn is
      // free: 2 grids leave the counter at 2. The other branches have no grids and start at 0.
      rows.Add({"GRADEDISTR" + Branch(b), static_cast<std::int64_t>(b == 0 ? size_.grids : 0),
                Variant::Null()});
    }
    rows.Flush();
  }

  Session& session_;
  DemoSize size_;
  DemoRandom rng_;
  platform::base::TDateTime base_date_;
  std::vector<Place> places_;
  std::vector<std::string> carriers_;
  std::vector<Order> orders_;
};

}  // namespace

void FillDemoData(Session& session, const DemoSize& size, std::uint64_t seed) {
  // SQLite's default page cache (2 MB) spills to the log over and over in one large
  // transaction; a large branch loads several times faster with room for its indexes.
  std::optional<Variant> cache_size;
  if (session.Kind() == platform::dbserver::EngineKind::kSqlite) {
    // Read before it is changed, so that it can be put back. SQLite takes a negative cache_size as
    // KiB, so -262144 allows 256 MB, and a positive one as pages; either form can be written back
    // as read.
    cache_size = session.Execute("PRAGMA cache_size").rows.at(0).at(0);
    session.Execute("PRAGMA cache_size = -262144");
  }
  // Does nothing on other engines, where cache_size stays empty. Both the failure and the success
  // path call it, because the setting belongs to the connection and outlives the transaction.
  const auto restore_cache = [&] {
    if (cache_size) session.Execute("PRAGMA cache_size = " + cache_size->AsString());
  };
  session.Begin();
  try {
    DemoGenerator(session, size, seed).Run();
    session.Commit();
  } catch (...) {
    if (session.InTransaction()) session.Rollback();
    restore_cache();
    throw;
  }
  // The statistics below wait for the commit because PostgreSQL refuses VACUUM inside a
  // transaction block. An error there leaves the committed rows in place.
  restore_cache();
  // Statistics for the planners: without them PostgreSQL walks every grid of the branch
  // for each vehicle of the vehicle list instead of using the vehicle's index. VACUUM
  // marks the new pages all-visible, so that PostgreSQL can answer from the index alone.
  session.ExecuteScript(
      session.Kind() == platform::dbserver::EngineKind::kPostgreSql ? "VACUUM ANALYZE" : "ANALYZE");
}

}  // namespace db
