#pragma once

#include <string_view>

#include "platform/com/ref.h"

// Inputs that a request gives as property sets, one for each input, turned into rows that can be loaded.

namespace kovu {

class ObjectArray;
class SpatialReference;
class Table;

/// The property sets as a record set. Its fields follow the properties' names in order of first appearance, typed by
/// the value where the name first appears; "Shape", or "X" and "Y" with an optional "SpatialReference", give the
/// shape, in `target` (a point within the range of longitudes and latitudes with no system of its own is taken to be
/// in WGS 1984). With `sort_property` the rows follow its values, those without one last. `target_class` gives the
/// shape's type and whether it has Z.
///
/// A value of a type that no field holds, such as an array, makes no field and leaves kUnmappedVariantType in the
/// thread's error info; a row that gives a property of no field then fails, unless the name holds "Shape".
///
/// Throws E_INVALIDARG for a property that names no field, other than one that holds "Shape" in its name, and for a
/// set that is no property set.
Ref<Table> ConvertPropertySetsToRecordSet(const ObjectArray& sets, const Ref<SpatialReference>& target,
                                          Table& target_class, std::wstring_view sort_property);

}  // namespace kovu
