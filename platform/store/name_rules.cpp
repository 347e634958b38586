/*
 * Turns arbitrary text into names that a workspace can store, and refuses dataset names that
 * cannot be stored. Table and field names share ValidName and differ in their first letter, length
 * limit and reserved prefixes. FieldsForWorkspace applies the field rule to a whole list and
 * settles the clashes that cutting causes.
 */
#include "platform/store/name_rules.h"

#include <algorithm>
#include <functional>

#include "platform/framework/text.h"
#include "platform/store/folder/table_files.h"
#include "platform/store/sql/expression.h"
#include "platform/store/workspace.h"

namespace kovu {
namespace {

constexpr size_t kMaxNameLength = 160;
constexpr size_t kMaxFieldNameLength = 64;
constexpr size_t kMaxFolderFieldNameLength = 10;
constexpr std::wstring_view kReservedPrefixes[] = {L"gpkg_", L"rtree_", L"sqlite_", L"travexor_"};

bool HasReservedPrefix(std::wstring_view name) {
  return std::ranges::any_of(kReservedPrefixes,
                             [&](std::wstring_view prefix) { return StartsWithNoCase(name, prefix); });
}

// The order matters: characters are replaced first, then the start is mended, then a reserved word
// is marked, and the cut comes last. With the initial F, "3rd-stop" becomes "3rd_stop" and then
// "F3rd_stop". An empty name becomes the initial alone.
std::wstring ValidName(std::wstring_view name, wchar_t initial, size_t max_length) {
  std::wstring valid(name);
  std::ranges::replace_if(valid, std::not_fn(CanContinueName), L'_');
  if (valid.empty() || !CanStartName(valid.front())) valid.insert(0, 1, initial);
  if (sql::IsReservedWord(valid)) valid += L'_';
  return valid.substr(0, max_length);
}

/// A folder counts the length of a field name in the bytes of its UTF-8.
std::wstring CutToBytes(std::wstring name, size_t bytes) {
  while (ToUtf8(name).size() > bytes) name.pop_back();
  // Characters went from the end until the bytes fit: "Größenname" has 10 characters but 12 bytes,
  // so a limit of 10 leaves "Größenna".
  return name;
}

}  // namespace

// Below U+00C0 a letter is known by its two cases; from there on everything counts, so scripts
// without case are taken too.
bool CanStartName(wchar_t c) { return c >= 0xC0 || ToUpper(c) != ToLower(c); }

bool CanContinueName(wchar_t c) { return CanStartName(c) || (c >= L'0' && c <= L'9') || c == L'_'; }

std::wstring ValidTableName(std::wstring_view name) {
  const std::wstring valid = ValidName(name, L'T', kMaxNameLength);
  // The second call cuts the name again, now that it is one character longer. It goes no deeper,
  // since no reserved prefix begins with T and another reserved prefix.
  return HasReservedPrefix(valid) ? ValidTableName(L"T" + valid) : valid;
}

std::wstring ValidFieldName(std::wstring_view name, const Workspace* workspace) {
  if (workspace && workspace->Kind() == WorkspaceKind::kFolder)
    return CutToBytes(ValidName(name, L'F', kMaxFolderFieldNameLength), kMaxFolderFieldNameLength);
  return ValidName(name, L'F', kMaxFieldNameLength);
}

std::vector<Field> FieldsForWorkspace(std::vector<Field> fields, const Workspace* workspace) {
  if (!workspace || workspace->Kind() != WorkspaceKind::kFolder) return fields;
  // Room for "_" and two digits.
  constexpr size_t kCopyStemLength = kMaxFolderFieldNameLength - 3;
  const auto keeps_name = [](const Field& field) {
    return field.type == FieldType::kOid || field.type == FieldType::kGeometry;
  };
  // The fields whose names the folder takes as they are come first, so that a name cut short never takes the name of
  // another field: with "TimeWindowStart" before "TimeWindow", the second keeps its name and the first is numbered.
  std::vector<size_t> order;
  for (const bool fits : {true, false}) {
    for (size_t index = 0; index < fields.size(); ++index) {
      const Field& field = fields[index];
      if ((keeps_name(field) || ValidFieldName(field.name, workspace) == field.name) == fits) order.push_back(index);
    }
  }
  folder::RenamedFields renamed({});
  for (const size_t index : order) {
    Field field = fields[index];
    if (!keeps_name(field)) field.name = ValidFieldName(field.name, workspace);
    // The stem is measured in bytes but passed on as a count of characters. "TimeWindowStart" is
    // first cut to "TimeWindow"; if that is taken, the stem "TimeWin" gives "TimeWin_1".
    const size_t stem_length = keeps_name(field) ? std::wstring::npos : CutToBytes(field.name, kCopyStemLength).size();
    renamed.Append(std::move(field), stem_length);
  }
  std::vector<Field> fitted = std::move(renamed).Take();
  // The k-th fitted field belongs at order[k], which restores the caller's order. The alias has to
  // be set before the move overwrites the old name.
  for (size_t k = 0; k < order.size(); ++k) {
    Field& field = fitted[k];
    if (field.name != fields[order[k]].name) field.alias = fields[order[k]].name;
    fields[order[k]] = std::move(field);
  }
  return fields;
}

void CheckDatasetName(std::wstring_view name) {
  const auto is_forbidden = [](wchar_t c) { return c < L' ' || c == L'/' || c == L'\\'; };
  if (Trim(name).empty() || name.starts_with(L'.') || HasReservedPrefix(name) ||
      std::ranges::any_of(name, is_forbidden)) {
    throw HrException(store_error::kInvalidName, Format(L"\"{}\" is not a valid name for a dataset.", name));
  }
}

}  // namespace kovu
