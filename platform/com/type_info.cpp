/*
 * Lookups over the constant interface descriptions. An interface holds only its own methods, so
 * searches walk the base chain from the most derived interface upwards, while the function table
 * is built the other way round, root first.
 */
#include "platform/com/type_info.h"

#include "platform/base/text.h"

namespace platform::com {

const ParamInfo* MethodInfo::Result() const {
  // Calling back() on an empty span is undefined.
  if (params.empty()) return nullptr;
  const ParamInfo& last = params.back();
  return HasFlags(last.flags, ParamFlags::kOut | ParamFlags::kRetval) ? &last : nullptr;
}

DISPID MethodInfo::ParamIndex(std::string_view param_name) const {
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (platform::base::SameText(params[i].name, param_name)) return static_cast<DISPID>(i);
  }
  return DISPID_UNKNOWN;
}

const MethodInfo* InterfaceInfo::FindMethodByName(std::string_view method_name) const {
  // The nearest interface wins: a derived method hides a base method of the same name.
  for (const InterfaceInfo* info = this; info != nullptr; info = info->base) {
    for (const MethodInfo& method : info->methods) {
      if (platform::base::SameText(method.name, method_name)) return &method;
    }
  }
  return nullptr;
}

const MethodInfo* InterfaceInfo::FindMethodByDispId(DISPID dispid) const {
  for (const InterfaceInfo* info = this; info != nullptr; info = info->base) {
    for (const MethodInfo& method : info->methods) {
      if (method.dispid == dispid) return &method;
    }
  }
  return nullptr;
}

std::string_view InterfaceInfo::NameOfDispId(DISPID dispid) const {
  const MethodInfo* method = FindMethodByDispId(dispid);
  return method != nullptr ? method->name : std::string_view();
}

HRESULT InterfaceInfo::GetIDsOfNames(std::span<const std::string_view> names,
                                     std::span<DISPID> ids) const {
  // On this return ids is left untouched.
  if (names.empty() || ids.size() != names.size()) return E_INVALIDARG;
  HRESULT status = S_OK;
  const MethodInfo* method = FindMethodByName(names[0]);
  ids[0] = method != nullptr ? method->dispid : DISPID_UNKNOWN;
  if (method == nullptr) status = DISP_E_UNKNOWNNAME;
  // Goes on after an unknown name, so that every id is filled. AS_GetRecords, Count, Foo gives
  // 20000001, 1, -1 and DISP_E_UNKNOWNNAME.
  for (std::size_t i = 1; i < names.size(); ++i) {
    ids[i] = method != nullptr ? method->ParamIndex(names[i]) : DISPID_UNKNOWN;
    if (ids[i] == DISPID_UNKNOWN) status = DISP_E_UNKNOWNNAME;
  }
  return status;
}

std::vector<const MethodInfo*> InterfaceInfo::FunctionTable() const {
  // The recursion puts base methods first, so an interface directly over IAppServer has its own
  // first method at index 7.
  std::vector<const MethodInfo*> table = base != nullptr ? base->FunctionTable()
                                                         : std::vector<const MethodInfo*>();
  for (const MethodInfo& method : methods) table.push_back(&method);
  return table;
}

bool InterfaceInfo::IsOrDerivesFrom(const GUID& other) const {
  for (const InterfaceInfo* info = this; info != nullptr; info = info->base) {
    if (info->iid == other) return true;
  }
  return false;
}

}  // namespace platform::com
