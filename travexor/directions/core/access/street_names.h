#pragma once

/// Composing names from their parts, and making the names along a route agree.

#include <initializer_list>
#include <string>
#include <string_view>

#include "travexor/directions/core/access/data_access.h"

namespace kovu::travexor::directions {

/// The parts that are not empty, with single spaces between them.
std::wstring JoinWithSpaces(std::initializer_list<std::wstring_view> parts);

/// Composes the base text and, unless it has one, the display text of a record that has a `name`.
void ComposeNames(directions_route& route, name_record& record);
/// Composes each name, and puts the empty ones last.
void ComposeNameVector(directions_route& route, name_list& names);
void ComposeSignpostNames(directions_route& route, signpost_record& signpost);
/// Composes the missing display texts of items that a custom generator has written.
void ComposeItemNames(directions_route& route, item_list& items);

/// Composes the names of all elements, gives a street one spelling and the first place along the route, and drops each
/// edge's duplicate names.
void PrepareRouteNames(directions_route& route);

/// Marks the junctions at which the street name changes.
void MarkNameChanges(directions_route& route);

}  // namespace kovu::travexor::directions
