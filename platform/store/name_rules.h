#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/store/field.h"

// The names that suit every workspace and need no quotes in a where clause: a letter, then letters, digits and
// underscores, and no word of SQL. Creating a table or a field refuses only names that cannot be stored at all.

namespace kovu {

class Workspace;

/// The name itself if it is valid, else the nearest one that is: "2 way" gives "T2_way" and "Order" gives "Order_".
std::wstring ValidTableName(std::wstring_view name);
/// The same for a field, which a folder limits to ten bytes of UTF-8: ten characters of plain ASCII. `workspace` may
/// be null.
std::wstring ValidFieldName(std::wstring_view name, const Workspace* workspace = nullptr);

/// The fields of a new table under names that `workspace` takes. In a folder each field but the ID and the shape takes
/// the name that ValidFieldName gives there. A field whose name fits as it is keeps it; where another comes out like
/// a name taken, it takes as many of its first characters as fit in seven bytes and "_1", "_2" ..., the first that is
/// free, in the order of the fields, as a dBASE table that repeats a name is read. A renamed field keeps its own name
/// as its alias. Any other workspace, or none, keeps every name.
std::vector<Field> FieldsForWorkspace(std::vector<Field> fields, const Workspace* workspace);

/// The characters that a valid name may begin with, and those that may follow.
bool CanStartName(wchar_t character);
bool CanContinueName(wchar_t character);

inline bool IsValidTableName(std::wstring_view name) { return ValidTableName(name) == name; }

/// Throws store_error::kInvalidName for a name that no dataset can have.
void CheckDatasetName(std::wstring_view name);

}  // namespace kovu
