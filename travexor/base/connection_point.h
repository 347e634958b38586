#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "travexor/base/unknown.h"
#include "travexor/interfaces/connection_points.h"

namespace kovu {

/// The sinks of one event interface, in the order in which they connected. While they are being enumerated no entry
/// moves: a sink that disconnects is only marked, and is released when the last enumeration ends.
class ConnectionPoint final : public Implements<Unknown, IConnectionPoint> {
 public:
  static constexpr ClassInfo kClass{Guid(), L"ConnectionPoint", ErrorSource::kNone};

  using SinkTest = bool (*)(const IUnknown*);

  ConnectionPoint(IConnectionPointContainer& container, const Guid& iid, SinkTest accepts)
      : container_(&container), iid_(iid), accepts_(accepts) {}

  HRESULT GetConnectionInterface(Guid* iid) override { return Give(iid, iid_); }
  HRESULT GetConnectionPointContainer(Ref<IConnectionPointContainer>* container) override;
  HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;
  HRESULT EnumConnections(Ref<IEnumConnections>* connections) override;

  const Guid& EventInterface() const { return iid_; }
  bool HasSinks() const { return !connections_.empty(); }

  /// Calls every sink, also those that connect meanwhile. What a sink throws stops neither the others nor the sender.
  void Notify(const std::function<void(IUnknown*)>& call);

  void ForgetContainer() { container_ = nullptr; }

 private:
  friend class CEnumConnections_;

  struct Connection {
    CONNECTDATA data;
    bool removed = false;
  };

  void EndEnumeration();
  void ReleaseRemoved();

  IConnectionPointContainer* container_;
  Guid iid_;
  SinkTest accepts_;
  uint32_t next_cookie_ = 100;
  std::vector<Connection> connections_;
  int32_t enumerators_ = 0;
};

}  // namespace kovu
