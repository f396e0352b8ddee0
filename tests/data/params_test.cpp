// Parameter lists: building them from statement texts, typed values, look-up by name,
// copying, and reading them from a description.
#include "platform/data/params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "platform/component/class_builder.h"
#include "platform/component/class_registry.h"
#include "platform/component/reader.h"

namespace platform::data {
namespace {

using base::Variant;

std::vector<std::string> Names(const TParams& params) {
  std::vector<std::string> names;
  names.reserve(params.Count());
  for (int i = 0; i < params.Count(); ++i) names.push_back(params[i].Name());
  return names;
}

// The statement of the vehicle list uses its branch three times and its date twice.
constexpr const char* kVeiculo =
    "SELECT V.CDVIATURA FROM VIATURA V, ITGRADEDISTR I\n"
    " WHERE V.CDFILIAL = :P_CDFILIAL AND I.CDFILIAL = :P_CDFILIAL -- :P_NOTE\n"
    "   AND I.DTHRENTGRADE = :P_DTHRENTGRADE AND V.NMVIATURA <> ':P_TEXT'\n"
    "   AND I.NRGRADEDISTR IN (SELECT G.NRGRADEDISTR FROM GRADEDISTR G\n"
    "                           WHERE G.CDFILIAL = :p_cdfilial /* :P_OLD */\n"
    "                             AND G.DTHRENTGRADE = :P_DTHRENTGRADE)";

TEST(ParseSQL, ListsEachNameOnceOrEachOccurrence) {
  TParams params;
  params.CreateParam(ftString, "P_STALE", ptInput);
  const std::string text = params.ParseSQL(kVeiculo, true);
  EXPECT_EQ(Names(params), (std::vector<std::string>{"P_CDFILIAL", "P_DTHRENTGRADE"}));
  EXPECT_EQ(params[0].DataType(), ftUnknown);
  EXPECT_EQ(params[0].ParamType(), ptInput);
  EXPECT_TRUE(params[0].Value().IsEmpty());
  EXPECT_EQ(std::count(text.begin(), text.end(), '?'), 5);
  for (const char* kept : {"-- :P_NOTE", "':P_TEXT'", "/* :P_OLD */"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept;
  }

  params.ParseSQL(kVeiculo, true, ParamListing::kOncePerOccurrence);
  EXPECT_EQ(Names(params), (std::vector<std::string>{"P_CDFILIAL", "P_CDFILIAL", "P_DTHRENTGRADE",
                                                     "p_cdfilial", "P_DTHRENTGRADE"}));
}

TEST(ParseSQL, WithoutCreateLeavesTheListAlone) {
  TParams params;
  params.CreateParam(ftString, "P_X", ptInput).SetAsString("kept");
  EXPECT_EQ(params.ParseSQL("SELECT a::text FROM t WHERE b = :P_Y", false),
            "SELECT a::text FROM t WHERE b = ?");
  ASSERT_EQ(params.Count(), 1);
  EXPECT_EQ(params[0].AsString(), "kept");
}

TEST(Param, TypedSettersSetTheDataType) {
  const base::TDateTime day = base::EncodeDate(2026, 12, 18);
  struct Case {
    void (*set)(TParam&);
    TFieldType type;
    Variant value;
  } cases[] = {
      {[](TParam& p) { p.SetAsString("0"); }, ftString, "0"},
      {[](TParam& p) { p.SetAsInteger(7); }, ftInteger, 7},
      {[](TParam& p) { p.SetAsSmallInt(7); }, ftSmallint, 7},
      {[](TParam& p) { p.SetAsFloat(2.5); }, ftFloat, 2.5},
      {[](TParam& p) { p.SetAsCurrency(2.5); }, ftCurrency, 2.5},
      {[](TParam& p) { p.SetAsBoolean(true); }, ftBoolean, true},
      {[](TParam& p) { p.SetAsDateTime(45000.5); }, ftDateTime, Variant::FromDateTime(45000.5)},
      {[](TParam& p) { p.SetAsDate(base::EncodeDate(2026, 12, 18)); }, ftDate,
       Variant::FromDateTime(day)},
      {[](TParam& p) { p.SetAsMemo("m"); }, ftMemo, "m"},
      {[](TParam& p) {
         p.SetAsBlob({1, 2});
       },
       ftBlob, Variant(base::Bytes{1, 2})},
  };
  for (const Case& c : cases) {
    TParam param;
    param.SetDataType(ftGraphic);
    c.set(param);
    EXPECT_EQ(param.DataType(), c.type) << FieldTypeName(c.type);
    EXPECT_EQ(param.Value(), c.value) << FieldTypeName(c.type);
    EXPECT_TRUE(param.Bound());
    EXPECT_FALSE(param.IsNull());
  }
}

TEST(Param, ValueKeepsADeclaredTypeAndNullReadsAsZero) {
  TParam declared;
  declared.SetDataType(ftDate);
  declared.SetValue("18/12/2026");
  EXPECT_EQ(declared.DataType(), ftDate);
  EXPECT_EQ(declared.AsDateTime(), base::EncodeDate(2026, 12, 18));

  TParam untyped;
  untyped.SetValue(Variant(std::int64_t{1} << 40));
  EXPECT_EQ(untyped.DataType(), ftLargeint);

  TParam empty;
  EXPECT_TRUE(empty.IsNull());
  EXPECT_FALSE(empty.Bound());
  empty.SetValue(Variant::Null());
  EXPECT_TRUE(empty.Bound());
  EXPECT_TRUE(empty.Value().IsNull());
  EXPECT_EQ(empty.AsString(), "");
  EXPECT_EQ(empty.AsInteger(), 0);
  EXPECT_EQ(empty.AsFloat(), 0.0);
  EXPECT_FALSE(empty.AsBoolean());

  TParam text;
  text.SetAsString("abc");
  EXPECT_THROW(text.AsInteger(), base::EConvertError);
  text.Clear();
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(text.DataType(), ftString);
}

TEST(Params, FindsByNameIgnoringCase) {
  TParams params;
  params.CreateParam(ftString, "P_CDFILIAL", ptInput);
  params.CreateParam(ftFloat, "P_SEQUENCIAL", ptOutput);
  EXPECT_EQ(params.FindParam("p_sequencial"), &params[1]);
  EXPECT_EQ(&params.ParamByName("P_cdFilial"), &params[0]);
  EXPECT_EQ(params.FindParam("P_NRGRADE"), nullptr);
  try {
    params.ParamByName("P_NRGRADE");
    FAIL() << "no P_NRGRADE";
  } catch (const base::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Parameter 'P_NRGRADE' not found");
  }
}

TEST(Params, AssignCopiesEverythingAndAssignValuesOnlyMatchingValues) {
  TParams source;
  source.CreateParam(ftString, "A", ptInput).SetAsString("a");
  source.CreateParam(ftInteger, "B", ptOutput).SetAsInteger(2);

  TParams copy;
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy[1].Name(), "B");
  EXPECT_EQ(copy[1].ParamType(), ptOutput);
  EXPECT_EQ(copy[1].AsInteger(), 2);
  copy[0].SetAsString("changed");
  EXPECT_EQ(source[0].AsString(), "a");

  TParams target;
  target.CreateParam(ftUnknown, "b", ptInputOutput);
  target.CreateParam(ftString, "C", ptInput).SetAsString("c");
  target.AssignValues(source);
  EXPECT_EQ(target[0].Name(), "b");
  EXPECT_EQ(target[0].ParamType(), ptInputOutput);
  EXPECT_EQ(target[0].DataType(), ftInteger);
  EXPECT_EQ(target[0].AsInteger(), 2);
  EXPECT_EQ(target[1].AsString(), "c");
}

// A component that publishes a parameter list, as the statement components do.
class TParamHolder : public component::TComponent {
 public:
  static const component::TClassInfo& StaticClassInfo() {
    static const component::TClassInfo info =
        component::DefineClass<TParamHolder, component::TComponent>(
            "TParamHolder", [](component::ClassBuilder<TParamHolder>& c) {
              c.Collection("Params", [](TParamHolder& h) -> TParams& { return h.params; });
            });
    return info;
  }
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TParams params;
};

TEST(Params, ReadFromADescription) {
  component::RegisterClass<TParamHolder>();
  component::TComponent root;
  component::ReadComponent(root, R"(object Root: TComponent
  object xqryRetTranp: TParamHolder
    Params = <
      item
        DataType = ftString
        Name = 'P_TRANSP'
        ParamType = ptInput
      end
      item
        DataType = ftFloat
        Name = 'P_SEQUENCIAL'
        ParamType = ptOutput
        Size = 8
      end>
  end
end
)",
                           "params.txt");
  const auto& holder = dynamic_cast<TParamHolder&>(*root.FindComponent("xqryRetTranp"));
  ASSERT_EQ(holder.params.Count(), 2);
  EXPECT_EQ(holder.params[0].Name(), "P_TRANSP");
  EXPECT_EQ(holder.params[0].DataType(), ftString);
  EXPECT_EQ(holder.params[1].ParamType(), ptOutput);
  EXPECT_EQ(holder.params[1].Size(), 8);
  EXPECT_TRUE(holder.params[1].Value().IsEmpty());

  EXPECT_THROW(component::ReadComponent(root, R"(object Root: TComponent
  object xqryBad: TParamHolder
    Params = < item DataType = ftNoSuchType end >
  end
end
)",
                                        "bad.txt"),
               component::EReadError);
  EXPECT_EQ(root.FindComponent("xqryBad"), nullptr);
}

}  // namespace
}  // namespace platform::data
