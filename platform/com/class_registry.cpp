/*
 * Keeps the process-wide list of class tables and answers lookups by class ID, ProgID, name and
 * category. A ClassTable makes a factory for each entry, enters itself in the list at the end of
 * its constructor and leaves it in its destructor. Lookups go through the tables in the order of
 * registration, and the first match wins. ZfCreateInstance finds the row of a class and has its
 * factory make the object.
 */
#include "platform/com/class_registry.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <shared_mutex>

namespace kovu {
namespace {

struct Registry {
  std::shared_mutex mutex;
  std::vector<const ClassTable*> tables;
  // Takes the LockServer counts of tables that bring no counter of their own.
  std::atomic<int32_t> unwatched_locks = 0;
};

Registry& TheRegistry() {
  // Built on first use, so a table that is itself a static object can register during start-up. As
  // it is complete before that table is, it is also destroyed after it.
  static Registry registry;
  return registry;
}

// Returns a copy, so that callers can build and compare strings without holding the lock.
std::vector<const ClassTable*> Tables() {
  const std::shared_lock lock(TheRegistry().mutex);
  return TheRegistry().tables;
}

// Both pointers are null when no table has the class. Otherwise they point into the table and are
// good for as long as it lives.
std::pair<const ClassTable*, const ClassTable::Row*> FindRow(const Guid& class_id) {
  const std::shared_lock lock(TheRegistry().mutex);
  for (const ClassTable* table : TheRegistry().tables) {
    if (const ClassTable::Row* row = table->Find(class_id)) return {table, row};
  }
  return {};
}

/// In ASCII's case rules, whatever the locale: in Turkish I is not the upper case of i.
bool SameProgId(std::wstring_view a, std::wstring_view b) {
  const auto fold = [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c; };
  return std::ranges::equal(a, b, [&](wchar_t x, wchar_t y) { return fold(x) == fold(y); });
}

}  // namespace

ClassTable::ClassTable(std::wstring_view prog_id_prefix, const std::vector<ClassEntry>& entries,
                       std::atomic<int32_t>* module_locks)
    : prog_id_prefix_(prog_id_prefix) {
  Registry& registry = TheRegistry();
  for (const ClassEntry& entry : entries) {
    // The index holds row numbers, not pointers, as `rows_` may move while it grows. The size
    // before the push is the number of the row about to be added. The `emplace` stands outside the
    // assert because it must also run where asserts are compiled out.
    [[maybe_unused]] const bool is_new = index_.emplace(entry.info->id, rows_.size()).second;
    assert(is_new);
    rows_.push_back({entry, MakeClassFactory(entry, module_locks ? *module_locks : registry.unwatched_locks)});
  }
  // Registered last, so that other threads cannot find a table whose rows are still being filled.
  const std::unique_lock lock(registry.mutex);
  registry.tables.push_back(this);
}

ClassTable::~ClassTable() {
  const std::unique_lock lock(TheRegistry().mutex);
  std::erase(TheRegistry().tables, this);
}

const ClassTable::Row* ClassTable::Find(const Guid& class_id) const {
  const auto found = index_.find(class_id);
  return found == index_.end() ? nullptr : &rows_[found->second];
}

std::wstring ClassTable::VersionIndependentProgId(const Row& row) const {
  return prog_id_prefix_ + L'.' + std::wstring(row.info->name);
}

// With the prefix "maps", the class "StandaloneTable" has the ProgID "maps.StandaloneTable.1", and
// the same without ".1" as its version-independent form.
std::wstring ClassTable::ProgId(const Row& row) const { return VersionIndependentProgId(row) + L".1"; }

const ClassInfo* FindClass(const Guid& class_id) {
  const auto [table, row] = FindRow(class_id);
  return row ? row->info : nullptr;
}

// Accepts either form of the ProgID, in any mix of ASCII upper and lower case.
std::optional<Guid> ClassIdFromProgId(std::wstring_view prog_id) {
  for (const ClassTable* table : Tables()) {
    for (const ClassTable::Row& row : table->Rows()) {
      if (SameProgId(prog_id, table->ProgId(row)) || SameProgId(prog_id, table->VersionIndependentProgId(row))) {
        return row.info->id;
      }
    }
  }
  return std::nullopt;
}

// Compares the bare class name, without a prefix, and minds the case.
std::optional<Guid> ClassIdFromName(std::wstring_view class_name) {
  for (const ClassTable* table : Tables()) {
    for (const ClassTable::Row& row : table->Rows()) {
      if (row.info->name == class_name) return row.info->id;
    }
  }
  return std::nullopt;
}

std::optional<std::wstring> ProgIdFromClassId(const Guid& class_id) {
  const auto [table, row] = FindRow(class_id);
  return row ? std::optional(table->ProgId(*row)) : std::nullopt;
}

std::vector<Guid> ClassesInCategory(const Guid& category) {
  std::vector<Guid> class_ids;
  for (const ClassTable* table : Tables()) {
    for (const ClassTable::Row& row : table->Rows()) {
      if (std::ranges::count(row.categories, category) > 0) class_ids.push_back(row.info->id);
    }
  }
  return class_ids;
}

Ref<IUnknown> ZfCreateInstance(const Guid& class_id) {
  const auto [table, row] = FindRow(class_id);
  if (!row) throw HrException(REGDB_E_CLASSNOTREG, L"No class has the ID " + class_id.ToString() + L".");
  void* object = nullptr;
  // No outer object is passed, so the instance stands alone; for a singleton class it is the
  // calling thread's shared one.
  Check(row->factory->CreateInstance(nullptr, IUnknown::kIid, &object));
  // CreateInstance hands over a reference that is already counted, and Adopt takes it without
  // adding another.
  return Ref<IUnknown>::Adopt(static_cast<IUnknown*>(object));
}

}  // namespace kovu
