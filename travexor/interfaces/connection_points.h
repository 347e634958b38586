#pragma once

#include <cstdint>

#include "platform/com/ref.h"

// How a client subscribes to the events of an object.
namespace kovu {

inline constexpr HRESULT OLE_E_NOCONNECTION = MakeHResult(0x80040004);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHResult(0x80040200);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHResult(0x80040202);

/// Next and Skip answer S_FALSE when the end comes first. `fetched` may be null when `count` is at most 1.
template <class Self, class Item>
struct IEnumerator : virtual IUnknown {
  virtual HRESULT Next(uint32_t count, Item* items, uint32_t* fetched) = 0;
  virtual HRESULT Skip(uint32_t count) = 0;
  virtual HRESULT Reset() = 0;
  /// An enumerator at the same position.
  virtual HRESULT Clone(Ref<Self>* clone) = 0;
};

struct CONNECTDATA {
  Ref<IUnknown> sink;
  uint32_t cookie = 0;
};

struct IEnumConnections : IEnumerator<IEnumConnections, CONNECTDATA> {
  static constexpr Iid<IEnumConnections> kIid{"{B196B287-BAB4-101A-B69C-00AA00341D07}"};
};

struct IConnectionPointContainer;

/// The sinks of one event interface.
struct IConnectionPoint : virtual IUnknown {
  static constexpr Iid<IConnectionPoint> kIid{"{B196B286-BAB4-101A-B69C-00AA00341D07}"};

  virtual HRESULT GetConnectionInterface(Guid* iid) = 0;
  /// E_UNEXPECTED once the container is gone.
  virtual HRESULT GetConnectionPointContainer(Ref<IConnectionPointContainer>* container) = 0;
  /// CONNECT_E_CANNOTCONNECT for a sink without the event interface.
  virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
  /// CONNECT_E_NOCONNECTION for an unknown cookie. May be called from inside an event.
  virtual HRESULT Unadvise(uint32_t cookie) = 0;
  /// OLE_E_NOCONNECTION when there are no sinks.
  virtual HRESULT EnumConnections(Ref<IEnumConnections>* connections) = 0;
};

struct IEnumConnectionPoints : IEnumerator<IEnumConnectionPoints, Ref<IConnectionPoint>> {
  static constexpr Iid<IEnumConnectionPoints> kIid{"{B196B285-BAB4-101A-B69C-00AA00341D07}"};
};

struct IConnectionPointContainer : virtual IUnknown {
  static constexpr Iid<IConnectionPointContainer> kIid{"{B196B284-BAB4-101A-B69C-00AA00341D07}"};

  /// OLE_E_NOCONNECTION when there are no points.
  virtual HRESULT EnumConnectionPoints(Ref<IEnumConnectionPoints>* points) = 0;
  /// E_NOINTERFACE for an event interface that the object does not send.
  virtual HRESULT FindConnectionPoint(const Guid& iid, Ref<IConnectionPoint>* point) = 0;
};

/// Subscribes to events on behalf of a sink, so that the source holds the helper rather than the sink.
struct IConnectionHelper : virtual IUnknown {
  static constexpr Iid<IConnectionHelper> kIid{"{DD94E2FF-873B-11D3-9F69-00C04F6BC61A}"};

  /// Takes no reference on either. E_UNEXPECTED when it is connected already or the source sends no events.
  virtual HRESULT Connect(IUnknown* sink, const Guid& events, IUnknown* source) = 0;
  /// E_POINTER for another source than the connected one.
  virtual HRESULT Disconnect(IUnknown* source) = 0;
  virtual HRESULT get_Sink(Ref<IUnknown>* sink) = 0;
  /// Stops forwarding, for a sink that is going away, but stays subscribed until Disconnect.
  virtual HRESULT ReleaseSink() = 0;
};

}  // namespace kovu
