/*
 * Supplies the COM class factories behind a ClassEntry. MakeClassFactory picks a plain factory,
 * which constructs a new object for each request, or a singleton factory, which hands out one
 * instance per thread from `thread_singletons`. Both turn exceptions into result codes through
 * Guard, and both count server locks in the counter that the caller passes in.
 */
#include "platform/com/class_factory.h"

#include <map>

#include "platform/com/calls.h"

namespace kovu {
namespace {

using Constructor = Ref<Object> (*)();

class ClassFactory : public Implements<Object, IClassFactory> {
 public:
  ClassFactory(Constructor create, std::atomic<int32_t>& module_locks) : create_(create), module_locks_(module_locks) {}

  HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** result) override {
    return Guard([&] {
      // Clears the result before anything can fail, and throws E_POINTER if there is nowhere to
      // put it.
      Out(result) = nullptr;
      if (!outer) return create_()->QueryInterface(iid, result);
      if (iid != IUnknown::kIid) return CLASS_E_NOAGGREGATION;
      return Aggregate(create_(), *outer)->QueryInterface(iid, result);
    });
  }

  HRESULT LockServer(bool lock) override {
    module_locks_ += lock ? 1 : -1;
    return S_OK;
  }

 protected:
  const Constructor create_;

 private:
  std::atomic<int32_t>& module_locks_;
};

// The key is the constructor function, so factories made for the same one share the thread's
// instance.
thread_local std::map<Constructor, Ref<Object>> thread_singletons;

class SingletonClassFactory final : public Implements<ClassFactory, ISingleton> {
 public:
  using Implements::Implements;

  HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** result) override {
    return Guard([&] {
      Out(result) = nullptr;
      if (outer) return CLASS_E_NOAGGREGATION;
      const auto known = thread_singletons.find(create_);
      const Ref<Object> instance = known != thread_singletons.end() ? known->second : create_();
      const HRESULT code = instance->QueryInterface(iid, result);
      // Stored only once the interface was found; a new instance that lacks it goes away with
      // `instance`.
      if (Succeeded(code)) thread_singletons[create_] = instance;
      return code;
    });
  }

  HRESULT ReleaseInstance() override {
    const auto known = thread_singletons.find(create_);
    if (known == thread_singletons.end()) return S_OK;
    // AddRef and Release serve to read the count: 1 after the Release means that the map alone
    // holds the instance.
    known->second->AddRef();
    // Extracted rather than erased: the instance's destructor may ask for another singleton.
    if (known->second->Release() == 1) thread_singletons.extract(known);
    return S_OK;
  }
};

}  // namespace

Ref<IClassFactory> MakeClassFactory(const ClassEntry& entry, std::atomic<int32_t>& module_locks) {
  if (entry.is_singleton) return Make<SingletonClassFactory>(entry.create, module_locks);
  return Make<ClassFactory>(entry.create, module_locks);
}

}  // namespace kovu
