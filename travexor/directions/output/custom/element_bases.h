#pragma once

#include "travexor/directions/output/custom/element_name.h"
#include "travexor/directions/output/custom/lent_route.h"

// What the objects that stand for parts of a lent route share.
namespace kovu::DirectionsX {

/// An object that hangs on one element of a lent route.
class RoutePart : public Unknown {
 public:
  const RouteEntry& entry() const { return entry_; }

 protected:
  explicit RoutePart(RouteEntry entry) : entry_(std::move(entry)) {}

  /// Throws once the route has been taken back.
  position At() const { return entry_.at(); }

  /// The body of a getter whose value comes from the route.
  template <class T, class Read>
  HRESULT Answer(T* result, Read read) const {
    return Guard([&] { return Give(result, read()); });
  }

  template <class T, class Read>
  HRESULT AnswerIfPresent(T* result, Read read) const {
    return Guard([&] { return GiveOptional(result, read()); });
  }

  /// For a record whose texts lie in the route's string pool.
  HRESULT AnswerName(Ref<IRZElementName>* name, const name_record& record) const {
    return Answer(name, [&] {
      At();
      return Make<RZElementName>(record);
    });
  }

  template <class Read>
  HRESULT AnswerBearings(double* start, double* end, Read read) const {
    if (!start || !end) return E_POINTER;
    return Guard([&] {
      const azimuth_pair bearings = read();
      *start = bearings.start;
      *end = bearings.end;
    });
  }

 private:
  RouteEntry entry_;
};

/// Adds IRZNamedElement to a RoutePart.
template <class Base>
class WithNames : public Implements<Base, IRZNamedElement> {
 public:
  HRESULT get_Names(Ref<ObjectArray>* names) final {
    return this->Answer(names, [&] { return CreateElementNameArray(Names()); });
  }
  HRESULT get_NamePart(int32_t index, NamePart part, std::wstring_view fallback, std::wstring* text) final {
    return this->Answer(text, [&] { return GetNameComponentText(NameAt(Names(), index), part, fallback); });
  }
  HRESULT get_NameParts(NamePart part, std::wstring_view fallback, Ref<StringArray>* texts) final {
    return this->Answer(texts, [&] { return GetNameComponentTexts(Names(), part, fallback); });
  }

 protected:
  explicit WithNames(RouteEntry entry) : Implements<Base, IRZNamedElement>(std::move(entry)) {}

  virtual const name_list& Names() = 0;
};

/// A junction, an edge or a turn that the route travels. A turn has the running totals of its junction.
class TraveledElement : public Implements<RoutePart, IRZRouteElement> {
 public:
  HRESULT get_ClassCode(int32_t* code) final {
    return Answer(code, [&] { return Facts().type; });
  }
  HRESULT get_ElementID(int64_t* id) final {
    return Answer(id, [&] { return Facts().identity.eid; });
  }
  HRESULT get_SourceID(int32_t* id) final {
    return Answer(id, [&] { return Facts().identity.sid; });
  }
  HRESULT get_SourceOID(int32_t* id) final {
    return Answer(id, [&] { return Facts().identity.soid; });
  }
  HRESULT get_TraversalOID(int32_t* id) final {
    return Answer(id, [&] { return Facts().row_id; });
  }
  HRESULT get_CumulativeTime(double* time) final { return Total(time, &element_base::accumulated_time); }
  HRESULT get_CumulativeLength(double* length) final { return Total(length, &element_base::accumulated_length); }
  HRESULT get_CumulativeImpedance(double* cost) final { return Total(cost, &element_base::accumulated_impedance); }
  HRESULT get_SoftRestrictionNames(Ref<StringArray>* names) final;

 protected:
  struct TravelFacts {
    element_type type;
    const network_identity& identity;
    int64_t row_id;
    const restriction_set& restrictions;
  };

  explicit TraveledElement(RouteEntry entry) : Implements(std::move(entry)) {}

  /// Of the entry's own element, unless overridden.
  virtual TravelFacts Facts() const;

 private:
  HRESULT Total(double* total, double element_base::*member) const {
    return Answer(total, [&] { return At().element().*member; });
  }
};

}  // namespace kovu::DirectionsX
