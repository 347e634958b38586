/*
 * Holds a network's description as plain numbers, texts and arrays that can be read through
 * interfaces, saved to a stream or written as XML. ServerValue is the common base and settles from
 * which document version on a value may appear. Each class keeps its data in a nested Members
 * struct, which the server fills through Values() or a static factory and which the getters pass
 * on through Give. RZServerNetworkDescription is the root: it refers to the arrays of attributes,
 * sources and travel modes and to the directions.
 */
#pragma once

#include <string>

#include "platform/com/variant.h"
#include "platform/framework/arrays.h"
#include "platform/framework/clone.h"
#include "platform/framework/xml_serialize.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/interfaces/server_arrays.h"

// The values by which the server describes the network behind a published layer. The server fills them through
// Values(); clients read them through their interfaces, or as XML.

namespace kovu {

// Declared here and not included, because the functions below take these types by reference only.
// Code that uses the header therefore does not depend on the schema headers.
struct NetworkSource;
struct NetworkAttribute;
struct TravelModeSettings;
struct NetworkSchema;

/// The network's traffic support: 1 with historical traffic, 2 with live traffic, 3 with both, else 0.
int32_t TrafficSupportOf(const NetworkSchema& network);
/// The time-neutral attribute of the attribute's traffic, from the first edge source that names one; empty for an
/// attribute whose values come from no traffic.
std::wstring TimeNeutralAttributeOf(const NetworkAttribute& attribute, const NetworkSchema& network);

/// What the values have in common: persistence, and the oldest documents that hold them.
template <class Own, DocumentVersion kOldest>
class ServerValue : public ZFCloneBase<Unknown, Own, IXMLSerialize, IDocumentVersionSupport, IXMLVersionSupport> {
 public:
  // The bound is inclusive. For the directions, with kOldest at 4, version 3 is refused and
  // version 4 accepted.
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= kOldest; }
  // Comes from the same constant as the version test, so both answers move together when kOldest
  // changes.
  std::wstring MinNamespaceSupported() const override { return XmlNamespaceUtil::MapVersionToNamespace(kOldest); }
  // Always true, because Values() hands out a reference through which fields can change unnoticed.
  // A caller that skips unchanged objects will therefore not skip these.
  bool IsDirty() const override { return true; }
};

// A source as clients see it: the interface has getters alone, so content arrives through
// Describe, Values() or a load.
class RZServerNetworkSource final : public ServerValue<IRZServerNetworkSource, 2> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerNetworkSource, L"RZServerNetworkSource", ErrorSource::kNameAndHelp};

  // Kept apart from the class so that Deserialize can go back to the defaults with a single
  // assignment. Describe fills it by position, so the order of the fields matters as well.
  struct Members {
    std::wstring name;
    // Stays -1 until an ID is set, which tells an unfilled source from one with ID 0.
    int32_t id = -1;
    // The number of a NetworkSourceType, cast without change by Describe.
    int32_t source_type = 0;
    // The number of an ElementType, which Describe derives from the source type. The default is 2,
    // not 0 as for the source type.
    int32_t element_type = 2;
  };
  // A live reference into the object, not a copy: writes take effect at once and without checks,
  // and the reference is valid only as long as the object exists.
  Members& Values() { return values_; }
  /// The values of a source of the network.
  static Ref<RZServerNetworkSource> Describe(const NetworkSource& source);

  HRESULT get_Name(std::wstring* name) override { return Give(name, values_.name); }
  HRESULT get_ID(int32_t* id) override { return Give(id, values_.id); }
  HRESULT get_SourceType(int32_t* type) override { return Give(type, values_.source_type); }
  HRESULT get_ElementType(int32_t* type) override { return Give(type, values_.element_type); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  Members values_;
};

// An attribute as clients see it. Units, data type and usage are numbers here and become keywords
// only in the XML.
class RZServerNetworkAttribute final : public ServerValue<IRZServerNetworkAttribute, 2> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerNetworkAttribute, L"RZServerNetworkAttribute",
                                    ErrorSource::kNameAndHelp};

  struct Members {
    std::wstring name;
    int32_t units = 0;
    int32_t data_type = 0;
    int32_t usage_type = 0;
    // Created with the struct because Describe appends to it without a null test. Code that
    // assigns the member can still leave it null, and Serialize then omits the element.
    Ref<StringArray> parameter_names = Make<StringArray>();
    std::wstring restriction_usage_parameter;
    // Describe stores either the network's whole number or 0, never a part of it: with a network
    // at 3, an attribute cannot end up with 1 or 2.
    int32_t traffic_support = 0;
    // Also decides traffic_support in Describe, where an empty name means no traffic. Code that
    // fills the fields through Values() has to keep the two in step itself.
    std::wstring time_neutral_attribute;
  };
  Members& Values() { return values_; }
  /// The values of an attribute of the network; `traffic_support` is that of the network.
  static Ref<RZServerNetworkAttribute> Describe(const NetworkAttribute& attribute, const NetworkSchema& network,
                                                int32_t traffic_support);

  HRESULT get_Name(std::wstring* name) override { return Give(name, values_.name); }
  HRESULT get_Units(int32_t* units) override { return Give(units, values_.units); }
  HRESULT get_DataType(int32_t* type) override { return Give(type, values_.data_type); }
  HRESULT get_UsageType(int32_t* type) override { return Give(type, values_.usage_type); }
  HRESULT get_ParameterNames(Ref<StringArray>* names) override { return Give(names, values_.parameter_names); }
  HRESULT get_RestrictionUsageParameterName(std::wstring* name) override {
    return Give(name, values_.restriction_usage_parameter);
  }
  HRESULT get_TrafficSupport(int32_t* support) override { return Give(support, values_.traffic_support); }
  HRESULT get_TimeNeutralAttributeName(std::wstring* name) override {
    return Give(name, values_.time_neutral_attribute);
  }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  Members values_;
};

// Needs document version 4, while the description that refers to it is supported from version 2.
// The description therefore leaves the directions out for its older documents.
class RZServerNetworkDirections final : public ServerValue<IRZServerNetworkDirections, 4> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerNetworkDirections, L"RZServerNetworkDirections",
                                    ErrorSource::kNameAndHelp};

  struct Members {
    // Both lists start out empty and not null, so a new object gives out arrays.
    Ref<StringArray> style_names = Make<StringArray>();
    Ref<StringArray> languages = Make<StringArray>();
    /// Whether the network has directions settings; not written to XML.
    bool supports_directions = true;
  };
  Members& Values() { return values_; }

  HRESULT get_AvailableStyleNames(Ref<StringArray>* names) override { return Give(names, values_.style_names); }
  HRESULT get_SupportedLanguages(Ref<StringArray>* languages) override { return Give(languages, values_.languages); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  Members values_;
};

// A travel mode as clients see it, supported from document version 6 on. It refers to attributes
// by name only and keeps no link to the network it came from.
class RZServerTravelMode final : public ServerValue<IRZServerTravelMode, 6> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerTravelMode, L"RZServerTravelMode", ErrorSource::kNameAndHelp};

  struct Members {
    std::wstring name;
    std::wstring item_id;
    std::wstring impedance_attribute;
    std::wstring time_attribute;
    std::wstring distance_attribute;
    Ref<StringArray> restrictions = Make<StringArray>();
    /// An IRZAttributeParameterValueArray.
    Ref<IUnknown> parameter_values;
    bool use_hierarchy = false;
    // Starts at 1, not 0, and FromNetworkTravelMode replaces it with the number of the mode's own
    // policy.
    int32_t u_turns = 1;
    // A Variant and not a double, so that having no tolerance differs from a tolerance of 0: the
    // first is left out of the XML, the second is written.
    Variant simplification_tolerance;
    int32_t simplification_units = 0;
    std::wstring type;
    std::wstring description;
  };
  RZServerTravelMode();
  Members& Values() { return values_; }
  /// A travel mode of the network under the item ID.
  static Ref<RZServerTravelMode> FromNetworkTravelMode(const TravelModeSettings& mode, const NetworkSchema& network,
                                                       std::wstring_view item_id);

  HRESULT get_Name(std::wstring* name) override { return Give(name, values_.name); }
  HRESULT get_ItemID(std::wstring* id) override { return Give(id, values_.item_id); }
  HRESULT get_ImpedanceAttributeName(std::wstring* name) override { return Give(name, values_.impedance_attribute); }
  HRESULT get_TimeAttributeName(std::wstring* name) override { return Give(name, values_.time_attribute); }
  HRESULT get_DistanceAttributeName(std::wstring* name) override { return Give(name, values_.distance_attribute); }
  // Not a plain pass-through like its neighbours: it builds a new array for each call.
  HRESULT get_RestrictionAttributeNames(Ref<StringArray>* names) override;
  HRESULT get_AttributeParameterValues(Ref<IUnknown>* values) override {
    return Give(values, values_.parameter_values);
  }
  HRESULT get_UseHierarchy(bool* use) override { return Give(use, values_.use_hierarchy); }
  HRESULT get_RestrictUTurns(int32_t* policy) override { return Give(policy, values_.u_turns); }
  HRESULT get_OutputGeometryPrecision(Variant* precision) override {
    return Give(precision, values_.simplification_tolerance);
  }
  HRESULT get_OutputGeometryPrecisionUnits(int32_t* units) override {
    return Give(units, values_.simplification_units);
  }
  HRESULT get_Type(std::wstring* type) override { return Give(type, values_.type); }
  HRESULT get_Description(std::wstring* description) override { return Give(description, values_.description); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  Members values_;
};

// The root value. Its parts are objects of their own, so the same directions or travel modes can
// also be held elsewhere, and a change made there shows here too.
class RZServerNetworkDescription final : public ServerValue<IRZServerNetworkDescription, 2> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerNetworkDescription, L"RZServerNetworkDescription",
                                    ErrorSource::kNameAndHelp};

  struct Members {
    std::wstring name;
    // The object references start out null, unlike the string arrays of the other classes. Until
    // they are filled, their getters have nothing to give and the XML leaves their elements out.
    Ref<IRZServerNetworkAttributeArray> attributes;
    Ref<IRZServerNetworkSourceArray> sources;
    Ref<IRZServerNetworkDirections> directions;
    // An OLE date: days as a double, with the time of day in the fraction.
    double build_time = 0;
    int32_t state = 0;
    int32_t elevation_model = 0;
    Ref<IRZServerTravelModeArray> travel_modes;
    // Kept as the text it was given; nothing here looks it up among travel_modes.
    std::wstring default_travel_mode;
    // The network's own number, in the same coding that its attributes use.
    int32_t traffic_support = 0;
  };
  Members& Values() { return values_; }

  HRESULT get_Name(std::wstring* name) override { return Give(name, values_.name); }
  HRESULT get_NetworkAttributes(Ref<IRZServerNetworkAttributeArray>* attributes) override {
    return Give(attributes, values_.attributes);
  }
  HRESULT get_NetworkSources(Ref<IRZServerNetworkSourceArray>* sources) override {
    return Give(sources, values_.sources);
  }
  HRESULT get_NetworkDirections(Ref<IRZServerNetworkDirections>* directions) override {
    return Give(directions, values_.directions);
  }
  HRESULT get_BuildTime(double* time) override { return Give(time, values_.build_time); }
  HRESULT get_State(int32_t* state) override { return Give(state, values_.state); }
  HRESULT get_ElevationModel(int32_t* model) override { return Give(model, values_.elevation_model); }
  HRESULT get_TravelModes(Ref<IRZServerTravelModeArray>* modes) override { return Give(modes, values_.travel_modes); }
  HRESULT get_DefaultTravelMode(std::wstring* id) override { return Give(id, values_.default_travel_mode); }
  HRESULT get_TrafficSupport(int32_t* support) override { return Give(support, values_.traffic_support); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  Members values_;
};

}  // namespace kovu
