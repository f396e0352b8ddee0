/*
 * Checks lookups over constant interface descriptions: methods by name or dispatch number,
 * positions of parameters, the function table and the derivation. The tests share kDerived, whose
 * base pointer leads to kBase, so a search that finds nothing among the derived methods goes on to
 * the inherited ones. Two further groups check the sign convention of status codes and the
 * description of the data broker's interface.
 */
#include "platform/com/type_info.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/com/app_server_info.h"
#include "platform/com/status.h"

namespace platform::com {
namespace {

// A base with two methods and an interface deriving from it, numbered out of order.
constexpr ParamInfo kOpenParams[] = {
    {"Path", ParamType::kWideString, ParamFlags::kIn},
    {"Result", ParamType::kVariant, ParamFlags::kOut | ParamFlags::kRetval},
};
// The only parameter is an input, which makes Close the case of a method with parameters but no
// result.
constexpr ParamInfo kCloseParams[] = {
    {"Force", ParamType::kInteger, ParamFlags::kIn},
};
constexpr MethodInfo kBaseMethods[] = {{"Open", 100, kOpenParams}, {"Close", 101, kCloseParams}};
// This needs static storage, because the constexpr kDerived holds its address.
constexpr InterfaceInfo kBase{.name = "IBase",
                              .iid = GUID::Parse("{00000000-0000-0000-0000-00000000000B}"),
                              .methods = kBaseMethods};

constexpr ParamInfo kMoveParams[] = {
    {"P_FROM", ParamType::kWideString, ParamFlags::kIn},
    {"P_WHEN", ParamType::kDate, ParamFlags::kIn},
    {"VALUE", ParamType::kVariant, ParamFlags::kOut | ParamFlags::kRetval},
};
// Move has number 2 and stands before Stop with number 1, so a table sorted by number would differ
// from one in declaration order.
constexpr MethodInfo kDerivedMethods[] = {{"Move", 2, kMoveParams}, {"Stop", 1, {}}};
constexpr InterfaceInfo kDerived{.name = "IDerived",
                                 .iid = GUID::Parse("{00000000-0000-0000-0000-00000000000D}"),
                                 .dual = true,
                                 .base = &kBase,
                                 .methods = kDerivedMethods};

TEST(TypeInfo, FindsOwnAndInheritedMethodsByNameIgnoringCase) {
  ASSERT_NE(kDerived.FindMethodByName("MOVE"), nullptr);
  EXPECT_EQ(kDerived.FindMethodByName("MOVE")->dispid, 2);
  ASSERT_NE(kDerived.FindMethodByName("open"), nullptr);
  EXPECT_EQ(kDerived.FindMethodByName("open")->dispid, 100);
  // A prefix is no match: names are compared at full length.
  EXPECT_EQ(kDerived.FindMethodByName("Mov"), nullptr);
  EXPECT_EQ(kBase.FindMethodByName("Move"), nullptr);  // a base knows nothing of derived
}

TEST(TypeInfo, FindsOwnAndInheritedMethodsByDispId) {
  EXPECT_EQ(kDerived.NameOfDispId(1), "Stop");
  EXPECT_EQ(kDerived.NameOfDispId(2), "Move");
  EXPECT_EQ(kDerived.NameOfDispId(101), "Close");
  // An unknown number gives an empty name rather than an error, and the lookup by number gives
  // null.
  EXPECT_EQ(kDerived.NameOfDispId(3), "");
  EXPECT_EQ(kDerived.FindMethodByDispId(DISPID_UNKNOWN), nullptr);
}

TEST(TypeInfo, GetIDsOfNamesGivesTheMethodAndParameterPositions) {
  DISPID ids[3] = {0, 0, 0};
  // The first name is the method and the others are its parameters, in any order and any case.
  // P_WHEN is the second parameter of Move, hence 1, and P_FROM the first, hence 0.
  const std::string_view names[] = {"move", "p_when", "P_FROM"};
  EXPECT_EQ(kDerived.GetIDsOfNames(names, ids), S_OK);
  EXPECT_EQ(ids[0], 2);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 0);

  // One unknown parameter fails the call but does not end it: P_FROM comes after P_TO and still
  // receives its position.
  const std::string_view unknown_param[] = {"Move", "P_TO", "P_FROM"};
  EXPECT_EQ(kDerived.GetIDsOfNames(unknown_param, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 2);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  EXPECT_EQ(ids[2], 0);

  // Without a method there is no parameter list to search, so P_FROM and P_WHEN are unknown too,
  // although Move has them.
  const std::string_view unknown_method[] = {"Jump", "P_FROM", "P_WHEN"};
  EXPECT_EQ(kDerived.GetIDsOfNames(unknown_method, ids), DISP_E_UNKNOWNNAME);
  for (DISPID id : ids) EXPECT_EQ(id, DISPID_UNKNOWN);

  // An empty request is invalid, and so is a result span shorter than the names, here two places
  // for three names.
  EXPECT_EQ(kDerived.GetIDsOfNames({}, {}), E_INVALIDARG);
  EXPECT_EQ(kDerived.GetIDsOfNames(names, std::span<DISPID>(ids, 2)), E_INVALIDARG);
}

TEST(TypeInfo, FunctionTableAndDerivationPutTheBaseFirst) {
  // The base's two methods come first, then the derived ones as declared, not by number: Move (2)
  // before Stop (1).
  const std::vector<const MethodInfo*> table = kDerived.FunctionTable();
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0]->name, "Open");
  EXPECT_EQ(table[1]->name, "Close");
  EXPECT_EQ(table[2]->name, "Move");
  EXPECT_EQ(table[3]->name, "Stop");
  EXPECT_TRUE(kDerived.IsOrDerivesFrom(kBase.iid));
  EXPECT_TRUE(kDerived.IsOrDerivesFrom(kDerived.iid));
  // Derivation is followed towards the base only.
  EXPECT_FALSE(kBase.IsOrDerivesFrom(kDerived.iid));
}

TEST(TypeInfo, ResultIsOnlyAnOutRetvalLastParameter) {
  ASSERT_NE(kDerivedMethods[0].Result(), nullptr);
  EXPECT_EQ(kDerivedMethods[0].Result()->name, "VALUE");
  EXPECT_EQ(kDerivedMethods[1].Result(), nullptr);  // no parameters
  EXPECT_EQ(kBaseMethods[1].Result(), nullptr);     // last parameter is an input
}

TEST(Status, FailuresAreNegativeAndSuccessesAreNot) {
  // The top bit of an HRESULT marks failure, which makes the signed value negative.
  for (HRESULT failure : {E_FAIL, E_NOINTERFACE, E_UNEXPECTED, CLASS_E_CLASSNOTAVAILABLE,
                          DISP_E_MEMBERNOTFOUND, DISP_E_UNKNOWNNAME, DISP_E_BADPARAMCOUNT,
                          DISP_E_TYPEMISMATCH, DISP_E_EXCEPTION}) {
    EXPECT_TRUE(Failed(failure)) << failure;
    EXPECT_FALSE(Succeeded(failure)) << failure;
  }
  EXPECT_TRUE(Succeeded(S_OK));
  // S_FALSE is 1, not zero, so success cannot be tested by comparing with S_OK.
  EXPECT_TRUE(Succeeded(S_FALSE));
}

// Derived interfaces number their own methods from 1; the base must keep out of their way
// and keep its seven methods in the data broker's order.
TEST(AppServerInfo, SevenMethodsInOrderWithNumbersAboveDerivedOnes) {
  const char* expected[] = {"AS_ApplyUpdates", "AS_GetRecords",  "AS_DataRequest",
                            "AS_GetProviderNames", "AS_GetParams", "AS_RowRequest",
                            "AS_Execute"};
  const std::vector<const MethodInfo*> table = kIAppServerInfo.FunctionTable();
  ASSERT_EQ(table.size(), std::size(expected));
  // Collects the numbers to reveal duplicates: a repeated one would leave the set smaller than the
  // table.
  std::set<DISPID> ids;
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i]->name, expected[i]);
    // Starting at 1000 leaves 1 to 999 to the methods of derived interfaces.
    EXPECT_GE(table[i]->dispid, 1000) << table[i]->name;
    ids.insert(table[i]->dispid);
    // Every method takes the provider's name first, except the list of provider names.
    if (table[i]->name != "AS_GetProviderNames") {
      EXPECT_EQ(table[i]->params.front().name, "ProviderName");
    }
  }
  EXPECT_EQ(ids.size(), table.size());
  EXPECT_TRUE(kIAppServerInfo.dual);
  EXPECT_EQ(kIAppServerInfo.FindMethodByName("AS_Execute")->Result(), nullptr);
  EXPECT_EQ(kIAppServerInfo.FindMethodByName("as_getrecords")->Result()->type,
            ParamType::kVariant);
}

}  // namespace
}  // namespace platform::com
