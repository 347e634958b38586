/*
 * Finds network locations on one source of a network dataset, for points, rows, GPS fixes and
 * whole shapes, and turns a location back into a point or a feature shape. Setting the name or the
 * network binds the source, and the searches depend on that binding, the where clause and the snap
 * switch. They run in Guard, which turns thrown errors into result codes, while S_FALSE says that
 * there was nothing to search or to give. Copying and loading carry over just the name, snap type
 * and where clause, so the network has to be set afterwards.
 */
#include "travexor/locating/feature_agent.h"

#include "platform/framework/object_stream.h"
#include "travexor/base/qualified_names.h"
#include "travexor/context/loaded_values.h"
#include "travexor/locating/covered_ranges.h"
#include "travexor/locating/errors.h"
#include "travexor/locating/json_type.h"
#include "travexor/locating/messages.h"
#include "travexor/locating/point_snapper.h"
#include "travexor/locating/source_geometry.h"

namespace kovu {
namespace {

using Definition = IRZLocatorFeatureAgentDefinition;

// Streams of version 1 end after the source name.
constexpr int16_t kVersionWithWhereClause = 2;

// The tolerance test is negated so that NaN fails as well: 0 passes, -1 and NaN throw.
void CheckSearch(double tolerance, CurbApproach curb_approach) {
  if (!(tolerance >= 0) || !IsKnownCurbApproach(curb_approach)) throw HrException(E_INVALIDARG);
}

// A fix whose bearing is not a number is searched without one; a missing bearing tolerance counts
// as 0 degrees.
std::optional<GPSBearing> BearingOf(IRZGPSPoint& fix) {
  const Variant degrees = Get(fix, &IRZGPSPoint::get_Bearing);
  if (!degrees.IsNumber()) return std::nullopt;
  return GPSBearing{degrees.ToDouble(), Get(fix, &IRZGPSPoint::get_BearingTol).TryDouble().value_or(0)};
}

}  // namespace

// Loading starts from here, so a value that the input lacks keeps the default set here, and the
// agent stays unbound until it is given a network.
void RZLocatorFeatureAgent::Reset() {
  name_.clear();
  where_.clear();
  snaps_ = true;
  network_.reset();
  source_.reset();
  navigator_.reset();
}

// Without a network this succeeds with no source bound, so name and network may be set in either
// order. After a failure source_ stays empty, and Source() throws.
bool RZLocatorFeatureAgent::BindSource() {
  source_.reset();
  if (!network_) return true;
  return Succeeded(Guard([&] {
    // Only a qualified name that the network does not know is qualified anew. The result replaces
    // name_, so it is also what gets saved and compared.
    if (UnqualifiedName(name_) != name_ && !network_->schema().FindSource(name_))
      name_ = QualifyName(network_->Name(), name_);
    source_.emplace(*network_, name_);
  }));
}

const SnapSource& RZLocatorFeatureAgent::Source() const {
  if (!source_) throw HrException(E_FAIL, Message::AgentNotBound);
  return *source_;
}

QueryFilter RZLocatorFeatureAgent::CandidateFilter() const {
  return {.where = where_, .fields = Source().table->ShapeFieldName() + L"," + additional_fields_};
}

HRESULT RZLocatorFeatureAgent::put_Name(std::wstring_view source) {
  name_ = source;
  // The name is kept even when binding fails, so a network set later can still bind it.
  return BindSource() ? S_OK : E_INVALIDARG;
}

HRESULT RZLocatorFeatureAgent::putref_NetworkDataset(NetworkDataset* network, Messages*) {
  network_ = network;
  // A null network unbinds the agent and counts as success.
  return BindSource() ? S_OK : SetError(locating_error::kSourceNotBound, Message::AgentNotBound, IRZLocatorAgent::kIid);
}

HRESULT RZLocatorFeatureAgent::LocateEx(Geometry* point, double tolerance, CurbApproach curb_approach,
                                        LocateResult* result) {
  return Guard([&] {
    Out(result) = {};
    RequireBound(network_);
    if (!point || !point->IsPoint())
      throw HrException(locating_error::kWrongInputGeometry, Message::WrongInputGeometry);
    // This comes before the search values and the source are checked: with snapping off, a
    // negative tolerance still gives S_FALSE, though the network must be set.
    if (point->IsEmpty() || !snaps_) return S_FALSE;
    CheckSearch(tolerance, curb_approach);
    *result = PointSnapper(Source(), *point, tolerance, curb_approach, navigator_).FindNearest(CandidateFilter());
    return S_OK;
  });
}

HRESULT RZLocatorFeatureAgent::LocateRowEx(Row* row, double tolerance, CurbApproach curb_approach,
                                           LocateResult* result) {
  return Guard([&] {
    Out(result) = {};
    if (!row) return E_POINTER;
    // Checked here as well, since a row that is not a feature never reaches the check in LocateEx.
    if (!IsKnownCurbApproach(curb_approach)) return E_INVALIDARG;
    return row->IsFeature() ? LocateEx(FirstPointOf(row->Shape()), tolerance, curb_approach, result) : S_FALSE;
  });
}

HRESULT RZLocatorFeatureAgent::LocateGPSPoint(IRZGPSPoint* fix, IRZNavigator* navigator, double tolerance,
                                              CurbApproach curb_approach, LocateResult* result) {
  return Guard([&] {
    Out(result) = {};
    if (!fix || !navigator) return E_POINTER;
    CheckSearch(tolerance, curb_approach);
    // Taken before the snap switch is read, so an unbound agent fails here even with snapping off.
    const SnapSource& source = Source();
    const Ref<Geometry> point = Get(fix, &IRZGPSPoint::get_Point);
    if (!snaps_ || !point || point->IsEmpty()) return S_FALSE;

    // The search uses the caller's navigator, not navigator_, and has to know about the fix before
    // FindNearest runs.
    PointSnapper snapper(source, *point, tolerance, curb_approach, navigator);
    snapper.TreatAsFix(BearingOf(*fix));
    *result = snapper.FindNearest(CandidateFilter());
    return S_OK;
  });
}

HRESULT RZLocatorFeatureAgent::LocateRanges(Geometry* shape, Ref<IRZLocationRanges>* ranges) {
  if (!shape || !ranges) return E_POINTER;
  if (shape->IsEmpty() || !snaps_) return S_FALSE;
  // The output is assigned only once the ranges are complete, so a failed search leaves the
  // caller's value as it was.
  return Guard([&] { *ranges = FindCoveredRanges(Source(), *shape, where_); });
}

HRESULT RZLocatorFeatureAgent::LocateRowRanges(Row* row, Ref<IRZLocationRanges>* ranges) {
  if (!row || !ranges) return E_POINTER;
  const Ref<Geometry> shape = row->Shape();
  return shape ? LocateRanges(shape, ranges) : S_FALSE;
}

HRESULT RZLocatorFeatureAgent::QueryLocationPoint(IRZLocation* location, Ref<Geometry>* point) {
  return Guard([&] {
    const NetworkLocation place = LocatedOn(network_, location);
    // A location on another source gives null and S_FALSE, not an error, so a caller can ask
    // several agents in turn.
    Out(point) = source_ && source_->id == place.source_id ? PointOfLocation(*network_, place) : nullptr;
    return *point ? S_OK : S_FALSE;
  });
}

HRESULT RZLocatorFeatureAgent::QueryLocationShape(IRZLocation* location, Ref<Geometry>* shape) {
  return Guard([&] {
    const NetworkLocation place = LocatedOn(network_, location);
    Out(shape) = source_ && source_->id == place.source_id ? FeatureShapeAt(*network_, place) : nullptr;
    return *shape ? S_OK : S_FALSE;
  });
}

Ref<IClone> RZLocatorFeatureAgent::Clone() const {
  auto copy = Make<RZLocatorFeatureAgent>();
  copy->Assign(this);
  return copy;
}

// Reads through the definition interface and does not bind: the new name takes effect when the
// network is next set.
void RZLocatorFeatureAgent::Assign(const IClone* source) {
  const auto other = As<Definition>(source);
  name_ = Get(other, &Definition::get_Name);
  snaps_ = Get(other, &Definition::get_SnapType) != kSnapOff;
  where_ = Get(other, &Definition::get_WhereClause);
}

// The network is not compared, so a bound agent can equal an unbound one.
bool RZLocatorFeatureAgent::IsEqual(const IClone* other) const {
  const auto agent = As<Definition>(other);
  return agent && EqualsNoCase(Get(agent, &Definition::get_Name), name_) &&
         Get(agent, &Definition::get_SnapType) == SnapType() &&
         EqualsNoCase(Get(agent, &Definition::get_WhereClause), where_);
}

void RZLocatorFeatureAgent::Save(ObjectStream& stream) const {
  // The version written depends on the stream and may be kNotSaved, after which nothing more may
  // be written.
  const int16_t version = stream.WriteVersion(kVersionWithWhereClause, {kNotSaved, 1, 1, 2});
  if (version == kNotSaved) return;
  stream.Write(SnapType(), kUsesSubtype, kSubtypeCode, name_);
  if (version >= kVersionWithWhereClause) stream.Write(where_);
}

void RZLocatorFeatureAgent::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kVersionWithWhereClause);
  Reset();
  put_SnapType(stream.Read<int32_t>());
  // Read only to move the stream on to the name; the values are dropped. The order must match
  // Save.
  bool uses_subtype;
  int32_t subtype_code;
  stream.Read(uses_subtype, subtype_code, name_);
  if (version >= kVersionWithWhereClause) stream.Read(where_);
}

void RZLocatorFeatureAgent::Serialize(XMLSerializeData& data) const {
  if (!IsSupportedAtVersion(data.Version())) return;
  data.Add(L"Name", name_).Add(L"UsesSubtype", kUsesSubtype).Add(L"SubtypeCode", kSubtypeCode);
  data.Add(L"SnapType", SnapType()).Add(L"WhereClause", where_);
}

void RZLocatorFeatureAgent::Deserialize(const XMLSerializeData& data) {
  Reset();
  data.Read(L"Name", name_);
  // A missing snap type means that the agent snaps.
  put_SnapType(data.Get(L"SnapType", kSnapOn));
  data.Read(L"WhereClause", where_);
}

void RZLocatorFeatureAgent::SerializeJSON(Json& object, const PropertySet*) const {
  object.Set(kJsonTypeMember, kClass.name).Set(L"name", name_).Set(L"usesSubtype", kUsesSubtype);
  object.Set(L"subtypeCode", kSubtypeCode).Set(L"snapType", SnapType()).Set(L"whereClause", where_);
}

void RZLocatorFeatureAgent::DeserializeJSON(const Json& object, const PropertySet*) {
  Reset();
  // The reset has already happened, so JSON of another type leaves the agent empty rather than as
  // it was.
  RequireJsonType(object, kClass);
  object.Read(L"name", name_);
  put_SnapType(object.Get(L"snapType", kSnapOn));
  object.Read(L"whereClause", where_);
}

}  // namespace kovu
