#pragma once

#include <atomic>
#include <string>

#include "platform/com/calls.h"
#include "platform/com/class_registry.h"
#include "platform/com/object.h"

namespace kovu {

/// What ProgIDs and error sources begin with.
inline constexpr std::wstring_view kProgIdPrefix = L"kovuTravexor";

/// The module's live objects plus its server locks. It may be unloaded at zero.
std::atomic<int32_t>& ModuleObjectCount();

struct ISupportErrorInfo : virtual IUnknown {
  static constexpr Iid<ISupportErrorInfo> kIid{"{DF0B3D60-548F-101B-8E65-08002B2BD119}"};
  virtual HRESULT InterfaceSupportsErrorInfo(const Guid& iid) = 0;
};

struct IClassID : virtual IUnknown {
  static constexpr Iid<IClassID> kIid{"{9F9650F1-5F49-4041-BA0F-D10BAFF1D7BC}"};
  /// Both fail for an object whose class has no ID.
  virtual HRESULT get_ClassID(Guid* class_id) = 0;
  virtual HRESULT get_ProgID(std::wstring* prog_id) = 0;
};

/// The base of the module's classes: counts them, tells their class, and signs their failures.
///
///     class NamedSet final : public Implements<Unknown, INamedSet, IPersistStream> {
///      public:
///       static constexpr ClassInfo kClass{CLSID_NamedSet, L"NamedSet"};
///       HRESULT get_Count(int32_t* count) override { return Give(count, items_.size()); }
///       HRESULT Remove(std::wstring_view name) override { return Guard([&] { items_.erase(Find(name)); }); }
///     };
class Unknown : public Object, public ISupportErrorInfo, public IClassID {
 public:
  std::wstring_view GetClassName() const { return Class() ? Class()->name : L"Unknown"; }

  HRESULT get_ClassID(Guid* class_id) final;
  HRESULT get_ProgID(std::wstring* prog_id) final;
  HRESULT InterfaceSupportsErrorInfo(const Guid&) final { return S_OK; }

 protected:
  Unknown();
  Unknown(const Unknown& other);
  Unknown& operator=(const Unknown&) { return *this; }
  ~Unknown() override;

  void* FindInterface(const Guid& iid) override;

  /// The body of an interface method: no exception leaves it, and the error info names this class as its source.
  template <class Body>
  HRESULT Guard(Body&& body) const noexcept {
    const HRESULT code = kovu::Guard(std::forward<Body>(body));
    return Failed(code) ? Sign(code) : code;
  }

  /// Fails without an exception: `return SetError(E_INVALIDARG, Message::...)`. An empty text sets no error info.
  HRESULT SetError(HRESULT code, std::wstring_view description, const Guid& iid = {}) const;

  /// Empty for a class that does not support error info.
  virtual std::wstring GetErrorSource() const;

 private:
  std::wstring GetHelpFile() const;
  HRESULT Sign(HRESULT code) const;
};

}  // namespace kovu
