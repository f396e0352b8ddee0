// TParameter and TParameters: the parameters of an ADO command, query or procedure.
//
// A statement's ":NAME" markers become "?" markers when it goes to the provider, and the
// parameter list holds one parameter per marker, in the order of the text: a name used
// twice is listed twice, and each occurrence passes its own value. Procedure parameters
// come from the server (TADOStoredProc) and carry its names and directions.
//
// Owned by its command or dataset; used on that object's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/data/db_types.h"
#include "platform/data/params.h"

namespace platform::drivers {

enum TParameterDirection : std::uint8_t {
  pdUnknown,
  pdInput,
  pdOutput,
  pdInputOutput,
  pdReturnValue
};

// The matching TParamType and back (ptResult is the return value).
data::TParamType ParamTypeOf(TParameterDirection direction);
TParameterDirection DirectionOf(data::TParamType type);

class TParameter {
 public:
  TParameter(std::string name, data::TFieldType data_type, TParameterDirection direction)
      : name_(std::move(name)), data_type_(data_type), direction_(direction) {}

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  data::TFieldType DataType() const { return data_type_; }
  void SetDataType(data::TFieldType type) { data_type_ = type; }
  TParameterDirection Direction() const { return direction_; }
  void SetDirection(TParameterDirection direction) { direction_ = direction; }
  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; }

  // Empty until assigned; an empty or null value goes to the provider as null. An empty
  // text stays an empty text: turning it into null is the caller's decision.
  const base::Variant& Value() const { return value_; }
  void SetValue(base::Variant value) { value_ = std::move(value); }
  bool IsNull() const { return value_.IsClear(); }
  std::string AsString() const { return value_.IsClear() ? std::string() : value_.AsString(); }
  void Clear() { value_ = base::Variant::Null(); }

 private:
  std::string name_;
  data::TFieldType data_type_;
  TParameterDirection direction_;
  int size_ = 0;
  base::Variant value_;
};

class TParameters {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // THROWS base::EListError when index is outside 0..Count()-1.
  TParameter& Items(int index) const;
  TParameter& operator[](int index) const { return Items(index); }
  // The first parameter of that name (compared without regard to case), or null.
  TParameter* FindParam(std::string_view name) const;
  // THROWS base::EDatabaseError "Parameter 'NAME' not found" when there is none.
  TParameter& ParamByName(std::string_view name) const;

  TParameter& CreateParameter(std::string name, data::TFieldType data_type,
                              TParameterDirection direction);
  void Delete(int index);
  void Clear() { items_.clear(); }

  // The text as the provider takes it: every ":NAME" marker replaced by "?". With
  // do_create the list becomes one parameter per marker; an occurrence keeps the type,
  // direction and value of the parameter that stood at the same occurrence of its name.
  std::string ParseSQL(std::string_view sql, bool do_create);

  // One parameter per entry of params, with its name, data type, direction and value.
  void Assign(const data::TParams& params);

  // The value of every parameter, in order, for the "?" markers.
  std::vector<base::Variant> Values() const;

  // Reads the parameter list from the server, through the owner's refresher (a stored
  // procedure sets one). THROWS base::EDatabaseError when the owner has none, and what the
  // refresher throws.
  void Refresh();
  void SetRefresher(std::function<void(TParameters&)> refresher) {
    refresher_ = std::move(refresher);
  }

 private:
  std::function<void(TParameters&)> refresher_;
  std::vector<std::unique_ptr<TParameter>> items_;
};

}  // namespace platform::drivers
