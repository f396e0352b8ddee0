// The constraints of a database as a product names them. The catalogs and the error
// messages of a stand-in both read this list, so that a name a message gives is the name a
// catalog lookup finds.
//
//   - Every name is upper case: the schema writes its names so, and PostgreSQL keeps them
//     only folded to lower case.
//   - A constraint the schema left unnamed gets the kind of name the product generates:
//     Oracle SYS_Cnnnnnn, SQL Server PK__TABLE__n (UQ, FK, CK likewise), numbered by its
//     place in the engine's list, so the same schema gives the same names.
//   - The stand-ins' own tables (kInternalTablePrefix) are left out.
#pragma once

#include <optional>
#include <vector>

#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/product/product.h"

namespace platform::dbserver {

std::vector<ConstraintInfo> ProductConstraints(Product product,
                                               std::vector<ConstraintInfo> engine_list);

// The constraint of `named` (a ProductConstraints list) that an engine's refusal stands
// for: the one with the refusal's name, or, when the engine gave none, the one of that type
// on that table with those columns (for a check, which names no columns: the table's first).
std::optional<ConstraintInfo> FindConstraint(const std::vector<ConstraintInfo>& named,
                                             std::vector<ConstraintType> types,
                                             std::string_view name, std::string_view table,
                                             const std::vector<std::string>& columns);

}  // namespace platform::dbserver
