/*
 * Cleans names for new datasets, makes them unique in a workspace, and later recognises a table by
 * the class it was made for. The suffix ties the two ends together: Base36 writes it in digits and
 * lower-case letters, and IsTableOfClass accepts nothing else after the class's name.
 */
#include "travexor/context/dataset_names.h"

#include <charconv>
#include <chrono>

#include "platform/store/name_rules.h"
#include "platform/store/workspace.h"

namespace kovu {
namespace {

std::wstring Base36(uint32_t number) {
  // The largest uint32_t takes seven digits in base 36, so the conversion cannot run out of room.
  char digits[8];
  return {digits, std::to_chars(digits, std::end(digits), number, 36).ptr};
}

bool IsTaken(Workspace& workspace, std::wstring_view name, DatasetType type) {
  if (type != DatasetType::kTable && type != DatasetType::kFeatureClass) return workspace.Contains(name, type);
  return workspace.Contains(name, DatasetType::kTable) || workspace.Contains(name, DatasetType::kFeatureClass);
}

}  // namespace

std::wstring RemoveInvalidNameCharacters(std::wstring_view name) {
  if (name.empty()) throw HrException(E_INVALIDARG);
  std::wstring valid;
  for (const wchar_t character : name) {
    if (valid.empty() ? CanStartName(character) : CanContinueName(character)) valid += character;
  }
  return valid;
}

std::wstring MakeUniqueDatasetName(Workspace& workspace, std::wstring_view base_name, DatasetType type) {
  const std::wstring base = RemoveInvalidNameCharacters(base_name);
  const std::chrono::nanoseconds now = std::chrono::steady_clock::now().time_since_epoch();
  for (auto counter = static_cast<uint32_t>(now.count());; ++counter) {
    const std::wstring name = base + Base36(counter);
    if (!IsTaken(workspace, name, type)) return name;
  }
}

bool IsTableOfClass(std::wstring_view dataset, std::wstring_view class_name) {
  // One failed match does not settle it, as the layer's name may contain the class's: in
  // "Stops_Stops1a" the match at 0 leaves "_Stops1a", which is no suffix, but the one at 6 leaves
  // "1a".
  for (size_t start = dataset.find(class_name); start != dataset.npos; start = dataset.find(class_name, start + 1)) {
    const std::wstring_view suffix = dataset.substr(start + class_name.size());
    const bool is_suffix =
        !suffix.empty() && suffix.find_first_not_of(L"0123456789abcdefghijklmnopqrstuvwxyz") == suffix.npos;
    if (is_suffix && (start == 0 || dataset[start - 1] == L'_')) return true;
  }
  return false;
}

}  // namespace kovu
