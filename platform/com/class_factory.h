#pragma once

#include <initializer_list>
#include <vector>

#include "platform/com/object.h"

namespace kovu {

struct IClassFactory : virtual IUnknown {
  static constexpr Iid<IClassFactory> kIid{"{00000001-0000-0000-C000-000000000046}"};

  /// With an `outer` object only IUnknown may be asked for, and the result is that of Aggregate.
  virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** result) = 0;
  /// Keeps the module that serves the class loaded, or lets it go again.
  virtual HRESULT LockServer(bool lock) = 0;
};

/// Answered by the factory of a class that has one instance per thread.
struct ISingleton : virtual IUnknown {
  static constexpr Iid<ISingleton> kIid{"{932AB930-A190-11D1-8467-0000F875B9C6}"};

  /// Gives up the calling thread's instance if nobody else holds it. It also goes when the thread ends.
  virtual HRESULT ReleaseInstance() = 0;
};

/// One creatable class.
struct ClassEntry {
  const ClassInfo* info;
  Ref<Object> (*create)();
  std::vector<Guid> categories;
  bool is_singleton = false;
};

template <class T>
ClassEntry Creatable(std::initializer_list<Guid> categories = {}) {
  return {&T::kClass, []() -> Ref<Object> { return Make<T>(); }, categories};
}

template <class T>
ClassEntry Singleton(std::initializer_list<Guid> categories = {}) {
  ClassEntry entry = Creatable<T>(categories);
  entry.is_singleton = true;
  return entry;
}

/// The factory for a class. LockServer counts in `module_locks`, which must outlive it.
Ref<IClassFactory> MakeClassFactory(const ClassEntry& entry, std::atomic<int32_t>& module_locks);

}  // namespace kovu
