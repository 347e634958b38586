/*
 * Turns values that a row already holds into a location or into ranges, finding them by field
 * names that can be set, saved and loaded. The four indexes for a location are cached for as long
 * as rows share one Fields object, and a changed name or a load drops them. Each way of loading
 * starts with Reset, which also lets go of the network, so the network has to be set again before
 * LocateRowEx can work.
 */
#include "travexor/locating/location_fields_agent.h"

#include "platform/framework/object_stream.h"
#include "platform/store/table.h"
#include "travexor/locating/errors.h"
#include "travexor/locating/json_type.h"
#include "travexor/locating/location_ranges.h"
#include "travexor/locating/messages.h"
#include "travexor/locating/source_geometry.h"

namespace kovu {
namespace {

// A stream of version 1 has four names; version 2 adds that of the ranges field at the end.
constexpr int16_t kVersionWithRanges = 2;
constexpr DocumentVersion kFirstXmlVersion = 5;

// The rows must stand in the order of the enum Name, because the loops below use one number for
// both: kMembers[2] and names_[kPosition] belong together.
constexpr struct {
  std::wstring_view xml;
  std::wstring_view json;
} kMembers[] = {
    {L"SourceIDFieldName", L"sourceIDFieldName"},
    {L"OIDFieldName", L"oidFieldName"},
    {L"PositionFieldName", L"positionFieldName"},
    {L"SideFieldName", L"sideFieldName"},
    {L"LocationRangesFieldName", L"locationRangesFieldName"},
};

}  // namespace

HRESULT RZLocatorLocationFieldsAgent::PutName(Name name, std::wstring_view field) {
  // The cached indexes were found with the old name. If they stayed, further rows with the same
  // Fields would still be read from the old field.
  indexed_fields_.reset();
  return Keep(names_[name], field);
}

void RZLocatorLocationFieldsAgent::Reset() {
  names_ = {};
  network_.reset();
  indexed_fields_.reset();
}

int RZLocatorLocationFieldsAgent::IndexIn(const Row& row, size_t name) const {
  const int field = row.FindField(names_[name]);
  // A missing field becomes an error that gives its name, so callers can use the index without
  // testing it.
  if (field < 0)
    throw HrException(locating_error::kLocationFieldNotFound, Message::LocationFieldNotFound(names_[name]));
  return field;
}

const LocationFieldIndexes& RZLocatorLocationFieldsAgent::LocationFieldsOf(const Row& row) {
  // Compares addresses, not contents. Rows that share one Fields object cost a single comparison,
  // while an equal set of fields elsewhere is looked up again.
  if (indexed_fields_.get() != &row.GetFields()) {
    location_fields_ = {IndexIn(row, kSourceID), IndexIn(row, kOID), IndexIn(row, kPosition), IndexIn(row, kSide)};
    // Set only after all four lookups. If one of them throws, the old indexes and the fields they
    // belong to still match.
    indexed_fields_ = &row.GetFields();
  }
  return location_fields_;
}

HRESULT RZLocatorLocationFieldsAgent::putref_NetworkDataset(NetworkDataset* network, Messages*) {
  return Keep(network_, network);
}

HRESULT RZLocatorLocationFieldsAgent::LocateEx(Geometry*, double, CurbApproach, LocateResult* result) {
  if (result) *result = {};
  // A success code that means no location was found, since a bare shape has no fields to read.
  return S_FALSE;
}

HRESULT RZLocatorLocationFieldsAgent::LocateRowEx(Row* row, double, CurbApproach curb_approach, LocateResult* result) {
  return Guard([&] {
    // Emptied before the checks, so that a caller who gets an error does not find an earlier
    // location in it.
    Out(result) = {};
    if (!row) return E_POINTER;
    if (!IsKnownCurbApproach(curb_approach)) return E_INVALIDARG;
    RequireBound(network_);
    const NetworkLocation location = ReadLocationFields(*row, LocationFieldsOf(*row), {.side = SideOfEdge::kRight});
    // A position of 1 still passes; 1.02, or a source ID of -1, ends here.
    if (!location.IsLocated()) return locating_error::kUnlocated;
    *result = {.location = Make<RZLocation>(location), .distance = 0};
    return S_OK;
  });
}

HRESULT RZLocatorLocationFieldsAgent::LocateRowRanges(Row* row, Ref<IRZLocationRanges>* ranges) {
  if (!row || !ranges) return E_POINTER;
  return Guard([&] {
    // Looked up for each row, as the cache covers only the four location fields. It stays outside
    // the try block so that a missing field is not reported as an unreadable value.
    const int field = IndexIn(*row, kRanges);
    try {
      *ranges = LocationRangesFromValue(row->Value(field));
    } catch (const HrException& error) {
      // The ID is asked for only if the fields include an ID field; otherwise the message speaks
      // of "a row".
      const std::wstring which =
          row->GetFields().IdIndex() >= 0 ? Format(L"the row of ObjectID {}", row->Id()) : std::wstring(L"a row");
      const std::wstring table = row->GetTable() ? Format(L" in \"{}\"", row->GetTable()->Name()) : L"";
      throw HrException(locating_error::kInvalidFieldValue,
                        Format(L"The field {} of {}{} holds no network locations that can be read. {}", names_[kRanges],
                               which, table, error.GetErrorDescription()));
    }
    // A field without a value gives null ranges and S_FALSE, which is not a failure.
    return *ranges ? S_OK : S_FALSE;
  });
}

HRESULT RZLocatorLocationFieldsAgent::QueryLocationPoint(IRZLocation* location, Ref<Geometry>* point) {
  return Guard([&] {
    const NetworkLocation place = LocatedOn(network_, location);
    return (Out(point) = PointOfLocation(*network_, place)) ? S_OK : S_FALSE;
  });
}

HRESULT RZLocatorLocationFieldsAgent::QueryLocationShape(IRZLocation* location, Ref<Geometry>* shape) {
  return Guard([&] {
    const NetworkLocation place = LocatedOn(network_, location);
    Out(shape) = FeatureShapeAt(*network_, place);
  });
}

void RZLocatorLocationFieldsAgent::Save(ObjectStream& stream) const {
  const int16_t version = stream.WriteVersion(kVersionWithRanges, {kNotSaved, 1, 1, 1, 1, 2});
  // Nothing more may be written for a target that does not store this agent.
  if (version == kNotSaved) return;
  stream.Write(names_[kSourceID], names_[kOID], names_[kPosition], names_[kSide]);
  if (version >= kVersionWithRanges) stream.Write(names_[kRanges]);
}

void RZLocatorLocationFieldsAgent::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kVersionWithRanges);
  // Needed because a version 1 stream says nothing of the ranges field: its name ends up empty
  // instead of keeping the one from before the load.
  Reset();
  stream.Read(names_[kSourceID], names_[kOID], names_[kPosition], names_[kSide]);
  if (version >= kVersionWithRanges) stream.Read(names_[kRanges]);
}

void RZLocatorLocationFieldsAgent::Serialize(XMLSerializeData& data) const {
  // For an older target not even empty members are added.
  if (data.Version() < kFirstXmlVersion) return;
  for (size_t name = 0; name < kNameCount; ++name) data.Add(kMembers[name].xml, names_[name]);
}

void RZLocatorLocationFieldsAgent::Deserialize(const XMLSerializeData& data) {
  Reset();
  for (size_t name = 0; name < kNameCount; ++name) data.Read(kMembers[name].xml, names_[name]);
}

void RZLocatorLocationFieldsAgent::SerializeJSON(Json& object, const PropertySet*) const {
  object.Set(kJsonTypeMember, kClass.name);
  for (size_t name = 0; name < kNameCount; ++name) object.Set(kMembers[name].json, names_[name]);
}

void RZLocatorLocationFieldsAgent::DeserializeJSON(const Json& object, const PropertySet*) {
  Reset();
  // Throws before any name is taken from an object of another type.
  RequireJsonType(object, kClass);
  for (size_t name = 0; name < kNameCount; ++name) object.Read(kMembers[name].json, names_[name]);
}

}  // namespace kovu
