#pragma once

#include <string>
#include <string_view>

// Table names of the form "database.owner.name", in which the first two parts may be left out.

namespace kovu {

struct QualifiedName {
  std::wstring name;
  std::wstring owner;
  std::wstring database;
};

/// Parts after the third are dropped.
QualifiedName SplitDelimitedList(std::wstring_view qualified_name);

std::wstring JoinStrings(std::wstring_view database, std::wstring_view owner, std::wstring_view name);

/// `name` with the database and owner of `reference` in place of its own.
std::wstring QualifyName(std::wstring_view reference, std::wstring_view name);

/// The name without its database and owner.
std::wstring UnqualifiedName(std::wstring_view qualified_name);

}  // namespace kovu
