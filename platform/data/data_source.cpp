/*
 * Keeps a non-owning dataset pointer usable by pairing it with a free-notification request.
 * SetDataSet moves the request along with the pointer, and Notification drops the pointer when the
 * dataset is removed, after which State() reports dsInactive.
 */
#include "platform/data/data_source.h"

#include "platform/component/class_builder.h"
#include "platform/data/dataset.h"

namespace platform::data {

const component::TClassInfo& TDataSource::StaticClassInfo() {
  static const component::TClassInfo info =
      component::DefineClass<TDataSource, component::TComponent>(
          "TDataSource", [](component::ClassBuilder<TDataSource>& c) {
            c.Boolean("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit);
            c.Component("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
            c.Boolean("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled);
          });
  return info;
}

// Withdraws the request, so that the dataset does not keep a destroyed source on its list.
TDataSource::~TDataSource() { SetDataSet(nullptr); }

void TDataSource::SetDataSet(TDataSet* dataset) {
  if (dataset == dataset_) return;
  if (dataset_ != nullptr) RemoveFreeNotification(*dataset_);
  dataset_ = dataset;
  if (dataset_ != nullptr) FreeNotification(*dataset_);
}

TDataSetState TDataSource::State() const {
  return dataset_ != nullptr && enabled_ ? dataset_->State() : dsInactive;
}

void TDataSource::Notification(component::TComponent* component, component::TOperation operation) {
  TComponent::Notification(component, operation);
  // The pointer is cleared directly because SetDataSet would call back into the component being
  // removed.
  if (operation == component::opRemove && component == dataset_) dataset_ = nullptr;
}

}  // namespace platform::data
