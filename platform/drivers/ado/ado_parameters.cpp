/*
 * Keeps the ordered parameter list of a command and rewrites named markers into the provider's
 * positional ones. ParseSQL rebuilds the list from a statement, Assign copies it from another
 * parameter set, and Refresh leaves it to a callback set by the owner. Position is what ties a
 * value to its "?", so list order must follow marker order. Name lookups ignore case.
 */
#include "platform/drivers/ado/ado_parameters.h"

#include <cctype>
#include <map>

#include "platform/base/errors.h"
#include "platform/data/sql_param_scanner.h"

namespace platform::drivers {
namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is required: std::toupper is undefined for negative char values
  // other than EOF.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

data::TParamType ParamTypeOf(TParameterDirection direction) {
  switch (direction) {
    case pdInput:
      return data::ptInput;
    case pdOutput:
      return data::ptOutput;
    case pdInputOutput:
      return data::ptInputOutput;
    case pdReturnValue:
      return data::ptResult;
    case pdUnknown:
      break;
  }
  return data::ptUnknown;
}

TParameterDirection DirectionOf(data::TParamType type) {
  switch (type) {
    case data::ptInput:
      return pdInput;
    case data::ptOutput:
      return pdOutput;
    case data::ptInputOutput:
      return pdInputOutput;
    case data::ptResult:
      return pdReturnValue;
    case data::ptUnknown:
      break;
  }
  return pdUnknown;
}

TParameter& TParameters::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw base::EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return *items_[static_cast<std::size_t>(index)];
}

TParameter* TParameters::FindParam(std::string_view name) const {
  const std::string wanted = Upper(name);
  // With a name listed twice this reaches only the first occurrence; later ones need their index.
  for (const auto& p : items_) {
    if (Upper(p->Name()) == wanted) return p.get();
  }
  return nullptr;
}

TParameter& TParameters::ParamByName(std::string_view name) const {
  if (TParameter* p = FindParam(name)) return *p;
  throw base::EDatabaseError("Parameter '" + std::string(name) + "' not found");
}

TParameter& TParameters::CreateParameter(std::string name, data::TFieldType data_type,
                                         TParameterDirection direction) {
  items_.push_back(std::make_unique<TParameter>(std::move(name), data_type, direction));
  return *items_.back();
}

void TParameters::Delete(int index) {
  Items(index);  // range check
  items_.erase(items_.begin() + index);
}

std::string TParameters::ParseSQL(std::string_view sql, bool do_create) {
  const std::vector<data::SqlParamMarker> markers = data::FindParamMarkers(sql);
  // Without do_create the list stays as it is and only the text is converted.
  if (do_create) {
    // Old parameters by name, in occurrence order, so that re-parsing an unchanged text
    // keeps every occurrence's own value.
    std::map<std::string, std::vector<std::unique_ptr<TParameter>>> old;
    for (auto& p : items_) old[Upper(p->Name())].push_back(std::move(p));
    std::map<std::string, std::size_t> used;
    // The moved-from entries are null pointers by now, so they must go before the list is
    // refilled.
    items_.clear();
    for (const data::SqlParamMarker& m : markers) {
      const std::string key = Upper(m.name);
      auto& previous = old[key];
      std::size_t& next = used[key];
      // Takes the next unused old parameter of this name. If A held 1 and A held 2, parsing ":A :B
      // :A" gives 1 to the first A, a new parameter to B and 2 to the second A. Old parameters
      // that are not taken are destroyed on return, so references to them end here.
      if (next < previous.size()) {
        items_.push_back(std::move(previous[next]));
        // The match ignores case, so the name takes the spelling of the new text.
        items_.back()->SetName(m.name);
      } else {
        items_.push_back(std::make_unique<TParameter>(m.name, data::ftUnknown, pdInput));
      }
      ++next;
    }
  }
  return data::ReplaceParamMarkers(sql, markers, "?");
}

void TParameters::Assign(const data::TParams& params) {
  // Existing parameters are destroyed, and references to them become invalid.
  items_.clear();
  for (int i = 0; i < params.Count(); ++i) {
    const data::TParam& p = params[i];
    TParameter& d = CreateParameter(p.Name(), p.DataType(), DirectionOf(p.ParamType()));
    d.SetSize(p.Size());
    d.SetValue(p.Value());
  }
}

std::vector<base::Variant> TParameters::Values() const {
  std::vector<base::Variant> values;
  values.reserve(items_.size());
  for (const auto& p : items_) {
    // Never-assigned values become explicit nulls here, so code that must tell the two apart has
    // to look at the parameter's Value().
    values.push_back(p->IsNull() ? base::Variant::Null() : p->Value());
  }
  return values;
}

void TParameters::Refresh() {
  // An unset std::function would throw std::bad_function_call; this gives callers a database error
  // instead.
  if (!refresher_) throw base::EDatabaseError("Parameters cannot be read from the server here");
  refresher_(*this);
}

}  // namespace platform::drivers
