#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com/class_factory.h"

namespace kovu {

/// The classes that one library serves. While a table exists, its classes can be created anywhere in the process by
/// class ID or ProgID and are found in their categories; nothing has to be registered on the machine.
///
///     const ClassTable kClasses(L"kovuGeometry", {Creatable<Point>(), Creatable<Polyline>()});
class ClassTable {
 public:
  struct Row : ClassEntry {
    Ref<IClassFactory> factory;
  };

  /// A ProgID is the prefix, a dot and the class name. `module_locks` counts the LockServer calls.
  ClassTable(std::wstring_view prog_id_prefix, const std::vector<ClassEntry>& entries,
             std::atomic<int32_t>* module_locks = nullptr);
  ClassTable(const ClassTable&) = delete;
  ~ClassTable();

  const std::vector<Row>& Rows() const { return rows_; }
  const Row* Find(const Guid& class_id) const;
  std::wstring VersionIndependentProgId(const Row& row) const;
  std::wstring ProgId(const Row& row) const;

 private:
  std::wstring prog_id_prefix_;
  std::vector<Row> rows_;
  std::unordered_map<Guid, size_t> index_;
};

/// The class with this ID, or null.
const ClassInfo* FindClass(const Guid& class_id);
/// Takes either form of ProgID, without regard to case.
std::optional<Guid> ClassIdFromProgId(std::wstring_view prog_id);
/// By the exact name in its class record.
std::optional<Guid> ClassIdFromName(std::wstring_view class_name);
/// The versioned ProgID.
std::optional<std::wstring> ProgIdFromClassId(const Guid& class_id);
/// The IDs of the classes in a component category, in table order.
std::vector<Guid> ClassesInCategory(const Guid& category);

/// A new object of the class, or the thread's instance of a singleton. Throws REGDB_E_CLASSNOTREG for an unknown ID.
Ref<IUnknown> ZfCreateInstance(const Guid& class_id);

template <class T>
Ref<T> Create(const Guid& class_id) {
  return Require<T>(ZfCreateInstance(class_id));
}

}  // namespace kovu
