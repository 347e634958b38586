#include "travexor/context/field_domains.h"

#include <algorithm>
#include <ranges>

#include "platform/store/errors.h"
#include "platform/store/workspace.h"

namespace kovu {
namespace {

bool HaveSameCodes(const ICodedValueDomain& a, const ICodedValueDomain& b) {
  const auto codes = std::views::iota(0, a.CodeCount());
  return a.CodeCount() == b.CodeCount() && std::ranges::all_of(codes, [&](int32_t i) {
           return std::ranges::any_of(
               codes, [&](int32_t j) { return a.CodeValue(i) == b.CodeValue(j) && a.CodeName(i) == b.CodeName(j); });
         });
}

Domains DomainsOf(Workspace& workspace) {
  Domains domains;
  for (const CatalogEntry& entry : workspace.Datasets()) {
    if (!entry.IsTable()) continue;
    Ref<Fields> fields;
    try {
      fields = workspace.OpenTable(entry.name)->GetFields();
    } catch (const TableGoneError&) {
      // Another program dropped the table and left it listed: it holds no domain. A table that cannot be read for
      // any other reason may hold one, whose name a copy must not take.
      continue;
    } catch (const KeylessTableError& keyless) {
      // Another program's table whose rows cannot be read here: its fields can, and they hold its domains.
      fields = keyless.fields;
    }
    for (const Field& field : *fields) {
      if (field.domain) domains.push_back(field.domain);
    }
  }
  return domains;
}

}  // namespace

bool DomainsEqual(const IDomain* a, const IDomain* b) {
  if (!a || !b) return false;
  if (a->Info().merge_policy != b->Info().merge_policy || a->Info().split_policy != b->Info().split_policy)
    return false;
  const auto coded_a = As<ICodedValueDomain>(a);
  const auto coded_b = As<ICodedValueDomain>(b);
  if (coded_a && coded_b) return HaveSameCodes(*coded_a, *coded_b);
  const auto range_a = As<RangeDomain>(a);
  const auto range_b = As<RangeDomain>(b);
  return range_a && range_b && range_a->MinValue() == range_b->MinValue() && range_a->MaxValue() == range_b->MaxValue();
}

Ref<IDomain> CopyDomain(const Domains& taken, const IDomain& source) {
  if (!Is<IClone>(&source)) return nullptr;
  DomainInfo info = source.Info();
  const auto has_the_name = [&](const IDomain* domain) { return EqualsNoCase(domain->Name(), info.name); };
  for (int number = 1; std::ranges::any_of(taken, has_the_name); ++number)
    info.name = source.Name() + std::to_wstring(number);
  const Ref<IDomain> copy = CloneOf(&source);
  copy->SetInfo(std::move(info));
  return copy;
}

bool CopyFieldDomains(Workspace* workspace, std::vector<Field>& fields) {
  return FieldDomainCopier(workspace).Copy(fields);
}

bool FieldDomainCopier::Copy(std::vector<Field>& fields) {
  if (!workspace_ || workspace_->Kind() == WorkspaceKind::kFolder) return false;
  const bool in_session = workspace_->IsBeingEdited();
  if (!in_session) domains_.reset();
  for (Field& field : fields) {
    if (!field.domain) continue;
    Domains& domains = domains_ ? *domains_ : domains_.emplace(DomainsOf(*workspace_));
    const auto equal = std::ranges::find_if(domains, [&](const IDomain* domain) {
      return domain->Info().field_type == field.domain->Info().field_type && DomainsEqual(domain, field.domain);
    });
    if (equal != domains.end()) {
      field.domain = *equal;
    } else if (const Ref<IDomain> copy = CopyDomain(domains, *field.domain)) {
      field.domain = domains.emplace_back(copy);
    }
  }
  // Another connection may add a table before the next call.
  if (!in_session) domains_.reset();
  return true;
}

}  // namespace kovu
