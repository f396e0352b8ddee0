#include "platform/component/component.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/component/class_builder.h"
#include "platform/component/class_registry.h"
#include "platform/component/errors.h"
#include "test_classes.h"

namespace platform::component::fixture {
namespace {

template <typename T>
std::unique_ptr<T> Named(const std::string& name) {
  auto component = std::make_unique<T>();
  component->SetName(name);
  return component;
}

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    Log().clear();
  }
};

TEST_F(ComponentTest, NamesAreIdentifiersUniqueAmongSiblingsIgnoringCase) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"xqryVeiculo", true}, {"_x1", true},  {"", true},        {"1abc", false},
      {"a b", false},        {"a.b", false}, {"S\xE3o", false}, {"-x", false},
  };
  for (const Case& c : cases) {
    TComponent component;
    component.SetName("before");
    if (c.valid) {
      component.SetName(c.name);
      EXPECT_EQ(component.Name(), c.name);
    } else {
      EXPECT_THROW(component.SetName(c.name), EComponentError) << c.name;
      EXPECT_EQ(component.Name(), "before");
    }
  }

  TComponent owner;
  TComponent& connection = owner.InsertComponent(Named<TTestConnection>("conTeste"));
  TComponent& query = owner.InsertComponent(Named<TTestQuery>("xqryVeiculo"));
  EXPECT_THROW(owner.InsertComponent(Named<TTestConnection>("CONTESTE")), EComponentError);
  EXPECT_THROW(query.SetName("ConTeste"), EComponentError);
  EXPECT_EQ(query.Name(), "xqryVeiculo");
  query.SetName("XQRYVEICULO");                           // its own name in other letters
  owner.InsertComponent(std::make_unique<TComponent>());  // unnamed ones never collide
  owner.InsertComponent(std::make_unique<TComponent>());
  EXPECT_EQ(owner.ComponentCount(), 4);
  EXPECT_EQ(owner.FindComponent("contESTE"), &connection);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  EXPECT_EQ(query.ComponentIndex(), 1);
  EXPECT_EQ(connection.Owner(), &owner);
  EXPECT_THROW(owner.Components(4), base::EListError);
  // The same name under another owner is no conflict: the query owns a "Query" of its own.
  EXPECT_NE(query.FindComponent("Query"), nullptr);
}

TEST_F(ComponentTest, OwnershipCanBeHandedBackButNeverTurnedIntoACycle) {
  TComponent owner;
  TComponent& connection = owner.InsertComponent(Named<TTestConnection>("conTeste"));
  std::unique_ptr<TComponent> taken = owner.RemoveComponent(connection);
  EXPECT_EQ(taken->Owner(), nullptr);
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_THROW(owner.RemoveComponent(*taken), EComponentError);

  auto root = std::make_unique<TComponent>();
  TComponent& child = root->InsertComponent(std::make_unique<TComponent>());
  // The refused root is destroyed with its child; nothing is left owning itself.
  EXPECT_THROW(child.InsertComponent(std::move(root)), EComponentError);
  EXPECT_THROW(owner.InsertComponent(std::unique_ptr<TComponent>()), EComponentError);
}

TEST_F(ComponentTest, OwnedComponentsAreDestroyedLastCreatedFirst) {
  {
    TTestModule module;
    auto& connection = module.InsertComponent(Named<TTestConnection>("conTeste"));
    auto& query = module.InsertComponent(Named<TTestQuery>("xqryVeiculo"));
    query.SetConnection(&connection);
    Log().clear();
  }
  // The query leaves its connection while the connection still exists.
  EXPECT_EQ(Log(), (std::vector<std::string>{"Destroyed xqryVeiculo", "Destroyed Query",
                                             "Destroyed conTeste"}));
}

TEST_F(ComponentTest, DestroyingAComponentClearsEveryReferenceToIt) {
  TTestModule module;
  module.conTeste = &module.InsertComponent(Named<TTestConnection>("conTeste"));
  module.xqryVeiculo = &module.InsertComponent(Named<TTestQuery>("xqryVeiculo"));
  module.xqryVeiculo->SetConnection(module.conTeste);
  // A provider outside the module points at the query's sub-component.
  TComponent elsewhere;
  auto& provider = elsewhere.InsertComponent(Named<TTestProvider>("prvVeiculo"));
  provider.SetDataSet(&module.xqryVeiculo->Query());

  // A sibling reference is cleared through the owner, a published field by the owner.
  module.DestroyComponent(*module.conTeste);
  EXPECT_EQ(module.conTeste, nullptr);
  ASSERT_NE(module.xqryVeiculo, nullptr);
  EXPECT_EQ(module.xqryVeiculo->Connection(), nullptr);

  // A reference from another tree is cleared because it asked to be told; it is told while
  // the sub-component is still whole.
  Log().clear();
  module.DestroyComponent(*module.xqryVeiculo);
  EXPECT_EQ(module.xqryVeiculo, nullptr);
  EXPECT_EQ(provider.DataSet(), nullptr);
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"Destroyed xqryVeiculo",
                                      "prvVeiculo drops its TTestDriverQuery", "Destroyed Query"}));

  // A removed (not destroyed) component is no longer the module's: its field is cleared.
  module.xqryVeiculo = &module.InsertComponent(Named<TTestQuery>("xqryVeiculo"));
  std::unique_ptr<TComponent> removed = module.RemoveComponent(*module.xqryVeiculo);
  EXPECT_EQ(module.xqryVeiculo, nullptr);

  // The subscription is mutual: a provider that goes first leaves no trace in the list of
  // what it watched (the sanitizers would see a stale one when the query goes).
  provider.SetDataSet(&dynamic_cast<TTestQuery&>(*removed).Query());
  elsewhere.DestroyComponent(provider);
  removed.reset();
}

TEST_F(ComponentTest, ClassesAreCreatedByNameIgnoringCase) {
  TComponent owner;
  TComponent& created = CreateComponent("ttestquery", owner);
  EXPECT_TRUE(created.ClassNameIs("TTESTQUERY"));
  EXPECT_NE(dynamic_cast<TTestQuery*>(&created), nullptr);
  EXPECT_EQ(created.Owner(), &owner);
  EXPECT_TRUE(created.InheritsFrom(TComponent::StaticClassInfo()));
  EXPECT_FALSE(created.InheritsFrom(TTestConnection::StaticClassInfo()));
  EXPECT_NE(TTestQuery::StaticClassInfo().FindProperty("tag"), nullptr);  // inherited

  EXPECT_THROW(CreateComponent("TNoSuchClass"), EComponentError);
  EXPECT_THROW(CreateComponent("TTestNamedOnly"), EComponentError);
  RegisterClass<TTestQuery>();  // again: nothing happens
  static const TClassInfo impostor("TTestQuery", &TComponent::StaticClassInfo());
  EXPECT_THROW(RegisterClass(impostor), EComponentError);
  EXPECT_EQ(FindClass("TTestQuery"), &TTestQuery::StaticClassInfo());
}

TEST_F(ComponentTest, BroadcastReachesTheWholeTreeAndTheMostDerivedHandler) {
  TComponent module;
  auto& storage = module.InsertComponent(Named<TTestStorage>("xssVeiculo"));
  auto& loud = storage.InsertComponent(Named<TTestLoudStorage>("xssNested"));
  module.InsertComponent(Named<TTestConnection>("conTeste"));

  TMessage refresh{TTestStorage::kRefresh};
  BroadcastMessage(module, refresh);
  EXPECT_EQ(storage.refreshes, 1);
  EXPECT_EQ(loud.refreshes, 10);
  EXPECT_EQ(refresh.Result, 11);

  TMessage other{TTestStorage::kRefresh + 1};
  BroadcastMessage(module, other);
  EXPECT_EQ(storage.unhandled, 1);
  EXPECT_EQ(loud.unhandled, 1);
}

}  // namespace
}  // namespace platform::component::fixture
