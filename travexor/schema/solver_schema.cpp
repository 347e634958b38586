/*
 * Turns the plain numbers that the schema records hold into values of the field's own type. A text
 * ignores its number, so any default gives the empty text, and no default gives null.
 */
#include "travexor/schema/solver_schema.h"

namespace kovu {
namespace {

Variant ValueOfType(FieldType type, double number) {
  switch (type) {
    case FieldType::kInteger:
      return static_cast<int32_t>(number);
    case FieldType::kDate:
      return OleDate{number};
    case FieldType::kString:
      return L"";
    default:
      return number;
  }
}

}  // namespace

Variant RangeDomainRecord::Minimum() const { return ValueOfType(type, minimum); }

Variant RangeDomainRecord::Maximum() const { return ValueOfType(type, maximum); }

Variant FieldDefinition::DefaultValue() const {
  return default_number ? ValueOfType(type, *default_number) : Variant::Null();
}

}  // namespace kovu
