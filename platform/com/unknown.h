#pragma once

#include <concepts>
#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace kovu {

/// The identifier of interface `I`. An interface declares it as its member `kIid`:
///
///     struct IRZClass2 : virtual IRZClass {
///       static constexpr Iid<IRZClass2> kIid{"{...}"};  // or kIid{} where none is published
///     };
///
/// Naming the interface in the type keeps a derived interface from passing for its base.
template <class I>
struct Iid : Guid {
  consteval Iid() : Guid(FromName(__PRETTY_FUNCTION__)) {}
  consteval explicit Iid(std::string_view text) : Guid(text) {}
};

template <class I>
concept Interface = std::same_as<decltype(I::kIid), const Iid<I>>;

/// The root of every interface, always inherited virtually. Use Ref and As rather than these methods.
struct IUnknown {
  static constexpr Iid<IUnknown> kIid{"{00000000-0000-0000-C000-000000000046}"};

  virtual HRESULT QueryInterface(const Guid& iid, void** result) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

}  // namespace kovu
