/*
 * Runs textual component descriptions through the reader and checks the resulting tree, the order
 * of events and the errors. A good description creates components, sets their properties, resolves
 * references after the whole text and then calls Loaded. The test classes write these steps to the
 * shared Log, which is compared line by line. A broken description must report its exact position
 * and leave the module as it was before the read. The classes have to be registered first, since
 * the texts name them.
 */
#include "platform/component/reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/component/data_module.h"
#include "platform/component/resources.h"
#include "test_classes.h"

namespace platform::component::fixture {
namespace {

class ReaderTest : public ::testing::Test {
 protected:
  // The log is shared by the whole process, so entries of an earlier test must go before the exact
  // comparisons here.
  void SetUp() override {
    RegisterTestClasses();
    Log().clear();
  }
};

TEST_F(ReaderTest, ModuleDescriptionBuildsTheTreeResolvesReferencesAndLoadsInOrder) {
  // CreateDataModule finds the text among the embedded resources by name and returns a module that
  // has finished loading.
  std::unique_ptr<TTestModule> module = CreateDataModule<TTestModule>("test_module.txt");

  // Every object of the description is owned by the root, in reading order, and bound to
  // the root's field of its name.
  std::vector<std::string> names;
  for (int i = 0; i < module->ComponentCount(); ++i) names.push_back(module->Components(i).Name());
  EXPECT_EQ(names, (std::vector<std::string>{"prvVeiculo", "conTeste", "xqryVeiculo",
                                             "xqryVeiculoCDVIATURA"}));
  EXPECT_EQ(module->Name(), "TestModule");
  EXPECT_EQ(module->Height(), 300);
  // The index is 1 because prvVeiculo stands first in the description and components keep reading
  // order.
  ASSERT_EQ(module->conTeste, &module->Components(1));
  ASSERT_EQ(module->xqryVeiculo, &module->Components(2));
  TTestConnection& connection = *module->conTeste;
  TTestQuery& query = *module->xqryVeiculo;

  // A forward reference to a sub-component, and a plain one.
  EXPECT_EQ(dynamic_cast<TTestProvider&>(module->Components(0)).DataSet(), &query.Query());
  EXPECT_EQ(query.Connection(), &connection);
  // The reference was set through SetConnection, which also registers the query with its
  // connection; writing the pointer alone would leave this at 0.
  EXPECT_EQ(connection.QueryCount(), 1);
  auto& field = dynamic_cast<TTestField&>(module->Components(3));
  // The field is nested in the query but owned by the root. Parent records the nesting, handed
  // over by ReadFinished.
  EXPECT_EQ(field.Parent(), &query);
  EXPECT_EQ(field.Size(), 4);

  EXPECT_EQ(connection.ServerType(), xdtCR_MSSQL);
  EXPECT_EQ(connection.Options(), (TSet<TTestOption>{coPooling, coReadOnly}));
  EXPECT_EQ(connection.Timeout(), -30);
  EXPECT_EQ(connection.Ratio(), 150.0);
  EXPECT_EQ(connection.Mask(), 0x7FFF);
  EXPECT_TRUE(connection.Pooled());
  EXPECT_EQ(connection.Database(), "Filial S\xE3o Paulo");  // UTF-8 source, Windows-1252 inside

  ASSERT_EQ(query.SQL().Count(), 3);
  EXPECT_EQ(query.SQL()[2], " WHERE NMVIATURA = 'Cami\xE3o'   AND QTPESO > 0");
  // The three lines arrive as one assignment, so the list reports a single change and not one for
  // each line.
  EXPECT_EQ(query.SQLChanges(), 1);
  ASSERT_EQ(query.Params().Count(), 2);
  const auto& second = dynamic_cast<const TTestParam&>(query.Params().Items(1));
  EXPECT_EQ(second.Name(), "P_NRGRADE");
  EXPECT_EQ(second.DataType(), ftInteger);
  // References inside collection items are resolved as well, not just those of components.
  EXPECT_EQ(second.Source(), &connection);
  EXPECT_TRUE(query.Options().KeepPrepared);
  EXPECT_EQ(query.Options().FetchRows, 50);
  EXPECT_EQ(query.Blob(), (base::Bytes{0x0A, 0x1B, 0x2C, 0xFF}));
  // #231 is a Latin-1 code point, #8364 the euro sign (0x80 in the code page), and what the
  // code page lacks, written raw or as #1046, becomes '?'.
  EXPECT_EQ(query.Description(), "Pre\xE7o \x80 5\r\n??");

  // Events are bound to the root's methods by name.
  EXPECT_EQ(connection.BeforeConnect().MethodName(), "conTesteBeforeConnect");
  // The handler counts only calls whose sender is conTeste, so this also proves that the module's
  // field was bound.
  connection.BeforeConnect()(&connection);
  EXPECT_EQ(module->connects, 1);
  // Only TestModuleCreate raises this counter, so the creation event has fired exactly once by
  // now.
  EXPECT_EQ(module->creates, 1);
  EXPECT_EQ(module->OnCreate().MethodName(), "TestModuleCreate");

  // References are resolved after the whole text, while everything is still loading (no
  // longer reading); then Loaded runs in creation order, the root first.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Read xqryVeiculoCDVIATURA in xqryVeiculo loading reading",
                       "DataSet of prvVeiculo := Query loading",
                       "Connection of xqryVeiculo := conTeste loading",
                       "Loaded TestModule",
                       "Loaded prvVeiculo on Query",
                       "Loaded conTeste",
                       "Loaded xqryVeiculo",
                       "Loaded xqryVeiculoCDVIATURA",
                   }));
  // Both loading flags must be gone at the end, on the root and on every component it owns.
  EXPECT_TRUE(module->ComponentState().Empty());
  for (int i = 0; i < module->ComponentCount(); ++i) {
    EXPECT_TRUE(module->Components(i).ComponentState().Empty()) << i;
  }
}

// The smallest modules around one property line: line 3 of a connection, line 5 of a query.
std::string WithConnection(const std::string& property) {
  // The property is indented by four spaces, so it starts at column 5. In "Timeout = 'five'" the
  // value comes ten characters later, at column 15.
  const std::string head =
      "object TestModule: TTestModule\n"
      "  object conTeste: TTestConnection\n";
  return head + "    " + property + "\n  end\nend\n";
}

std::string WithQuery(const std::string& property) {
  const std::string head =
      "object TestModule: TTestModule\n"
      "  object conTeste: TTestConnection\n"
      "  end\n"
      "  object xqryVeiculo: TTestQuery\n";
  return head + "    " + property + "\n  end\n  object prvVeiculo: TTestProvider\n  end\nend\n";
}

TEST_F(ReaderTest, BrokenDescriptionsFailAtTheirLineAndColumnLeavingNothingBehind) {
  struct Case {
    std::string text;
    int line;
    int column;
    // Holds the text without position or file name. When a setter throws, the reader puts "Cannot
    // set" and the property name before the setter's own message.
    std::string reason;
  } cases[] = {
      // Syntax.
      {WithConnection("Database = 'abc"), 3, 16, "Unterminated string"},
      {WithConnection("Database = 'S\xC3\xA3o' + 5"), 3, 24, "String expected after '+'"},
      {WithConnection("Database = #"), 3, 16, "Character code expected after '#'"},
      {WithConnection("Mask = $"), 3, 12, "Hexadecimal digits expected after '$'"},
      {WithQuery("Blob = {ABC}"), 5, 12, "Binary data with an odd number of digits"},
      {"object TestModule: TTestModule\n  inherited conTeste: TTestConnection\n  end\nend\n", 2, 3,
       "'inherited' descriptions are not supported"},
      {"object TestModule: TTestModule\n  object conTeste: TTestConnection\n  end\n", 4, 1,
       "'end' expected before the end of the text"},
      {"object TestModule: TTestModule\nend\nend\n", 3, 1, "Text after the final 'end'"},
      {WithQuery("object f: TTestField\n    end\n    Description = 'x'"), 7, 5,
       "Properties must come before the nested objects"},
      {"\xEF\xBB\xBFobject TestModule: TTestModule\r\n  object conTeste: TTestConnection\r\n"
       "    Colour = 5\r\n  end\r\nend\r\n",
       3, 5, "TTestConnection has no property Colour"},
      // Classes and names.
      {"object TestModule: TOtherModule\nend\n", 1, 20,
       "The description is of a TOtherModule, not of a TTestModule"},
      {"object TestModule: TTestModule\n  object conX: TNoSuchClass\n  end\nend\n", 2, 16,
       "Class TNoSuchClass not found"},
      {"object TestModule: TTestModule\n  object conX: TTestNamedOnly\n  end\nend\n", 2, 16,
       "Class TTestNamedOnly cannot be created by name"},
      {"object TestModule: TTestModule\n  object conTeste: TTestConnection\n  end\n"
       "  object CONTESTE: TTestConnection\n  end\nend\n",
       4, 10, "A component named CONTESTE already exists"},
      // Properties and values.
      {WithConnection("Timeout = 'five'"), 3, 15,
       "Invalid value for property Timeout: integer expected"},
      {WithConnection("Timeout = 99999999999"), 3, 15,
       "Value 99999999999 out of range for property Timeout (-2147483648..2147483647)"},
      {WithConnection("Pooled = Yes"), 3, 14,
       "Invalid value for property Pooled: Boolean expected"},
      {WithConnection("ServerType = xdtDB2"), 3, 18, "xdtDB2 is not a value of TTestServerType"},
      {WithConnection("Options = [coPooling, coTurbo]"), 3, 27,
       "coTurbo is not a value of TTestOptions"},
      {WithConnection("Timeout.Value = 1"), 3, 13,
       "Property Timeout (integer) has no property Value"},
      {WithConnection("Database = 'forbidden'"), 3, 16,
       "Cannot set Database: Database forbidden is not allowed"},
      {WithQuery("SQL.Strings = ( 'a' 5 )"), 5, 25,
       "Invalid value in string list SQL: string expected"},
      {WithQuery("Options = 5"), 5, 15,
       "Property Options is an object: set its properties one by one"},
      {WithQuery("Params = < item Colour = 1 end >"), 5, 21, "TTestParam has no property Colour"},
      // Events.
      {WithConnection("BeforeConnect = NoSuchMethod"), 3, 21,
       "TTestModule has no method NoSuchMethod"},
      {WithConnection("BeforeConnect = Tally"), 3, 21,
       "Method Tally does not have the parameters of event BeforeConnect"},
      // References, resolved after the whole text.
      {WithQuery("Connection = conNada"), 5, 18, "Unresolved reference to conNada"},
      {WithQuery("Connection = prvVeiculo"), 5, 18,
       "Cannot set Connection: prvVeiculo is a TTestProvider, not a TTestConnection"},
      {WithQuery("Connection = xqryVeiculo.Nada"), 5, 18,
       "Unresolved reference to xqryVeiculo.Nada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared for each case, because the last check of the loop looks through the log for Loaded
    // entries.
    Log().clear();
    TTestModule module;
    // The texts name their root TestModule, so finding "Before" afterwards shows that the root's
    // name was put back.
    module.SetName("Before");
    try {
      ReadComponent(module, c.text, "broken.txt");
      // Records the failure without leaving the test, so the checks below and the remaining cases
      // still run.
      ADD_FAILURE() << "read did not fail";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_EQ(e.Column(), c.column);
      EXPECT_EQ(e.Reason(), c.reason);
      // The full message joins file, line, column and reason, as in "broken.txt:3:16: Unterminated
      // string".
      EXPECT_EQ(e.Message(), "broken.txt:" + std::to_string(c.line) + ":" +
                                 std::to_string(c.column) + ": " + c.reason);
    }
    // This must hold for the late failures too: an unresolved reference is noticed only after all
    // components of the text have been created.
    EXPECT_EQ(module.ComponentCount(), 0);
    EXPECT_EQ(module.conTeste, nullptr);
    EXPECT_EQ(module.xqryVeiculo, nullptr);
    EXPECT_EQ(module.Name(), "Before");
    EXPECT_TRUE(module.ComponentState().Empty());
    // Loaded may not run for any component unless the whole text was read and its references were
    // resolved.
    for (const std::string& entry : Log()) EXPECT_EQ(entry.find("Loaded"), std::string::npos);
  }
}

// A collection assigned twice used to keep the references of its first items pending, and
// setting them after the whole text wrote into items already freed.
TEST_F(ReaderTest, ACollectionAssignedTwiceKeepsOnlyTheSecondItems) {
  TTestModule module;
  ReadComponent(module,
                "object TestModule: TTestModule\n"
                "  object conTeste: TTestConnection\n"
                "  end\n"
                "  object xqryVeiculo: TTestQuery\n"
                "    Params = < item Name = 'P_A' Source = conTeste end >\n"
                "    Params = < item Name = 'P_B' end item Source = conTeste end >\n"
                "  end\n"
                "end\n",
                "twice.txt");
  const TCollection& params = module.xqryVeiculo->Params();
  // The second list replaces the first; appending would give three items.
  ASSERT_EQ(params.Count(), 2);
  EXPECT_EQ(dynamic_cast<const TTestParam&>(params.Items(0)).Name(), "P_B");
  // The first list had a Source on its first item and the second list has none there. Null shows
  // that the earlier reference was not carried over by position.
  EXPECT_EQ(dynamic_cast<const TTestParam&>(params.Items(0)).Source(), nullptr);
  EXPECT_EQ(dynamic_cast<const TTestParam&>(params.Items(1)).Source(), module.conTeste);
}

TEST_F(ReaderTest, FailureInLoadedPropagatesUnchangedAndDestroysTheReadComponents) {
  TTestModule module;
  const char* text =
      "object TestModule: TTestModule\n"
      "  object conTeste: TTestConnection\n"
      "    FailOnLoad = True\n"
      "  end\n"
      "  object xqryVeiculo: TTestQuery\n"
      "    Connection = conTeste\n"
      "  end\n"
      "end\n";
  // An exception from Loaded keeps its own type, unlike one from a property setter, which the
  // reader turns into an EReadError with a position.
  EXPECT_THROW(ReadComponent(module, text, "failing.txt"), base::EDatabaseError);
  EXPECT_EQ(module.ComponentCount(), 0);
  EXPECT_EQ(module.conTeste, nullptr);
  // The reference is set before any Loaded call. conTeste writes its entry and then throws, so the
  // query, created later, never gets its turn. Destruction runs backwards from the last created,
  // which lets the query leave the connection's list while the connection still exists.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Connection of xqryVeiculo := conTeste loading",
                       "Loaded TestModule",
                       "Loaded conTeste",
                       "Destroyed xqryVeiculo",
                       "Destroyed Query",
                       "Destroyed conTeste",
                   }));
}

TEST_F(ReaderTest, EmbeddedResourcesAreFoundByNameIgnoringCase) {
  // The expected text is exactly 30 characters long, so only the opening of the resource is
  // compared.
  EXPECT_EQ(GetResource("TEST_MODULE.TXT").substr(0, 30), "object TestModule: TTestModule");
  EXPECT_FALSE(FindResource("missing.txt").has_value());
  // FindResource reports a missing name with an empty optional; GetResource and CreateDataModule
  // throw instead.
  EXPECT_THROW(GetResource("missing.txt"), EResourceError);
  EXPECT_THROW(CreateDataModule<TTestModule>("missing.txt"), EResourceError);

  static const char kFirst[] = "first";
  static const char kSecond[] = "second";
  RegisterResource("twice.txt", kFirst);
  // Registering the same content again under the same name, in other letters, is accepted.
  RegisterResource("TWICE.txt", kFirst);
  EXPECT_EQ(GetResource("twice.txt"), "first");
  // Different content under a taken name is not refused here. The conflict comes out at the
  // lookup, which throws instead of choosing one of the two.
  RegisterResource("twice.txt", kSecond);
  EXPECT_THROW(FindResource("twice.txt"), EResourceError);
}

}  // namespace
}  // namespace platform::component::fixture
