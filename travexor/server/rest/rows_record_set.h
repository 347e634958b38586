#pragma once

#include <string_view>
#include <vector>

#include "platform/com/ref.h"

namespace kovu {

class PropertySet;
class Table;

/// The rows of a request's input, each a property set of attribute values and a shape ("Shape" or "shape"), as an
/// in-memory record set. A field takes the type of its first value that is not null; a text where the others are
/// numbers makes it a text. An "ObjectID" that is a whole number above 0 is kept as the row's ID, and any other value
/// of it is ignored. The record set is named `name`, as the messages about its rows name it: that of the input's class.
Ref<Table> RowsAsRecordSet(const std::vector<Ref<PropertySet>>& rows, std::wstring_view name = L"RecordSet");

}  // namespace kovu
