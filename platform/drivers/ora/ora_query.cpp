#include "platform/drivers/ora/ora_query.h"

namespace platform::drivers {

namespace {

bool IntegersAsFloat(const TOraSession* session) {
  return session != nullptr && !session->Options().EnableIntegers;
}

}  // namespace

bool TOraQuery::IntegersAsFloat() const { return drivers::IntegersAsFloat(Session()); }

bool TOraStoredProc::IntegersAsFloat() const { return drivers::IntegersAsFloat(Session()); }

std::string TOraStoredProc::CallText(const std::string& name,
                                     const data::TParams& params) const {
  std::string text = "begin " + name + "(";
  for (int i = 0; i < params.Count(); ++i) {
    text += (i > 0 ? ", :" : ":") + params[i].Name();
  }
  return text + "); end;";
}

}  // namespace platform::drivers
