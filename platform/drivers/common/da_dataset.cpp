/*
 * Runs a SQL statement through the attached connection, holds the whole result in memory and
 * serves it to the dataset framework by row number. Opening and executing both go through
 * RunOnConnection, and DescribeColumns must see the result before its rows are moved into rows_,
 * because it sizes text fields from them. Execute hands its rows over through pending_, so that
 * InternalOpen does not run the statement again. Sorting and reading share order_, which maps a
 * cursor row to an index in rows_; the fetched rows stay where they are.
 */
#include "platform/drivers/common/da_dataset.h"
#include "platform/component/class_builder.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/base/text.h"
#include "platform/broker/client/client_filter.h"
#include "platform/broker/filter/value_order.h"
#include "platform/drivers/common/da_sql_monitor.h"
#include "platform/drivers/common/da_values.h"

namespace platform::drivers {

namespace {

// 2147483647 still fits and gives false, 2147483648 gives true. Null, text and floating values
// give false whatever they hold.
bool BeyondInt32(const base::Variant& v) {
  if (v.Kind() != base::VariantKind::kInteger) return false;
  const std::int64_t i = v.AsInt64();
  return i < std::numeric_limits<std::int32_t>::min() ||
         i > std::numeric_limits<std::int32_t>::max();
}

std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> out;
  std::string current;
  // The added ';' ends the last name, so it needs no handling after the loop. " A ;;B" gives "A"
  // and "B": outer spaces are cut, and empty or blank pieces are dropped.
  for (char c : names + ";") {
    if (c == ';') {
      const auto first = current.find_first_not_of(' ');
      if (first != std::string::npos) {
        out.push_back(current.substr(first, current.find_last_not_of(' ') - first + 1));
      }
      current.clear();
    } else {
      current += c;
    }
  }
  return out;
}

}  // namespace

TCustomDADataSet::TCustomDADataSet() {
  sql_.SetOnChange(component::TNotifyEvent::Handler([this](component::TObject*) { SQLChanged(); }));
  SetFilterEvaluator(broker::ClientFilterEvaluator());
}

TCustomDADataSet::~TCustomDADataSet() {
  // The handler captures this, so it is taken off before the members it uses are destroyed.
  sql_.SetOnChange({});
  SetMasterSource(nullptr);
  if (connection_ != nullptr) connection_->Detach(*this);
}

void TCustomDADataSet::SetDAConnection(TCustomDAConnection* connection) {
  if (connection == connection_) return;
  // Closing comes first, while connection_ still names the old connection. UnPrepare is called as
  // well because a close with KeepPrepared leaves the flag set.
  Close();
  UnPrepare();
  if (connection_ != nullptr) connection_->Detach(*this);
  connection_ = connection;
  if (connection_ != nullptr) connection_->Attach(*this);
}

TCustomDAConnection& TCustomDADataSet::RequireConnection() const {
  if (connection_ == nullptr) {
    throw base::EDatabaseError(Name().empty() ? std::string("Connection is not defined")
                                              : Name() + ": Connection is not defined");
  }
  return *connection_;
}

void TCustomDADataSet::SQLChanged() {
  UnPrepare();
  if (!param_check_) return;
  // ParseSQL lists the parameters anew, so values and directions are saved in a copy first and
  // given back by name. With ParamCheck off the list stays as the caller built it, though the text
  // still counts as unprepared.
  data::TParams old;
  old.Assign(params_);
  params_.ParseSQL(sql_.Text(), true);
  params_.AssignValues(old);
  for (int i = 0; i < params_.Count(); ++i) {
    if (const data::TParam* was = old.FindParam(params_[i].Name())) {
      params_[i].SetParamType(was->ParamType());
    }
  }
}

void TCustomDADataSet::SetIndexFieldNames(std::string value) {
  index_field_names_ = std::move(value);
  if (Active()) {
    SortRows();
    ReloadRows();
  }
}

void TCustomDADataSet::SetMasterSource(data::TDataSource* source) {
  if (source == master_source_) return;
  if (master_source_ != nullptr) master_source_->RemoveFreeNotification(*this);
  master_source_ = source;
  // Asks to be told when the source is freed, which lets Notification clear the pointer before it
  // dangles.
  if (master_source_ != nullptr) master_source_->FreeNotification(*this);
}

void TCustomDADataSet::Notification(component::TComponent* component,
                                    component::TOperation operation) {
  data::TDataSet::Notification(component, operation);
  if (operation == component::opRemove && component == master_source_) master_source_ = nullptr;
}

void TCustomDADataSet::MarkPrepared() {
  if (prepared_) return;
  // The flag is set only after the monitors were told, so a handler that throws leaves the dataset
  // unprepared and the next run reports the text again.
  NotifyMonitors(RequireConnection().GetProduct(), this, StatementText(), tfQPrepare);
  prepared_ = true;
}

void TCustomDADataSet::Prepare() {
  RequireConnection();
  MarkPrepared();
}

void TCustomDADataSet::UnPrepare() noexcept { prepared_ = false; }

void TCustomDADataSet::TakeMasterValues() {
  // Without a master, or with a closed one, the parameters keep the values they have. The same
  // holds for a parameter whose name matches no master field.
  if (master_source_ == nullptr || master_source_->DataSet() == nullptr) return;
  data::TDataSet& master = *master_source_->DataSet();
  if (!master.Active()) return;
  for (int i = 0; i < params_.Count(); ++i) {
    data::TParam& p = params_[i];
    if (data::TField* field = master.FindField(p.Name())) {
      p.SetValue(field->Value());
      p.SetDataType(field->DataType());
    }
  }
}

dbserver::Result TCustomDADataSet::RunOnConnection() {
  TCustomDAConnection& connection = RequireConnection();
  // Master values must be in params_ before ValuesToSend reads them.
  TakeMasterValues();
  MarkPrepared();
  const std::string text = StatementText();
  dbserver::Result result =
      connection.RunStatement(*this, text, ValuesToSend(params_), auto_commit_);
  // Reached only if the statement did not throw, so the monitors hear tfQExecute after a
  // successful run. The listing is built only when someone listens, as it formats the value of
  // each parameter.
  if (MonitorsListen(connection.GetProduct(), tfQExecute)) {
    const std::string listing = TCustomDASQLMonitor::ParamsListing(params_);
    NotifyMonitors(connection.GetProduct(), this,
                   text + (listing.empty() ? "" : "\r\n" + listing), tfQExecute);
  }
  return result;
}

void TCustomDADataSet::Execute() {
  Close();
  dbserver::Result result = RunOnConnection();
  rows_affected_ = result.rows_affected;
  // The test is on columns, not rows: a query that finds nothing still has columns and opens as an
  // empty dataset.
  if (!result.columns.empty()) {
    // A statement with rows opens the dataset on what it returned.
    DescribeColumns(result);
    rows_ = std::move(result.rows);
    pending_ = true;
    Open();
  }
  if (after_execute_) after_execute_(this, true);
}

// Builds one field definition per result column, in column order; InternalOpen relies on that when
// it uses a definition's index as an index into the row.
void TCustomDADataSet::DescribeColumns(const dbserver::Result& result) {
  columns_ = result.columns;
  FieldDefs().Clear();
  const bool as_float = IntegersAsFloat();
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    // Type and size depend on the fetched data: one integer beyond 32 bits marks the whole column
    // as large, and the longest text sets the size. Texts of 2 and 5 characters give size 5; a
    // column with no text at all keeps 1.
    bool large = false;
    int size = 1;
    for (const dbserver::Row& row : result.rows) {
      const base::Variant& v = row[c];
      large = large || BeyondInt32(v);
      if (v.Kind() == base::VariantKind::kText) {
        size = std::max(size, static_cast<int>(v.AsString().size()));
      }
    }
    const data::TFieldType type = FieldTypeOfColumn(columns_[c].type, as_float, large);
    std::string name = columns_[c].name;
    // Two columns of one name: the later ones get a number, as the framework expects
    // field names to be unique.
    for (int n = 1; FieldDefs().IndexOf(name) >= 0; ++n) {
      name = columns_[c].name + "_" + std::to_string(n);
    }
    FieldDefs().Add(name, type, type == data::ftString ? size : 0);
  }
}

void TCustomDADataSet::InternalInitFieldDefs() {
  // Columns are known only from a result, so the statement really runs here and its rows are
  // dropped. A statement that writes does so on this path too.
  dbserver::Result result = RunOnConnection();
  DescribeColumns(result);
}

void TCustomDADataSet::InternalOpen() {
  // With pending_ set, Execute has already run the statement and described the columns, so
  // BeforeFetch is not raised; sorting and AfterFetch below still happen.
  if (!pending_) {
    bool cancel = false;
    if (before_fetch_) before_fetch_(this, cancel);
    dbserver::Result result = RunOnConnection();
    rows_affected_ = result.rows_affected;
    DescribeColumns(result);
    rows_ = std::move(result.rows);
    if (cancel) rows_.clear();  // the columns stay described; the rows are not wanted
  }
  pending_ = false;
  // Integer values of columns shown as floating point are floating point from here on.
  for (int c = 0; c < FieldDefs().Count(); ++c) {
    if (FieldDefs()[c].DataType() != data::ftFloat) continue;
    for (dbserver::Row& row : rows_) {
      base::Variant& v = row[static_cast<std::size_t>(c)];
      if (v.Kind() == base::VariantKind::kInteger) v = base::Variant(static_cast<double>(v.AsInt64()));
    }
  }
  SortRows();
  if (after_fetch_) after_fetch_(this);
}

// Fills order_ with fetched row numbers and sorts those. Keys 30, 10, 20 give order_ 1, 2, 0.
// Without index names the order is that of the fetch; an unknown name throws.
void TCustomDADataSet::SortRows() {
  order_.resize(rows_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
  std::vector<int> keys;
  for (const std::string& name : SplitNames(index_field_names_)) {
    const int index = FieldDefs().IndexOf(name);
    if (index < 0) throw base::EDatabaseError("Field '" + name + "' not found");
    keys.push_back(index);
  }
  if (keys.empty()) return;
  // The first key that differs decides. Rows equal on all keys compare as not less, which the sort
  // requires, and being stable it keeps them in fetch order.
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
    for (int k : keys) {
      const int c = broker::CompareFieldValues(rows_[static_cast<std::size_t>(a)][k],
                                               rows_[static_cast<std::size_t>(b)][k], false);
      if (c != 0) return c < 0;
    }
    return false;
  });
}

void TCustomDADataSet::InternalClose() {
  rows_.clear();
  order_.clear();
  // Only the rows go; the column descriptions and params_ stay for the next open.
  if (!options_.KeepPrepared) UnPrepare();
}

void TCustomDADataSet::InternalReadRow(int row, data::TRecordBuffer& record) const {
  // The cursor's row number is a position in order_, not in rows_: with order_ 1, 2, 0, row 0
  // reads rows_[1]. The copy stops at the shorter of record and row.
  const dbserver::Row& values = rows_[static_cast<std::size_t>(order_[static_cast<std::size_t>(row)])];
  for (std::size_t c = 0; c < record.size() && c < values.size(); ++c) record[c] = values[c];
}

void TCustomDADataSet::ConnectionClosing() noexcept {
  try {
    Close();
  } catch (...) {
    // A handler of the close failed; the dataset is closed all the same.
  }
  // Needed besides Close, since KeepPrepared would otherwise carry the prepared state past the end
  // of the connection.
  UnPrepare();
}

void TCustomDADataSet::ConnectionDestroyed() noexcept {
  ConnectionClosing();
  // Cleared last, so the close above still sees the connection. With a null pointer the destructor
  // does not call Detach on an object that is gone.
  connection_ = nullptr;
}

const component::TClassInfo& TCustomDADataSet::StaticClassInfo() {
  using T = TCustomDADataSet;
  // Built once, on the first call; later calls return the same object, so the reference stays
  // valid.
  static const component::TClassInfo info = component::DefineClass<T, data::TDataSet>(
      "TCustomDADataSet", [](component::ClassBuilder<T>& c) {
        c.Strings("SQL", [](T& o) -> component::TStrings& { return o.SQL(); },
                  [](T& o, const component::TStrings& v) { o.SetSQL(v); });
        c.Boolean("ParamCheck", &T::ParamCheck, &T::SetParamCheck);
        c.Boolean("AutoCommit", &T::AutoCommit, &T::SetAutoCommit);
        c.Boolean("FetchAll", &T::FetchAll, &T::SetFetchAll);
        c.Boolean("ReadOnly", &T::ReadOnly, &T::SetReadOnly);
        c.Boolean("UniDirectional", &T::UniDirectional, &T::SetUniDirectional);
        c.Boolean("CachedUpdates", &T::CachedUpdates, &T::SetCachedUpdates);
        c.String("IndexFieldNames", [](T& o) { return o.IndexFieldNames(); },
                 [](T& o, const std::string& v) { o.SetIndexFieldNames(v); });
        c.Event("AfterExecute", &T::AfterExecute, &T::SetAfterExecute);
        c.Event("BeforeFetch", &T::BeforeFetch, &T::SetBeforeFetch);
        c.Event("AfterFetch", &T::AfterFetch, &T::SetAfterFetch);
        c.Event("OnUpdateError", &T::OnUpdateError, &T::SetOnUpdateError);
        c.Event("OnUpdateRecord", &T::OnUpdateRecord, &T::SetOnUpdateRecord);
        c.Event("BeforeUpdateExecute", &T::BeforeUpdateExecute, &T::SetBeforeUpdateExecute);
        c.Event("AfterUpdateExecute", &T::AfterUpdateExecute, &T::SetAfterUpdateExecute);
      });
  return info;
}

}  // namespace platform::drivers
