// The locator's stream, XML and JSON forms, and its section of the locate settings.

#include <algorithm>
#include <optional>

#include "platform/geometry/geometry_json.h"
#include "travexor/base/enum_names.h"
#include "travexor/context/agent_arrays.h"
#include "travexor/locating/feature_agent.h"
#include "travexor/locating/json_type.h"
#include "travexor/locating/location_fields_agent.h"
#include "travexor/locating/locator.h"

namespace kovu {
namespace {

// Save and Load test the same thresholds. Each version adds its value after those of the one
// before, so a new value belongs at the end, under a new number.
constexpr int16_t kVersionWithMaximum = 2;
constexpr int16_t kVersionWithReservedWord = 3;
constexpr int16_t kVersionWithAutoRelocate = 4;
constexpr bool kFindClosest = true;
constexpr int16_t kReservedWord = -1;

/// What an unknown name of units reads as; tolerances then count as map units.
constexpr Units kUnnamedUnits{-1};

Units UnitsNamed(std::wstring_view name) { return UnitsFromEnumName(name).value_or(kUnnamedUnits); }

/// The first version has one tolerance, which serves as the maximum. A long one is too slow to start a search with.
double InitialToleranceWithin(double maximum, Units units) {
  // In metres, 200 gives 50, while 99 stays 99. The result is in `units`, like the maximum.
  return ConvertUnits(maximum, units, Units::kMeters) >= 100 ? ConvertUnits(50, Units::kMeters, units) : maximum;
}

/// Null for an agent of an unknown type and for one that cannot be read.
Ref<IRZLocatorAgent> AgentFromJson(const Json& object, const PropertySet* options) {
  Ref<IRZLocatorAgent> agent;
  if (HasJsonType(object, RZLocatorFeatureAgent::kClass)) agent = Make<RZLocatorFeatureAgent>();
  if (HasJsonType(object, RZLocatorLocationFieldsAgent::kClass)) agent = Make<RZLocatorLocationFieldsAgent>();
  // A failure to read ends here as null, so one bad agent costs only itself and not the whole
  // locator.
  return agent && Succeeded(Guard([&] { ReadJsonInto(agent, object, options); })) ? agent : nullptr;
}

/// Null for a locator without feature agents.
std::optional<Json> SearchedSources(const std::vector<Ref<IRZLocatorAgent>>& agents) {
  using Definition = IRZLocatorFeatureAgentDefinition;
  std::optional<Json> sources;
  for (const Ref<IRZLocatorAgent>& agent : agents) {
    const auto definition = As<Definition>(agent);
    if (!definition) continue;
    // Made before the test for switched-off agents, so that a list whose feature agents are all
    // off gives an empty array, while a list without feature agents gives no value.
    if (!sources) sources = Json::Array();
    if (Get(definition, &Definition::get_SnapType) == kSnapOff) continue;
    Json& source = sources->Add(Json::Object()).Set(L"name", Get(definition, &Definition::get_Name));
    if (const std::wstring where = Get(definition, &Definition::get_WhereClause); !where.empty())
      source.Set(L"where", where);
  }
  return sources;
}

}  // namespace

// The order of the values is the format: Load must read them in the same order and under the same
// version tests.
void RZLocator::Save(ObjectStream& stream) const {
  const int16_t version = stream.WriteVersion(kVersionWithAutoRelocate, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4},
                                              {kNotSaved, 1, 2, 2, 3});
  if (version == kNotSaved) return;
  stream.Write(snap_tolerance_, snap_tolerance_map_, units_, kFindClosest, output_reference_, agents_);
  if (version >= kVersionWithMaximum) stream.Write(max_snap_tolerance_);
  if (version >= kVersionWithReservedWord) stream.Write(kReservedWord);
  if (version >= kVersionWithAutoRelocate) stream.Write(allow_auto_relocate_);
}

void RZLocator::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kVersionWithAutoRelocate);
  bool find_closest;
  // The flag is read only to move the stream on; its value is dropped, as the locator reports true
  // in any case.
  stream.Read(snap_tolerance_, snap_tolerance_map_, units_, find_closest, output_reference_);
  agents_.clear();
  for (size_t left = stream.ReadCount(); left > 0; --left) {
    // An object that is no locator agent is left out, but it has been read by then, so the stream
    // stands at the next one.
    if (auto agent = As<IRZLocatorAgent>(stream.ReadObject())) agents_.push_back(std::move(agent));
  }
  if (version >= kVersionWithMaximum) {
    stream.Read(max_snap_tolerance_);
  } else {
    // The argument is worked out from the old tolerance before std::exchange replaces it. A stored
    // 200 metres becomes a maximum of 200 and an initial tolerance of 50; a stored 80 serves as
    // both.
    max_snap_tolerance_ = std::exchange(snap_tolerance_, InitialToleranceWithin(snap_tolerance_, units_));
  }
  // Skips the reserved word, without which the flag below would be read from the wrong place.
  if (version >= kVersionWithReservedWord) stream.Read<int16_t>();
  if (version >= kVersionWithAutoRelocate) stream.Read(allow_auto_relocate_);
}

void RZLocator::Serialize(XMLSerializeData& data) const {
  // Older documents get none of the locator's elements.
  if (data.Version() < kFirstDocumentWithAgentArrays) return;
  data.Add(L"SnapToleranceUnits", KeywordOf(kUnitsEnumNames, units_)).Add(L"SnapTolerance", snap_tolerance_);
  data.Add(L"MaxSnapTolerance", max_snap_tolerance_).Add(L"FindClosest", kFindClosest);
  data.Add(L"ExcludeRestrictedElements", exclude_restricted_).Add(L"AllowAutoRelocate", allow_auto_relocate_);
  if (!agents_.empty()) {
    const auto list = Make<RZLocatorAgentArray>();
    for (const Ref<IRZLocatorAgent>& agent : agents_) {
      // The array takes agent definitions that can write XML. An agent that lacks either interface
      // is left out without an error.
      if (Is<IRZLocatorAgentDefinition>(agent) && Is<IXMLSerialize>(agent)) Check(list->AddObject(agent));
    }
    data.Add(L"RZLocatorAgents", list);
  }
  if (output_reference_) data.Add(L"OutputSpatialReference", output_reference_);
}

void RZLocator::Deserialize(const XMLSerializeData& data) {
  // Clears the agents, so that those read below do not join the former ones, and drops the
  // network, which the caller has to bind again.
  Reset();
  // A missing name leaves the metres set by Reset, whereas an unknown name gives kUnnamedUnits.
  if (std::wstring name; data.Read(L"SnapToleranceUnits", name)) units_ = UnitsNamed(name);
  data.Read(L"SnapTolerance", snap_tolerance_);
  data.Read(L"MaxSnapTolerance", max_snap_tolerance_);
  data.Read(L"AllowAutoRelocate", allow_auto_relocate_);
  const auto list = Make<RZLocatorAgentArray>();
  data.ReadInto(L"RZLocatorAgents", *list);
  for (const Ref<IRZLocatorAgentDefinition>& definition : *list) {
    // Definitions that are not agents themselves are passed over; the others keep their order,
    // which is the order in which they are asked.
    if (auto agent = As<IRZLocatorAgent>(definition)) agents_.push_back(std::move(agent));
  }
  data.Read(L"OutputSpatialReference", output_reference_, SpatialReference::kClass.name);
}

void RZLocator::SerializeJSON(Json& object, const PropertySet* options) const {
  object.Set(kJsonTypeMember, kClass.name).Set(L"snapToleranceUnits", KeywordOf(kUnitsEnumNames, units_));
  object.Set(L"snapTolerance", snap_tolerance_).Set(L"maxSnapTolerance", max_snap_tolerance_);
  object.Set(L"findClosest", kFindClosest).Set(L"excludeRestrictedElements", exclude_restricted_);
  object.Set(L"allowAutoRelocate", allow_auto_relocate_);
  // The member is asked for inside the loop, so a locator without agents writes none. Unlike the
  // XML form, this one passes on every agent, whatever interfaces it has.
  for (const Ref<IRZLocatorAgent>& agent : agents_) object.Member(L"rzLocatorAgents").Add(ToJson(agent, options));
  if (output_reference_) object.Set(L"outputSpatialReference", SpatialReferenceToJson(*output_reference_));
}

void RZLocator::DeserializeJSON(const Json& object, const PropertySet* options) {
  Reset();
  RequireJsonType(object, kClass);
  if (std::wstring name; object.Read(L"snapToleranceUnits", name)) units_ = UnitsNamed(name);
  object.Read(L"snapTolerance", snap_tolerance_);
  object.Read(L"maxSnapTolerance", max_snap_tolerance_);
  object.Read(L"allowAutoRelocate", allow_auto_relocate_);
  for (const Json& item : object[L"rzLocatorAgents"].items()) {
    // Agents of an unknown type and unreadable ones come back as null and are skipped, so the list
    // can be shorter than the array.
    if (auto agent = AgentFromJson(item, options)) agents_.push_back(std::move(agent));
  }
  output_reference_ = SpatialReferenceFromJson(object[L"outputSpatialReference"]);
}

// Order and count matter: the same two agents in reverse order are not the same list. An agent
// that cannot be cloned equals nothing, itself included, so its list always counts as different.
bool RZLocator::HasSameAgentsAs(const RZLocator& other) const {
  return std::ranges::equal(other.agents_, agents_, [](const IRZLocatorAgent* theirs, const IRZLocatorAgent* ours) {
    return Is<IClone>(theirs) && As<IClone>(theirs)->IsEqual(As<IClone>(ours));
  });
}

// Writes only what differs from `reference`, each setting by itself: with equal maximum tolerances
// in different units, just the units are written. The initial snap tolerance is not among these
// settings.
HRESULT RZLocator::WriteLocateSettings(IRZLocator* reference, bool include_tolerance, Json* section) {
  return Guard([&] {
    const auto base = As<RZLocator>(reference);
    // Without a base to compare with, every setting counts as different and is written.
    const auto differs = [&](auto member) { return !base || base.get()->*member != this->*member; };
    Json settings = Json::Object();
    if (include_tolerance && differs(&RZLocator::max_snap_tolerance_)) settings.Set(L"tolerance", max_snap_tolerance_);
    if (include_tolerance && differs(&RZLocator::units_))
      settings.Set(L"toleranceUnits", KeywordOf(kUnitsEnumNames, units_));
    if (differs(&RZLocator::allow_auto_relocate_)) settings.Set(L"allowAutoRelocate", allow_auto_relocate_);
    // Sources that are all switched off are written as none, which is how settings switch them all off.
    if (std::optional<Json> sources = SearchedSources(agents_); sources && !(base && HasSameAgentsAs(*base)))
      settings.Set(L"sources", std::move(*sources));
    // Handed over only when complete, so a failure above leaves no half-filled section with the
    // caller.
    Out(section) = std::move(settings);
  });
}

}  // namespace kovu
