// AppServer: the IAppServer operations over the exported providers of a data module,
// found by name, with the parameters of a dataset that offers them.
#include "platform/broker/provider/app_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/base/errors.h"
#include "platform/broker/provider/dataset_provider.h"
#include "platform/broker/provider/provider_support.h"
#include "platform/data/params.h"
#include "tests/data/memory_dataset.h"

namespace platform::broker {
namespace {

using base::Variant;
using base::VariantArray;
using data::testing::TMemoryDataSet;

// Turns a failure into a value the tests can compare: the message of a thrown base::Exception, or
// "(no error)" when the action completes, so an expected error that never comes shows as a
// mismatch. Exceptions of other types pass through to the test framework.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const base::Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// A query of branches that keeps the rows of the branch its parameter names, and counts
// how often its statement was executed.
class TBranchQuery : public TMemoryDataSet, public ProviderSupport {
 public:
  TBranchQuery() {
    params.CreateParam(data::ftString, "P_CDFILIAL", data::ptInput);
    columns = {{"CDFILIAL", data::ftString, 4}, {"NMFILIAL", data::ftString, 20}};
  }
  data::TParams* PSGetParams() override { return &params; }
  void PSSetCommandText(const std::string& text) override { command_text = text; }
  void PSExecute() override { ++executed; }

  data::TParams params;
  std::string command_text;
  int executed = 0;

 protected:
  // Rebuilds the rows from the parameter's value at each open, so a new value shows up only when
  // the query is opened again. With "0002" the result is the single row {"0002", "Filial 0002"}; a
  // value matching neither code gives an empty result.
  void InternalOpen() override {
    TMemoryDataSet::InternalOpen();
    rows.clear();
    for (const char* code : {"0001", "0002"}) {
      if (params[0].AsString() == code) rows.push_back({code, std::string("Filial ") + code});
    }
  }
};

struct Module {
  Module() {
    // The root component takes ownership here; branches and the providers keep plain pointers to
    // the same query. Because all three providers share it, what any of them does to it can be
    // read through branches.
    auto& query = root.InsertComponent(std::make_unique<TBranchQuery>());
    query.SetName("xqryFilial");
    branches = &query;
    const auto provider = [&](const char* name, bool exported) -> TDataSetProvider& {
      auto& added = root.InsertComponent(std::make_unique<TDataSetProvider>());
      added.SetName(name);
      added.SetExported(exported);
      added.SetDataSet(&query);
      return added;
    };
    provider("dspFilial", true);
    provider("dspInterno", false);
    // Only this provider accepts command text from outside, which lets a test send the same
    // statement through two providers and see the option alone decide.
    provider("dspFilial2", true).SetOptions({poAllowCommandText});
  }

  // Must stay declared before app_server, which is initialised from it. The server is built while
  // root is still empty, as the constructor body runs after the members, so the tests depend on it
  // finding components added later.
  component::TComponent root;
  TBranchQuery* branches = nullptr;
  AppServer app_server{root};
};

// Builds the parameter list in the form AS_GetParams hands back: an outer array with one inner
// array per parameter, holding name, value, data type and kind.
Variant Params(const char* branch) {
  return VariantArray{VariantArray{"P_CDFILIAL", branch, static_cast<int>(data::ftString),
                                   static_cast<int>(data::ptInput)}};
}

TEST(AppServer, ListsAndFindsExportedProvidersOnly) {
  Module module;
  const Variant names = module.app_server.AS_GetProviderNames();
  EXPECT_EQ(names, Variant(VariantArray{"dspFilial", "dspFilial2"}));

  // Four ways to miss: a provider that is not exported, a name nobody has, a component that is not
  // a provider, and an empty name. Each gets the same message, so the answer does not reveal which
  // case it was.
  for (const char* name : {"dspInterno", "dspNada", "xqryFilial", ""}) {
    SCOPED_TRACE(name);
    Variant params, owner;
    int count = -1;
    EXPECT_EQ(MessageOf([&] {
                module.app_server.AS_GetRecords(name, -1, count, 0, {}, params, owner);
              }),
              std::string("Provider not exported: ") + name);
    EXPECT_EQ(MessageOf([&] { module.app_server.AS_ApplyUpdates(name, {}, 0, count, owner); }),
              std::string("Provider not exported: ") + name);
    EXPECT_EQ(MessageOf([&] { module.app_server.AS_Execute(name, {}, params, owner); }),
              std::string("Provider not exported: ") + name);
  }
}

TEST(AppServer, GetRecordsGivesTheParametersToTheDatasetByProviderName) {
  Module module;
  Variant params = Params("0002");
  Variant owner;
  int recs_out = -1;
  // The upper-case name still reaches dspFilial, so lookup ignores case. The count of -1 asks for
  // all rows.
  const Variant packet =
      module.app_server.AS_GetRecords("DSPFILIAL", -1, recs_out, 0, {}, params, owner);
  EXPECT_EQ(recs_out, 1);
  ASSERT_EQ(PacketFromVariant(packet).Rows().size(), 1u);
  EXPECT_EQ(PacketFromVariant(packet).Rows()[0].values[0], Variant("0002"));
  // The value sent with the previous call stays in the query's own parameters, from where it is
  // read back.
  EXPECT_EQ(module.app_server.AS_GetParams("dspFilial", owner), Params("0002"));

  Variant unknown = VariantArray{VariantArray{"P_NADA", "x"}};
  EXPECT_EQ(MessageOf([&] {
              module.app_server.AS_GetRecords("dspFilial", -1, recs_out, 0, {}, unknown, owner);
            }),
            "Parameter 'P_NADA' not found");
}

TEST(AppServer, CommandTextNeedsTheProvidersPermission) {
  Module module;
  Variant params, owner;
  EXPECT_EQ(MessageOf([&] {
              module.app_server.AS_Execute("dspFilial", "DELETE FROM FILIAL", params, owner);
            }),
            "CommandText changes are not allowed");
  // Refusal has to come before execution; an error raised after the statement ran would leave 1
  // here.
  EXPECT_EQ(module.branches->executed, 0);
  module.app_server.AS_Execute("dspFilial2", "DELETE FROM FILIAL", params, owner);
  EXPECT_EQ(module.branches->command_text, "DELETE FROM FILIAL");
  EXPECT_EQ(module.branches->executed, 1);
}

TEST(AppServer, ApplyUpdatesAndDataRequestReachTheProvider) {
  Module module;
  // The cast is unchecked and relies on Module having created dspFilial as a TDataSetProvider.
  auto& provider = static_cast<TDataSetProvider&>(*module.root.FindComponent("dspFilial"));
  provider.SetOnDataRequest(TDataRequestEvent(
      [](component::TObject*, const Variant& input, Variant& result) { result = input; }));
  EXPECT_EQ(module.app_server.AS_DataRequest("dspFilial", "eco"), Variant("eco"));

  TClientDataSet client;
  client.FieldDefs().Add("CDFILIAL", data::ftString, 4);
  client.CreateDataSet();
  client.Append();
  client.FieldByName("CDFILIAL").SetAsString("0003");
  client.Post();
  int error_count = -1;
  Variant owner;
  const Variant errors =
      module.app_server.AS_ApplyUpdates("dspFilial", client.Delta(), 0, error_count, owner);
  EXPECT_EQ(error_count, 1);  // no handler applies it
  EXPECT_EQ(PacketFromVariant(errors).Rows().size(), 1u);
}

}  // namespace
}  // namespace platform::broker
