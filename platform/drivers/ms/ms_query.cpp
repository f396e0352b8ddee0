#include "platform/drivers/ms/ms_query.h"

namespace platform::drivers {

std::string TMSStoredProc::CallText(const std::string& name,
                                    const data::TParams& params) const {
  std::string text = "{CALL " + name + "(";
  for (int i = 0; i < params.Count(); ++i) {
    text += (i > 0 ? ", :" : ":") + params[i].Name();
  }
  return text + ")}";
}

}  // namespace platform::drivers
