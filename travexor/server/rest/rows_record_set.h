#pragma once

#include <vector>

#include "platform/com/ref.h"

namespace kovu {

class PropertySet;
class Table;

/// The rows of a request's input, each a property set of attribute values and a shape ("Shape" or "shape"), as an
/// in-memory record set. A field takes the type of its first value that is not null; a text where the others are
/// numbers makes it a text. An "ObjectID" that is a whole number above 0 is kept as the row's ID, and any other value
/// of it is ignored.
Ref<Table> RowsAsRecordSet(const std::vector<Ref<PropertySet>>& rows);

}  // namespace kovu
