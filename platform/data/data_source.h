// TDataSource: a named link to a dataset, through which other components (a detail
// dataset's master, a provider's consumer) find the dataset they work on. The link does
// not own the dataset; destroying the dataset clears it.
//
// A data source belongs to its dataset's thread.
#pragma once

#include "platform/component/component.h"
#include "platform/data/db_types.h"

namespace platform::data {

class TDataSet;

class TDataSource : public component::TComponent {
 public:
  TDataSource() = default;
  ~TDataSource() override;

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TDataSet* DataSet() const { return dataset_; }
  // Links to dataset (nullptr: to none), asking to be told when it is destroyed.
  void SetDataSet(TDataSet* dataset);
  // A disabled source reports dsInactive.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }
  bool AutoEdit() const { return auto_edit_; }
  void SetAutoEdit(bool value) { auto_edit_ = value; }
  // The dataset's state; dsInactive without a dataset or while disabled.
  TDataSetState State() const;

 protected:
  void Notification(component::TComponent* component, component::TOperation operation) override;

 private:
  TDataSet* dataset_ = nullptr;
  bool enabled_ = true;
  bool auto_edit_ = true;
};

}  // namespace platform::data
