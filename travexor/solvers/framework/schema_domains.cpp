/*
 * Turns the domain records of a solver schema into domain objects for one schema version, looks
 * them up by name, and makes a default range for numeric fields. Records and single coded values
 * each carry the version they exist from, and newer ones are left out. The list starts with the
 * source domain when a network is given, and its order matters because a lookup returns the first
 * match.
 */
#include "travexor/solvers/framework/schema_domains.h"

#include <algorithm>

#include "platform/network/network_description.h"
#include "travexor/base/messages.h"
#include "travexor/context/bit_mask_domain.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/messages.h"

namespace kovu {
namespace {

constexpr int32_t kLargestInteger = std::numeric_limits<int32_t>::max();
constexpr double kLargestDouble = 1e308;
constexpr int32_t kDefaultRangePolicy = 1;

Ref<IDomain> BuildCodedValueDomain(const CodedDomainRecord& record, int32_t version) {
  Ref<ICodedValueDomain> domain = Make<CodedValueDomain>();
  // Swapped before the name and codes are set, since whatever the first object held would be lost
  // with it.
  if (record.is_bit_mask) domain = Make<BitMaskCodedValueDomain>();
  domain->SetInfo({std::wstring(record.name)});
  for (const CodedValueRecord& value : record.values) {
    // A domain can be older than some of its values: a value since version 3 is missing from the
    // domain built for version 2.
    if (value.since <= version) domain->AddCode(value.code, value.text);
  }
  return domain;
}

Ref<IDomain> BuildRangeDomain(const RangeDomainRecord& record) {
  return Make<RangeDomain>(DomainInfo{std::wstring(record.name), record.type}, record.Minimum(), record.Maximum());
}

// A service gets a plain range from -1 up, as its sources are not listed here. Otherwise the codes
// are -1 for no source and the ID of each locatable source that is not a turn source.
Ref<IDomain> BuildSourceIDDomain(const NetworkDescription& element) {
  const DomainInfo info{std::wstring(kSourceIDDomainName)};
  if (element.IsService()) return Make<RangeDomain>(info, -1, kLargestInteger);
  const auto domain = Make<CodedValueDomain>(info);
  domain->AddCode(-1, Message::NoSource);
  for (const NetworkSource& source : element.sources) {
    if (source.locatable && source.element_type() != ElementType::kTurn) domain->AddCode(source.id, source.name);
  }
  return domain;
}

// Coordinates can be negative, so MakeDefaultRangeDomain must not start their double range at 0.
bool IsCoordinate(std::wstring_view field) {
  return EqualsNoCase(field, kSnapXField) || EqualsNoCase(field, kSnapYField) || EqualsNoCase(field, kSnapZField);
}

}  // namespace

Domains BuildSchemaDomains(const SolverSchema& schema, int32_t version, const NetworkDescription* element) {
  if (version < schema.minimum_version) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  Domains domains;
  if (element) domains.push_back(BuildSourceIDDomain(*element));
  for (const CodedDomainRecord& record : schema.coded_domains) {
    if (record.since <= version) domains.push_back(BuildCodedValueDomain(record, version));
  }
  for (const RangeDomainRecord& record : schema.range_domains) {
    if (record.since <= version) domains.push_back(BuildRangeDomain(record));
  }
  return domains;
}

Ref<IDomain> FindSchemaDomain(const Domains& domains, std::wstring_view name) {
  // The exact name is tried over the whole list first. Looking for "status" among "Status" and
  // "status" gives the second, though the first would match without regard to case.
  auto found = std::ranges::find_if(domains, [&](const IDomain* domain) { return domain->Name() == name; });
  if (found == domains.end()) {
    found = std::ranges::find_if(domains, [&](const IDomain* domain) { return EqualsNoCase(domain->Name(), name); });
  }
  return found == domains.end() ? nullptr : *found;
}

Ref<IDomain> MakeDefaultRangeDomain(std::wstring_view field_name, FieldType type) {
  const DomainInfo info{.name = std::wstring(field_name),
                        .field_type = type,
                        .merge_policy = kDefaultRangePolicy,
                        .split_policy = kDefaultRangePolicy};
  // The bounds are given in the field's own type, as with `int16_t{0}` and `0.0f`, so that the
  // range holds values of the type it is declared for.
  switch (type) {
    case FieldType::kSmallInteger:
      return Make<RangeDomain>(info, int16_t{0}, std::numeric_limits<int16_t>::max());
    case FieldType::kInteger:
      return Make<RangeDomain>(info, 0, kLargestInteger);
    case FieldType::kSingle:
      return Make<RangeDomain>(info, 0.0f, std::numeric_limits<float>::max());
    case FieldType::kDouble:
      return Make<RangeDomain>(info, IsCoordinate(field_name) ? -kLargestDouble : 0.0, kLargestDouble);
    default:
      return nullptr;
  }
}

}  // namespace kovu
