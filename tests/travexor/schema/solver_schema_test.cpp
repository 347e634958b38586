/*
 * Walks the static schema tables of the seven solvers and checks that they agree with themselves:
 * field names, domains, defaults and relationships. Records refer to each other by name, so Find
 * resolves those names and a null result means a dangling reference. ExpectUsableDomain does the
 * domain part for one field, called from the loop over schemas, classes and fields.
 */
#include "travexor/schema/solver_schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kovu {
namespace {

// A schema is covered by the field and domain test only when it is listed here.
const SolverSchema* const kSchemas[] = {&RouteSchema,           &ClosestFacilitySchema,    &ServiceAreaSchema,
                                        &ODCostMatrixSchema,    &LocationAllocationSchema, &VRPSchema,
                                        &LastMileDeliverySchema};

// Returns a pointer into the span's own records, or null when no name is equal. The argument must
// already be a std::span, because deducing Record considers no conversions.
template <class Record>
const Record* Find(std::span<const Record> records, std::wstring_view name) {
  const auto record = std::ranges::find(records, name, &Record::name);
  return record == records.end() ? nullptr : &*record;
}

void ExpectUsableDomain(const SolverSchema& schema, const ClassRecord& owner, const FieldDefinition& field) {
  // The field first exists when schema, class and field all do. With a schema minimum of 1, a
  // class since 2 and a field since 1, that is version 2, and its coded domain must be there by
  // then.
  const int32_t first_version = std::max({schema.minimum_version, owner.since, field.since});
  if (const CodedDomainRecord* coded = Find(schema.coded_domains, field.domain)) {
    EXPECT_LE(coded->since, first_version);
    if (!field.default_number) return;
    // Exactly one match, so a default that is missing from the domain fails, and so does a code
    // listed twice.
    EXPECT_EQ(std::ranges::count(coded->values, *field.default_number, &CodedValueRecord::code), 1);
  } else if (const RangeDomainRecord* range = Find(schema.range_domains, field.domain)) {
    // Without a default the minimum stands in, which still checks the type and that the range is
    // not inverted.
    const double value = field.default_number.value_or(range->minimum);
    EXPECT_TRUE(range->type == field.type && value >= range->minimum && value <= range->maximum);
  } else {
    // A name found in neither table is accepted only for the source ID domain or a field without a
    // domain, so a misspelled one fails here.
    EXPECT_TRUE(field.domain.empty() || field.domain == kSourceIDDomainName);
  }
}

TEST(SolverSchema, EveryFieldIsNamedOnceAndItsDomainHoldsItsDefaultInEveryVersion) {
  for (const SolverSchema* schema : kSchemas) {
    for (const ClassRecord& record : schema->classes) {
      std::set<std::wstring> names;
      for (const FieldDefinition& field : record.fields) {
        SCOPED_TRACE(ToUtf8(Format(L"{}.{}", record.name, field.name)));
        // Compared in upper case, so "Name" and "NAME" clash, even when the two fields belong to
        // different versions.
        EXPECT_TRUE(names.insert(ToUpper(field.name)).second);
        ExpectUsableDomain(*schema, record, field);
      }
    }
  }
}

TEST(SolverSchema, RelationshipsJoinFieldsThatExist) {
  for (const auto& [schema, relationships] :
       {std::pair(VRPSchema, VRPRelationships), std::pair(LastMileDeliverySchema, LastMileDeliveryRelationships)}) {
    for (const RelationshipRecord& relationship : relationships) {
      const ClassRecord* parent = Find(schema.classes, relationship.parent_class);
      const ClassRecord* child = Find(schema.classes, relationship.child_class);
      // Fatal, because the next line dereferences both pointers.
      ASSERT_TRUE(parent && child);
      EXPECT_TRUE(Find(parent->fields, relationship.key_field) && Find(child->fields, relationship.reference_field));
    }
  }
}

TEST(SolverSchema, ADefaultHasTheTypeOfItsField) {
  const auto default_of = [](std::wstring_view field) {
    // Both names must exist in the schema, as the results are dereferenced unchecked.
    return Find(Find(VRPSchema.classes, L"Routes")->fields, field)->DefaultValue();
  };
  EXPECT_EQ(default_of(L"Name"), Variant(L""));
  EXPECT_EQ(default_of(L"MaxOrderCount"), Variant(30));
  EXPECT_EQ(default_of(L"CostPerUnitTime"), Variant(1.0));
  // An OLE date counts days, so a third of a day is 8:00.
  EXPECT_EQ(default_of(L"EarliestStartTime"), Variant(OleDate{1.0 / 3}));
  EXPECT_EQ(default_of(L"FixedCost"), Variant::Null());
}

}  // namespace
}  // namespace kovu
