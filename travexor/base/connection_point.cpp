/*
 * Keeps the sinks of one event interface and calls them in a way that lets a sink connect or
 * disconnect in the middle of a call. An enumerator counts itself in enumerators_ for as long as
 * it lives, and while that count is above zero Unadvise only marks an entry as removed. The marked
 * entries are erased by ReleaseRemoved, which runs after each Unadvise and whenever an enumerator
 * goes. Notify walks the list with an enumerator of its own, so it has the same protection as an
 * outside client.
 */
#include "travexor/base/connection_point.h"

#include <algorithm>

#include "travexor/base/enumerator.h"

namespace kovu {

class CEnumConnections_ final : public Enumerator<IEnumConnections, CONNECTDATA> {
 public:
  static constexpr ClassInfo kClass{Guid(), L"EnumConnections", ErrorSource::kNone};

  explicit CEnumConnections_(ConnectionPoint* point, size_t position = 0) : point_(point) {
    position_ = position;
    ++point_->enumerators_;
  }
  // The members are destroyed after this body, so point_ still holds the point while
  // EndEnumeration runs.
  ~CEnumConnections_() override { point_->EndEnumeration(); }

  HRESULT Clone(Ref<IEnumConnections>* clone) override {
    return Guard([&] { return Give(clone, Make<CEnumConnections_>(point_, position_)); });
  }

  std::optional<CONNECTDATA> Advance() override {
    // The position is an index, not an iterator, because an Advise during the enumeration may
    // reallocate the vector.
    while (position_ < point_->connections_.size()) {
      const auto& connection = point_->connections_[position_++];
      if (!connection.removed) return connection.data;
    }
    return std::nullopt;
  }

 private:
  Ref<ConnectionPoint> point_;
};

HRESULT ConnectionPoint::GetConnectionPointContainer(Ref<IConnectionPointContainer>* container) {
  if (!container) return E_POINTER;
  *container = container_;
  return container_ ? S_OK : E_UNEXPECTED;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  if (!accepts_(sink)) return CONNECT_E_CANNOTCONNECT;
  return Guard([&] {
    // The cookie moves on only after the entry is stored, so a failed push_back uses up no number.
    connections_.push_back({{sink, next_cookie_}});
    *cookie = next_cookie_++;
  });
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
  if (cookie == 0) return E_INVALIDARG;
  const auto found = std::ranges::find(connections_, cookie, [](const Connection& c) { return c.data.cookie; });
  if (found == connections_.end()) return CONNECT_E_NOCONNECTION;
  found->removed = true;
  ReleaseRemoved();
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(Ref<IEnumConnections>* connections) {
  return Guard([&] {
    Out(connections) = HasSinks() ? Make<CEnumConnections_>(this) : nullptr;
    return *connections ? S_OK : OLE_E_NOCONNECTION;
  });
}

void ConnectionPoint::Notify(const std::function<void(IUnknown*)>& call) {
  const PreserveErrorInfo error_of_sender;
  const auto sinks = Make<CEnumConnections_>(this);
  while (const std::optional<CONNECTDATA> connection = sinks->Advance()) {
    kovu::Guard([&] { call(connection->sink); });
  }
}

void ConnectionPoint::EndEnumeration() {
  --enumerators_;
  ReleaseRemoved();
}

void ConnectionPoint::ReleaseRemoved() {
  // Letting go of a sink may drop the last outside reference to this point, and the loop still
  // needs its members afterwards.
  const Ref<ConnectionPoint> alive = this;
  // A sink's destructor may call this point, so each sink goes only once the list is whole again.
  while (enumerators_ == 0) {
    // The search starts afresh each time, as the sink released in the previous round may have
    // changed the list.
    const auto removed = std::ranges::find(connections_, true, &Connection::removed);
    if (removed == connections_.end()) return;
    const Ref<IUnknown> sink = std::move(removed->data.sink);
    connections_.erase(removed);
  }
}

}  // namespace kovu
