#pragma once

#include <string>
#include <string_view>

#include "platform/store/field.h"

/// The form of a row in memory: one string of bytes with a cell for each field. A cell is a byte that is 0 for null, or
/// one more than the size of what follows, or 255 before a size of 32 bits. Reading throws on damaged bytes.
namespace kovu::memory {

/// Takes the first cell, with its size, off the front of `cells`.
std::string_view TakeCell(std::string_view& cells);

/// `value` has the field's type, and a shape fits the field.
void AppendCell(std::string& cells, const Field& field, const Variant& value);
Variant ReadCell(std::string_view cell, const Field& field);

}  // namespace kovu::memory
