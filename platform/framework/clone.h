#pragma once

#include "platform/framework/persist.h"

namespace kovu {

/// An object that can be copied and compared by value.
struct IClone : virtual IUnknown {
  static constexpr Iid<IClone> kIid{"{9BFF8AEB-E415-11D0-943C-080009EEBECB}"};

  virtual Ref<IClone> Clone() const = 0;
  /// Takes the value of `source`. Throws E_INVALIDARG for null and E_FAIL for an object of another class.
  virtual void Assign(const IClone* source) = 0;
  virtual bool IsEqual(const IClone* other) const = 0;

  bool IsIdentical(const IClone* other) const { return SameObject(this, other); }
};

/// A copy of an object that has IClone, as the same type. Null for null.
template <class T>
Ref<std::remove_const_t<T>> CloneOf(T* object) {
  return object ? Require<std::remove_const_t<T>>(Require<IClone>(object)->Clone()) : nullptr;
}
template <class T>
auto CloneOf(const Ref<T>& object) {
  return CloneOf(object.get());
}

/// Copying and comparing by way of the saved form, for any object that has IPersistStream.
Ref<IUnknown> CloneThroughStream(const IUnknown* object);
void AssignThroughStream(IPersistStream& target, const IUnknown* source);
/// False also when either cannot be saved.
bool HaveEqualStreams(const IUnknown* a, const IUnknown* b);

/// `Base` with IPersistStream, the other interfaces, and an IClone that works through the class's Save and Load.
///
///     class RZLocator final : public ZFClone<Unknown, IRZLocator, IXMLSerialize> { ... };
template <class Base, Interface... Interfaces>
class ZFClone : public ZFCloneBase<Base, IClone, Interfaces...> {
 public:
  Ref<IClone> Clone() const override { return Require<IClone>(CloneThroughStream(this)); }
  void Assign(const IClone* source) override { AssignThroughStream(*this, source); }
  bool IsEqual(const IClone* other) const override { return HaveEqualStreams(this, other); }

 protected:
  using ZFCloneBase<Base, IClone, Interfaces...>::ZFCloneBase;
};

}  // namespace kovu
