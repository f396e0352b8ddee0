// What a dataset may offer a provider beyond the dataset framework: the parameters of its
// statement, a statement text given by a client, and running the statement without rows.
// The driver datasets implement it; a provider over a dataset without it has no
// parameters and cannot execute.
#pragma once

#include <string>

#include "platform/base/variant.h"

namespace platform::data {
class TParams;
}

namespace platform::broker {

class ProviderSupport {
 public:
  virtual ~ProviderSupport() = default;
  // The statement's parameters; nullptr when it has none.
  virtual data::TParams* PSGetParams() = 0;
  // Replaces the statement text (the dataset is closed).
  virtual void PSSetCommandText(const std::string& text) = 0;
  // Runs the statement. THROWS what the database raises.
  virtual void PSExecute() = 0;
};

// Parameters as they travel in a Variant: an array with one element per parameter, each
// an array [name, value, data type (TFieldType ordinal), parameter type (TParamType
// ordinal)]. Null stands for no parameters.
base::Variant PackParams(const data::TParams& params);
// Gives each parameter of packed the value (and data type) it carries.
// THROWS EDatabaseError "Parameter 'NAME' not found" for a name params lacks, and
// EDataPacketError for a value that is not in the form above.
void UnpackParams(const base::Variant& packed, data::TParams& params);

}  // namespace platform::broker
