/*
 * Checks that a data source reports the state of its dataset and drops its pointer when that
 * dataset is destroyed. One test links the two in code, with owned and free-standing datasets. The
 * other reads the link from a text description in which the source comes before the dataset it
 * names.
 */
#include "platform/data/data_source.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/component/class_registry.h"
#include "platform/component/reader.h"
#include "platform/data/field_factory.h"
#include "tests/data/memory_dataset.h"

namespace platform::data {
namespace {

using testing::TMemoryDataSet;

TEST(DataSource, FollowsItsDataSetAndForgetsItWhenItIsFreed) {
  component::TComponent module;
  auto& dataset = module.InsertComponent(std::make_unique<TMemoryDataSet>());
  auto& source = module.InsertComponent(std::make_unique<TDataSource>());
  EXPECT_EQ(source.State(), dsInactive);
  source.SetDataSet(&dataset);
  dataset.Open();
  EXPECT_EQ(source.State(), dsBrowse);
  // Disabling hides the dataset's state without closing it: the dataset is still open here, yet
  // the source reports dsInactive.
  source.SetEnabled(false);
  EXPECT_EQ(source.State(), dsInactive);
  module.DestroyComponent(dataset);
  EXPECT_EQ(source.DataSet(), nullptr);

  // A dataset without owner, freed on its own.
  auto loose = std::make_unique<TMemoryDataSet>();
  source.SetDataSet(loose.get());
  loose.reset();
  EXPECT_EQ(source.DataSet(), nullptr);

  // A source freed first leaves nothing behind in the dataset.
  TMemoryDataSet kept;
  auto early = std::make_unique<TDataSource>();
  early->SetDataSet(&kept);
  early.reset();
}

TEST(DataSource, ReadsItsDataSetReferenceFromADescription) {
  // Both registrations must precede ReadComponent(), because the description gives its classes as
  // text and they are created by name.
  RegisterDataClasses();
  component::RegisterClass<TMemoryDataSet>();
  component::TComponent root;
  component::ReadComponent(root, R"(object Root: TComponent
  object dsVeiculo: TDataSource
    DataSet = cdsVeiculo
  end
  object cdsVeiculo: TMemoryDataSet
  end
end
)",
                           "source.txt");
  auto& source = dynamic_cast<TDataSource&>(*root.FindComponent("dsVeiculo"));
  EXPECT_EQ(source.DataSet(), root.FindComponent("cdsVeiculo"));
  root.DestroyComponent(*root.FindComponent("cdsVeiculo"));
  EXPECT_EQ(source.DataSet(), nullptr);
}

}  // namespace
}  // namespace platform::data
