#pragma once

#include <optional>
#include <string>

#include "platform/store/table.h"
#include "travexor/directions/data/core_names.h"

// Ties the core's field descriptors to the platform's tables, and reads rows through them.
namespace kovu::DirectionsX {

/// Finds the field by its name, or else by its alias, and marks a field of another type as a mismatch. A descriptor
/// that is disabled or has no name is left alone; one that is not found stays without an index.
void LookupFieldDescriptor(const Fields& fields, field& descriptor);
void LookupFieldDescriptors(const Fields& fields, const field_list& descriptors);

/// Takes the table's name, ID and the names of its object ID and shape fields.
void DescribeTable(const Table& table, DirectionsTableSchema& schema);

template <class Schema>
void BindTable(const Table& table, Schema& schema) {
  DescribeTable(table, schema);
  LookupFieldDescriptors(*table.GetFields(), schema.Fields());
}

/// The field list of a query for those of the descriptors that the table has.
std::wstring JoinFilteredFieldNames(const Fields& fields, const field_list& descriptors,
                                    field_filter filter = filter_all_enabled_fields_without_shape);

// These convert the value. Each gives nothing for an absent field and for null.
std::optional<int32_t> ReadRowInt32(const Row& row, const field& descriptor);
std::optional<int64_t> ReadRowInt64(const Row& row, const field& descriptor);
/// A date reads as its OLE number.
std::optional<double> ReadRowDouble(const Row& row, const field& descriptor);
/// Valid while the row holds the value.
std::wstring_view ReadRowText(const Row& row, const field& descriptor);
/// Trimmed, and kept in the route's string pool.
std::wstring_view ReadRowName(const Row& row, const field& descriptor, directions_route& route);

}  // namespace kovu::DirectionsX
