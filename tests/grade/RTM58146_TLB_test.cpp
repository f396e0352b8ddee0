#include "grade/RTM58146_TLB.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/base/text.h"
#include "platform/com/app_server_info.h"

namespace grade {
namespace {

using platform::com::DISPID;
using platform::com::MethodInfo;
using platform::com::ParamFlags;
using platform::com::ParamType;

const platform::com::InterfaceInfo& kInterface = kIrdmGradeDistribuicaoInfo;

TEST(RTM58146Tlb, DispatchNumbersThatDoNotFollowTheTableOrder) {
  struct Case {
    DISPID dispid;
    const char* name;
  } cases[] = {
      {1, "DelGrade"},     {2, "GetVeiculo"},   {20, "GetCepTrans"}, {21, "GetItemGrade"},
      {22, "GetRelExp"},   {23, "GetRelVei"},   {24, "GetErro"},
      {25, "DistribuiQuantidades"},
  };
  for (const Case& c : cases) EXPECT_EQ(kInterface.NameOfDispId(c.dispid), c.name) << c.dispid;
  EXPECT_EQ(kInterface.NameOfDispId(0), "");
  EXPECT_EQ(kInterface.NameOfDispId(26), "");
}

TEST(RTM58146Tlb, FunctionTableIsTheBaseThenTheOperations) {
  const std::vector<const MethodInfo*> table = kInterface.FunctionTable();
  ASSERT_EQ(table.size(), 7u + 25u);
  EXPECT_EQ(table[0]->name, "AS_ApplyUpdates");
  EXPECT_EQ(table[6]->name, "AS_Execute");
  EXPECT_EQ(table[7]->name, "GetVeiculo");
  EXPECT_EQ(table[9]->name, "DelGrade");
  EXPECT_EQ(table[31]->name, "DistribuiQuantidades");
}

TEST(RTM58146Tlb, NamesAndDispatchNumbersRoundTripAndAreUniqueWithTheBase) {
  std::set<DISPID> ids;
  std::set<std::string> upper_names;
  for (const MethodInfo* method : kInterface.FunctionTable()) {
    EXPECT_TRUE(ids.insert(method->dispid).second) << "dispatch number reused: " << method->dispid;
    const std::string upper = platform::base::UpperCase(method->name);
    EXPECT_TRUE(upper_names.insert(upper).second) << "name reused: " << method->name;

    EXPECT_EQ(kInterface.FindMethodByDispId(method->dispid), method);
    EXPECT_EQ(kInterface.FindMethodByName(upper), method);
    const std::string_view names[] = {method->name};
    DISPID id = 0;
    EXPECT_EQ(kInterface.GetIDsOfNames(names, std::span<DISPID>(&id, 1)), platform::com::S_OK);
    EXPECT_EQ(id, method->dispid);
  }
  for (DISPID id = 1; id <= 25; ++id) EXPECT_TRUE(ids.contains(id)) << id;
}

TEST(RTM58146Tlb, EveryOperationEndsWithItsOutRetvalResult) {
  for (const MethodInfo& method : kInterface.methods) {
    const platform::com::ParamInfo* result = method.Result();
    ASSERT_NE(result, nullptr) << method.name;
    EXPECT_EQ(result->type, ParamType::kVariant) << method.name;
    EXPECT_EQ(result->name, method.name == "SetRetorno" ? "DELTA" : "VALUE") << method.name;
    for (std::size_t i = 0; i + 1 < method.params.size(); ++i) {
      EXPECT_EQ(method.params[i].flags, ParamFlags::kIn) << method.name << " " << i;
    }
  }
}

TEST(RTM58146Tlb, ParameterNamesAndTypesAsClientsSendThem) {
  const MethodInfo* veiculo = kInterface.FindMethodByName("GetVeiculo");
  ASSERT_NE(veiculo, nullptr);
  ASSERT_EQ(veiculo->params.size(), 7u);
  EXPECT_EQ(veiculo->params[1].name, "P_DTHRENTGRADE");
  EXPECT_EQ(veiculo->params[1].type, ParamType::kDate);
  EXPECT_EQ(veiculo->params[0].type, ParamType::kWideString);

  const MethodInfo* grade = kInterface.FindMethodByName("SetGrade");
  ASSERT_NE(grade, nullptr);
  EXPECT_EQ(grade->params[0].type, ParamType::kVariant);
  EXPECT_EQ(grade->params[1].type, ParamType::kSingle);
  EXPECT_EQ(grade->params[2].type, ParamType::kSingle);

  const MethodInfo* distribui = kInterface.FindMethodByName("DistribuiQuantidades");
  ASSERT_NE(distribui, nullptr);
  EXPECT_EQ(distribui->params[0].name, "P_cdsEXP");
  EXPECT_EQ(distribui->params[0].type, ParamType::kVariant);

  EXPECT_EQ(kInterface.FindMethodByName("GetRelExp")->params.size(), 1u);  // only the result
}

TEST(RTM58146Tlb, ClassPointsAtItsLibraryAndInterface) {
  const platform::com::CoClassInfo& cls = kRdmGradeDistribuicaoInfo;
  EXPECT_EQ(cls.default_interface, &kInterface);
  EXPECT_EQ(cls.type_library, &kRTM58146Library);
  EXPECT_EQ(cls.prog_id, std::string(kRTM58146Library.name) + "." + std::string(cls.name));
  EXPECT_EQ(cls.prog_id, "RTM58146.rdmGradeDistribuicao");
  EXPECT_TRUE(kInterface.dual);
  EXPECT_TRUE(kInterface.IsOrDerivesFrom(platform::com::kIAppServerInfo.iid));
}

}  // namespace
}  // namespace grade
