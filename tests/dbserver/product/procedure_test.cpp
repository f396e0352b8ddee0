// Procedures of the stand-ins: described and called as each product does, with a body from
// a procedure table. The counter body here is a fixture for the plumbing.
#include <gtest/gtest.h>

#include "platform/base/errors.h"
#include "tests/dbserver/product/product_fixture.h"

namespace platform::dbserver::testing {
namespace {

using base::Variant;

// Adds `P_QTDE` to the counter named `P_CONTADOR` (a new counter starts at 0) and answers
// its new value; a null counter name answers null.
void CountBody(ProcedureCall& call) {
  const Variant& name = call.Input("P_CONTADOR");
  // Answers before the quantity is read and before any statement runs, so no counter is made for a
  // null name.
  if (name.IsNull()) return call.SetOutput("P_SEQUENCIAL", Variant::Null());
  // The cast drops any fraction, so 2.9 counts as 2.
  const auto quantity = static_cast<std::int64_t>(call.Input("P_QTDE").AsFloat());
  // Updating first and inserting only when no row came back lets one body serve new and existing
  // counters. RETURNING gives the new value without a second read: a counter at 1 with quantity 2
  // answers 3.
  Result r = call.Execute(
      "UPDATE CONTADOR_TESTE SET NRSEQUENCIAL = NRSEQUENCIAL + $2 WHERE NMCONTADOR = $1 "
      "RETURNING NRSEQUENCIAL",
      {name, quantity});
  if (r.rows.empty()) {
    // A new counter starts at 0, so its first value is the quantity itself.
    r = call.Execute("INSERT INTO CONTADOR_TESTE VALUES ($1, $2) RETURNING NRSEQUENCIAL",
                     {name, quantity});
  }
  call.SetOutput("P_SEQUENCIAL", std::to_string(r.rows.at(0).at(0).AsInt64()));
}

// Writes a counter, then writes it again, which its key refuses.
void FailingBody(ProcedureCall& call) {
  // This write succeeds and is there to be undone: the test checks that it does not outlive the
  // failure of the next one.
  call.Execute("INSERT INTO CONTADOR_TESTE VALUES ('X', 1)");
  call.Execute("INSERT INTO CONTADOR_TESTE VALUES ('X', 2)");
}

class ProcedureTest : public ProductTest {
 protected:
  // The base SetUp must come first because it opens engine_, through which the counter table is
  // made.
  void SetUp() override {
    ProductTest::SetUp();
    engine_->ExecuteScript(
        "CREATE TABLE CONTADOR_TESTE (NMCONTADOR VARCHAR(30) NOT NULL, NRSEQUENCIAL BIGINT NOT "
        "NULL, CONSTRAINT PK_CONTADOR_TESTE PRIMARY KEY (NMCONTADOR))");
    procedures_.Register({kNovoCodigo, CounterProcedureParameters(), CountBody});
    procedures_.Register({"FALHA", {}, FailingBody});
  }

  // SQL Server's parameters carry an "@", as in @P_QTDE; Oracle's are the plain names.
  std::string Name(const std::string& parameter) const {
    return case_.product == Product::kMsSql ? "@" + parameter : parameter;
  }
  int Own(int oracle, int mssql) const {
    return case_.product == Product::kOracle ? oracle : mssql;
  }

  // Returns 0 when the call succeeds, after recording a failure, and then leaves `message` as it
  // was.
  int FailureOf(ProductSession& s, const std::string& procedure, const NamedValues& values,
                std::string* message = nullptr) {
    try {
      s.CallProcedure(procedure, values);
    } catch (const base::ENativeDatabaseError& e) {
      if (message) *message = e.Message();
      return e.ErrorCode();
    }
    ADD_FAILURE() << procedure << " did not fail";
    return 0;
  }

  // Sessions receive its address through Connect, so it must outlive them; as a fixture member it
  // does, since the tests hold their sessions in local variables.
  ProcedureTable procedures_;
};

INSTANTIATE_TEST_SUITE_P(Products, ProcedureTest, ::testing::ValuesIn(AllCases()), CaseName);

TEST_P(ProcedureTest, DescribeListsTheParametersAsTheProductNamesThem) {
  const auto s = Connect(&procedures_);
  // The bare name and the name qualified by an accepted owner must describe the same procedure, in
  // either letter case on Oracle.
  const std::vector<std::string> names =
      case_.product == Product::kOracle
          ? std::vector<std::string>{"NOVO_CODIGO", "novo_codigo", "GRADE.NOVO_CODIGO"}
          : std::vector<std::string>{"NOVO_CODIGO", "dbo.NOVO_CODIGO", "grade.NOVO_CODIGO"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::vector<ProcedureParameter> p = s->DescribeProcedure(name);
    // Fatal, unlike the checks after it, because p[0] to p[2] would otherwise be read out of
    // bounds.
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].name, Name("P_CONTADOR"));
    EXPECT_EQ(p[0].type, ColumnType::kText);
    EXPECT_EQ(p[0].direction, ParameterDirection::kInput);
    EXPECT_EQ(p[1].name, Name("P_SEQUENCIAL"));
    EXPECT_EQ(p[1].direction, ParameterDirection::kOutput);
    EXPECT_EQ(p[2].name, Name("P_QTDE"));
    EXPECT_EQ(p[2].type, ColumnType::kFloat);
  }
  // An existing procedure under a foreign owner is as unknown as a name that does not exist.
  for (const char* unknown : {"NAO_EXISTE", "OUTRO.NOVO_CODIGO"}) {
    SCOPED_TRACE(unknown);
    try {
      s->DescribeProcedure(unknown);
      ADD_FAILURE() << "described";
    } catch (const base::ENativeDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), Own(20003, 50003));
      EXPECT_EQ(s->LastErrorCode(), Own(20003, 50003));
    }
  }
}

TEST_P(ProcedureTest, CallPassesInputsByNameAndReturnsTheOutputs) {
  const auto s = Connect(&procedures_);
  // Passes the quantity ahead of the output parameter, the reverse of the described order, so a
  // call that matched by position would fail. The output is given a null and comes back as the
  // only value.
  const auto draw = [&](const std::string& counter_parameter, double quantity) {
    const NamedValues out =
        s->CallProcedure(kNovoCodigo, {{counter_parameter, "GRADEDISTR0001"},
                                       {Name("P_QTDE"), quantity},
                                       {Name("P_SEQUENCIAL"), Variant::Null()}});
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(out.at(0).name, Name("P_SEQUENCIAL"));
    return out.at(0).value.AsString();
  };
  EXPECT_EQ(draw(Name("P_CONTADOR"), 1), "1");
  EXPECT_EQ(draw("P_CONTADOR", 2), "3");  // SQL Server: the "@" may be left out
  // Inside the caller's transaction the body's work is the caller's to undo.
  s->StartTransaction();
  // The counter stands at 3 here. The call makes it 4, the rollback returns it to 3, and the next
  // call therefore answers 4 again and not 5.
  EXPECT_EQ(draw(Name("P_CONTADOR"), 1), "4");
  s->Rollback();
  EXPECT_EQ(draw(Name("P_CONTADOR"), 1), "4");
}

TEST_P(ProcedureTest, EmptyTextInputIsNullWhereTheProductSaysSo) {
  const auto s = Connect(&procedures_);
  const NamedValues out =
      s->CallProcedure(kNovoCodigo, {{Name("P_CONTADOR"), ""}, {Name("P_QTDE"), 1.0}});
  // Where empty is null, the body takes its null branch and answers null. Otherwise the empty text
  // is the name of a new counter, whose first value is 1.
  if (case_.EmptyTextIsNull()) {
    EXPECT_TRUE(out.at(0).value.IsNull());
  } else {
    EXPECT_EQ(out.at(0).value.AsString(), "1");
  }
}

TEST_P(ProcedureTest, FailedCallsAreTheProductsErrorsAndUndoTheirOwnWork) {
  const auto s = Connect(&procedures_);
  std::string message;
  // A missing input and an unknown extra one get the same number; for the missing one the message
  // must also name the parameter as the product writes it.
  EXPECT_EQ(FailureOf(*s, kNovoCodigo, {{Name("P_QTDE"), 1.0}}, &message), Own(20002, 50002));
  EXPECT_NE(message.find(Name("P_CONTADOR")), std::string::npos) << message;
  EXPECT_EQ(FailureOf(*s, kNovoCodigo,
                      {{Name("P_CONTADOR"), "A"}, {Name("P_QTDE"), 1.0}, {Name("P_OUTRO"), 1}}),
            Own(20002, 50002));

  EXPECT_EQ(FailureOf(*s, "FALHA", {}, &message), Own(1, 2627));
  EXPECT_NE(message.find("PK_CONTADOR_TESTE"), std::string::npos) << message;
  EXPECT_EQ(s->LastErrorMessage(), message);
  // Neither the refused call for counter A nor the first insert of FALHA may leave a row. Counting
  // through engine_ looks at what another session can see.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM CONTADOR_TESTE"), 0);
  EXPECT_FALSE(s->InTransaction());
}

TEST_P(ProcedureTest, SessionsOfferTheStandardProceduresUnlessGivenOthers) {
  // Registered before either session connects. Connect without an argument passes a null table,
  // which selects the standard procedures; a table given explicitly replaces them and is not added
  // to them.
  StandardProcedures().Register({"CONTA_TESTE_PADRAO", CounterProcedureParameters(), CountBody});
  const auto standard = Connect();
  EXPECT_EQ(standard->DescribeProcedure("CONTA_TESTE_PADRAO").size(), 3u);
  const auto own = Connect(&procedures_);
  EXPECT_THROW(own->DescribeProcedure("CONTA_TESTE_PADRAO"), base::ENativeDatabaseError);
}

}  // namespace
}  // namespace platform::dbserver::testing
