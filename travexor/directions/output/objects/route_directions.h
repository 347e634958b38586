/*
 * Carries what the directions of a route share, whichever interfaces the template is given: the
 * accessors, the stream form and the XML helpers that a derived class calls from its own methods.
 * The list of directions is made on demand by Directions(), through which the counting, fetching
 * and adding methods all go.
 */
#pragma once

#include "travexor/directions/output/objects/stored_object.h"
#include "travexor/interfaces/direction_parts.h"

namespace kovu::DirectionsX {

/// The base of a route's directions of either kind: its ID and name, its summary and its list of directions.
template <class IRoute, class ISummary, class Array>
class RouteDirections : public Implements<StoredObject, IRoute, IRouteDirectionsImpl> {
 public:
  using Direction = typename Array::Element;

  HRESULT get_RouteID(int32_t* id) override { return Give(id, id_); }
  HRESULT get_RouteName(std::wstring* name) override { return Give(name, name_); }
  HRESULT get_Summary(Ref<ISummary>* summary) override { return Give(summary, summary_); }

  HRESULT get_DirectionCount(int32_t* count) override {
    // Even a count makes the list, so an object that was only asked for its count is then saved
    // with an empty list, not a null one.
    return this->Guard([&] { return Directions().get_Count(count); });
  }

  HRESULT get_Direction(int32_t index, Ref<Direction>* direction) override {
    return this->Guard([&] {
      // Cleared before the list is made or searched, so an exception from either leaves null in
      // the output.
      Out(direction) = nullptr;
      return Directions().get_Element(index, direction);
    });
  }

  HRESULT put_RouteID(int32_t id) override { return this->Change(id_, id); }
  HRESULT put_RouteName(std::wstring_view name) override { return this->Change(name_, name); }

  HRESULT putref_Summary(IUnknown* summary) override {
    // Null is refused before Change runs, so the summary and the dirty mark stay as they were.
    return summary ? this->Change(summary_, As<ISummary>(summary)) : E_POINTER;
  }

  HRESULT AddDirection(IUnknown* direction) override {
    if (!direction) return E_POINTER;
    return this->Guard([&] {
      Directions().push_back(As<Direction>(direction));
      // Marked only after the push, so an addition that throws does not make the object dirty.
      this->SetModified();
    });
  }

  void Save(ObjectStream& stream) const override {
    stream.WriteVersion(kVersion);
    // The order is the format: Load reads the same four members in the same sequence, so a change
    // here needs one there and a new version number.
    stream.Write(id_, name_, summary_, directions_);
  }

  void Load(ObjectStream& stream) override {
    stream.ReadVersion(kVersion);
    stream.Read(id_, name_, summary_, directions_);
    this->ClearDirty();
  }

 protected:
  explicit RouteDirections(DocumentVersion since) : RouteDirections::Implements(since) {}

  /// The list is made when it is first needed, and until then it is stored as null.
  Array& Directions() {
    if (!directions_) directions_ = Make<Array>();
    return *directions_;
  }

  void SerializeRoute(XMLSerializeData& data, bool with_name) const {
    data.Add(L"RouteID", id_);
    if (with_name) data.Add(L"RouteName", name_);
    this->AddIfSet(data, L"Summary", summary_);
    this->AddIfSet(data, L"Directions", directions_);
  }

  void DeserializeRoute(const XMLSerializeData& data, std::wstring_view summary_type) {
    data.Read(L"RouteID", id_);
    // Read whether or not the name was written, since SerializeRoute leaves it out when with_name
    // is false.
    data.Read(L"RouteName", name_);
    this->ReadObject(data, L"Summary", summary_, summary_type);
    this->ReadObject(data, L"Directions", directions_, Array::kClass.name);
  }

  bool HasName() const { return !name_.empty(); }

 private:
  static constexpr int16_t kVersion = 0;

  int32_t id_ = 0;
  std::wstring name_;
  Ref<ISummary> summary_;
  Ref<Array> directions_;
};

}  // namespace kovu::DirectionsX
