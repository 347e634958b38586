#pragma once

#include <array>

#include "platform/store/row.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/locating/location.h"

namespace kovu {

/// A row of a class whose rows lie at points of the network.
class RZLocationRow : public Implements<Unknown, IRZLocationObject>, public Row {
 public:
  /// A stored feature loses its location. A buffer does so only when this replaces a different shape.
  void SetShape(const Geometry* shape) override;

  HRESULT put_Location(IRZLocation* location) override;
  HRESULT get_Location(Ref<IRZLocation>* location) override;
  HRESULT QueryLocation(IRZLocation* location) override;
  HRESULT SetSnapInfo(Geometry* point, double meters, bool on_closest) override;
  HRESULT ClearLocation() override { return PutLocation({}); }

 private:
  HRESULT PutLocation(const NetworkLocation& location);
  /// Brings the indexes below up to date, and says whether the row has all of `group`.
  bool Has(std::span<const int> group);

  /// The fields for which the indexes hold. They are kept, so that no others can take their address.
  Ref<const Fields> indexed_fields_;
  std::array<int, 4> location_fields_{};
  std::array<int, 5> snap_fields_{};
};

class RZLocationObject final : public RZLocationRow {
 public:
  static constexpr ClassInfo kClass{CLSID_RZLocationObject, L"RZLocationObject", ErrorSource::kNone};
};

class RZLocationFeature final : public RZLocationRow {
 public:
  static constexpr ClassInfo kClass{CLSID_RZLocationFeature, L"RZLocationFeature", ErrorSource::kNone};
};

/// A row of a class whose rows cover parts of the network.
class RZLocationRangesRow : public Implements<Unknown, IRZLocationRangesObject>, public Row {
 public:
  /// Clears the ranges as RZLocationRow clears its location.
  void SetShape(const Geometry* shape) override;

  HRESULT put_LocationRanges(IRZLocationRanges* ranges) override;
  HRESULT get_LocationRanges(Ref<IRZLocationRanges>* ranges) override;

 private:
  /// -1 when the row has no such blob.
  int RangesField() const;
};

class RZLocationRangesObject final : public RZLocationRangesRow {
 public:
  static constexpr ClassInfo kClass{CLSID_RZLocationRangesObject, L"RZLocationRangesObject"};
};

class RZLocationRangesFeature final : public RZLocationRangesRow {
 public:
  static constexpr ClassInfo kClass{CLSID_RZLocationRangesFeature, L"RZLocationRangesFeature"};
};

/// The positions of a row's source ID, source object ID, position and side fields.
using LocationFieldIndexes = std::array<int, 4>;

/// Reads a location from a row. Where a value is null or blank, that of `location` stays; one that does not convert
/// leaves no location.
NetworkLocation ReadLocationFields(const Row& row, const LocationFieldIndexes& fields, NetworkLocation location = {});
/// Sets the fields that hold another value, and says whether there was any.
bool WriteLocationFields(Row& row, const LocationFieldIndexes& fields, const NetworkLocation& location);

}  // namespace kovu
