#pragma once

// The domains of the fields of a solver's classes.

#include <string_view>

#include "travexor/context/field_domains.h"
#include "travexor/schema/solver_schema.h"

namespace kovu {

class NetworkDescription;

/// "SourceID" if there is a network, then the coded-value and the range domains that the version has. Throws
/// E_UNEXPECTED for a version older than the solver.
Domains BuildSchemaDomains(const SolverSchema& schema, int32_t version, const NetworkDescription* element);

/// The domain of exactly that name, else the first of that name in another letter case, else null.
Ref<IDomain> FindSchemaDomain(const Domains& domains, std::wstring_view name);

/// The range of a numeric field that declares none; null for any other field.
Ref<IDomain> MakeDefaultRangeDomain(std::wstring_view field_name, FieldType type);

}  // namespace kovu
