#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/variant.h"
#include "platform/geometry/geometry.h"
#include "platform/store/field_type.h"
#include "travexor/base/resource_string.h"
#include "travexor/interfaces/enums.h"

// The constant description of each solver's analysis classes, from which their class definitions are built.
//
// Everything carries the lowest schema version that has it, so that a context can be laid out as an older document
// expects it.

namespace kovu {

/// The schema version of a new context.
inline constexpr int32_t kCurrentSchemaVersion = 340;

/// The one domain that no schema declares: it lists the sources of the network, and is absent without one.
inline constexpr std::wstring_view kSourceIDDomainName = L"SourceID";

struct CodedValueRecord {
  int32_t code;
  ResourceString text;
  int32_t since = 0;
};

/// A domain of 32-bit codes.
struct CodedDomainRecord {
  std::wstring_view name;
  std::span<const CodedValueRecord> values;
  int32_t since = 0;
  bool is_bit_mask = false;
};

struct RangeDomainRecord {
  std::wstring_view name;
  FieldType type;
  double minimum;
  double maximum;
  int32_t since = 0;

  /// The bounds, as values of the domain's type.
  Variant Minimum() const;
  Variant Maximum() const;
};

/// One field, or, among a class's families, the prefix of one field for each cost attribute of the network.
struct FieldDefinition {
  std::wstring_view name;
  FieldType type = FieldType::kInteger;
  int32_t usage = 0;   ///< FieldUsage bits.
  int32_t length = 0;  ///< Of a text field; 0 asks for the usual length.
  /// A field without a default is nullable. The only default of a text field is the empty text.
  std::optional<double> default_number{};
  std::wstring_view domain{};
  int32_t since = 0;
  bool time_units_only = false;  ///< The family counts only the attributes that measure time.

 private:
  // Ahead of its callers, which clang cannot otherwise evaluate in constant expressions.
  template <class Member, class Value>
  constexpr FieldDefinition With(Member FieldDefinition::*member, Value value) const {
    FieldDefinition changed = *this;
    changed.*member = Member(value);
    return changed;
  }

 public:
  /// The default in the field's own type, or null.
  Variant DefaultValue() const;

  constexpr FieldDefinition Default(double number) const { return With(&FieldDefinition::default_number, number); }
  constexpr FieldDefinition EmptyByDefault() const { return Default(0); }
  constexpr FieldDefinition In(std::wstring_view domain_name) const {
    return With(&FieldDefinition::domain, domain_name);
  }
  constexpr FieldDefinition In(const CodedDomainRecord& coded) const { return In(coded.name); }
  constexpr FieldDefinition In(const RangeDomainRecord& range) const { return In(range.name); }
  constexpr FieldDefinition Since(int32_t version) const { return With(&FieldDefinition::since, version); }
  constexpr FieldDefinition TimeUnitsOnly() const { return With(&FieldDefinition::time_units_only, true); }
};

/// One analysis class.
struct ClassRecord {
  std::wstring_view name;
  Guid row_class{};
  GeometryType geometry{};  ///< kNull for a table.
  int32_t shape_usage = 0;  ///< FieldUsage bits.
  bool is_input = false;
  bool is_output = false;
  std::span<const FieldDefinition> fields{};
  std::span<const FieldDefinition> families{};  ///< Their fields follow the fixed ones, family by family.
  int32_t lower_bound = 0;                      ///< The fewest rows that a solve needs.
  int32_t upper_bound = 0;
  bool has_m = false;
  int32_t since = 0;

 private:
  // Ahead of its callers, as FieldDefinition::With.
  template <class Member>
  constexpr ClassRecord Changed(Member ClassRecord::*member, Member value) const {
    ClassRecord changed = *this;
    changed.*member = value;
    return changed;
  }

 public:
  constexpr ClassRecord AlsoInput() const { return Changed(&ClassRecord::is_input, true); }
  constexpr ClassRecord AlsoOutput() const { return Changed(&ClassRecord::is_output, true); }
  constexpr ClassRecord AtLeast(int32_t rows) const { return Changed(&ClassRecord::lower_bound, rows); }
  constexpr ClassRecord Measured() const { return Changed(&ClassRecord::has_m, true); }
  constexpr ClassRecord Since(int32_t version) const { return Changed(&ClassRecord::since, version); }
  constexpr ClassRecord With(std::span<const FieldDefinition> prefixes) const {
    return Changed(&ClassRecord::families, prefixes);
  }
};

struct SolverSchema {
  std::span<const ClassRecord> classes;
  std::span<const CodedDomainRecord> coded_domains;
  std::span<const RangeDomainRecord> range_domains;
  int32_t minimum_version;
};

/// A field of a child class whose values name rows of a parent class.
struct RelationshipRecord {
  std::wstring_view parent_class;
  std::wstring_view key_field;
  std::wstring_view child_class;
  std::wstring_view reference_field;
  int32_t kind = 2;
};

extern const SolverSchema RouteSchema;
extern const SolverSchema ClosestFacilitySchema;
extern const SolverSchema ServiceAreaSchema;
extern const SolverSchema ODCostMatrixSchema;
extern const SolverSchema LocationAllocationSchema;
extern const SolverSchema VRPSchema;
extern const SolverSchema LastMileDeliverySchema;

extern const std::span<const RelationshipRecord> VRPRelationships;
extern const std::span<const RelationshipRecord> LastMileDeliveryRelationships;

}  // namespace kovu
