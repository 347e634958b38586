#pragma once

#include <optional>
#include <vector>

#include "platform/store/field.h"

// A workspace stores each domain with the fields that use it, so its domains are those of its tables' fields.

namespace kovu {

class Workspace;

using Domains = std::vector<Ref<IDomain>>;

/// Whether both have the same policies and allow the same values under the same names. Their own names do not count.
bool DomainsEqual(const IDomain* a, const IDomain* b);

/// A copy under the source's name or, where that is taken, under the name followed by the lowest free number from 1.
/// Null for a domain that cannot be cloned.
Ref<IDomain> CopyDomain(const Domains& taken, const IDomain& source);

/// Prepares fields for a new table of the workspace: each gets an equal domain that is there already, or else a copy of
/// its own under a name that is free. False, with no change, for a workspace that keeps no domains.
bool CopyFieldDomains(Workspace* workspace, std::vector<Field>& fields);

/// CopyFieldDomains for the fields of many new tables of one workspace in turn, such as the classes of a new layer.
/// Reading the domains opens every table. During an edit session, in which no other connection can change the
/// workspace, they are read once, and the copies made count among them from then on; outside one, at each call. So a
/// copier serves one pass, and is not kept from one session to the next.
class FieldDomainCopier {
 public:
  explicit FieldDomainCopier(Workspace* workspace) : workspace_(workspace) {}

  bool Copy(std::vector<Field>& fields);

 private:
  Workspace* workspace_;
  std::optional<Domains> domains_;
};

}  // namespace kovu
