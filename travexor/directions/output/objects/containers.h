/*
 * Keeps the routes of a run in a list and hands them out by index. Both classes forward to an
 * ObjectList and add no checks of their own, so its rules for indexes and for objects of the wrong
 * kind apply. The first class can also turn its routes into an XML document, which reads them back
 * through the same public getters.
 */
#pragma once

#include "travexor/base/unknown.h"
#include "travexor/directions/output/objects/object_list.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/compact_street_directions.h"
#include "travexor/interfaces/street_directions.h"

// What a directions run fills with one object for each route. Containers are not stored.
namespace kovu::DirectionsX {

class RZStreetDirectionsContainer final
    : public Implements<Unknown, IRZStreetDirectionsContainer, IRZStreetDirectionsContainerImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZStreetDirectionsContainer, L"RZStreetDirectionsContainer"};

  HRESULT get_RouteDirectionsCount(int32_t* count) override { return Give(count, routes_.size()); }
  HRESULT get_RouteDirections(int32_t index, Ref<IRZStreetDirections>* route) override {
    return routes_.Fetch(index, route);
  }
  HRESULT SaveXMLDocument(std::wstring_view path) override;

  HRESULT AddRouteDirections(IUnknown* route) override { return routes_.Add(route); }
  HRESULT RemoveAllRouteDirections() override { return routes_.Clear(); }
  HRESULT GetXMLDocumentText(std::wstring* text) override;

 private:
  ObjectList routes_;
};

// Works like the container above under shorter method names, but offers no XML document.
class RZCompactStreetDirectionsContainer final
    : public Implements<Unknown, IRZCompactStreetDirectionsContainer, IRZCompactStreetDirectionsContainerImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZCompactStreetDirectionsContainer, L"RZCompactStreetDirectionsContainer"};

  HRESULT get_Count(int32_t* count) override { return Give(count, routes_.size()); }
  HRESULT get_Item(int32_t index, Ref<IRZCompactStreetDirections>* route) override {
    return routes_.Fetch(index, route);
  }

  // Takes a plain IUnknown, while get_Item hands out the compact interface.
  HRESULT Add(IUnknown* route) override { return routes_.Add(route); }
  HRESULT Clear() override { return routes_.Clear(); }

 private:
  ObjectList routes_;
};

}  // namespace kovu::DirectionsX
