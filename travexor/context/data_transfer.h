#pragma once

namespace kovu {

class RZContext;
struct IRZContext;

/// Appends the rows of each class of `source` to the class of exactly the same name in `target`, field by field, and
/// takes over the fields' defaults and match candidates. The first failure ends it; rows that were inserted stay.
/// Throws E_UNEXPECTED when only one of the two is a vehicle routing problem.
void TransferContextData(RZContext& target, IRZContext& source);

}  // namespace kovu
