/*
 * Holds the settings common to the directions agents and exposes them through getters and setters.
 * Setters go through Change, which marks the agent as modified where needed and then stores the
 * value. The load methods fill the members without Change and clear the mark at the end. The
 * attachment methods keep no state, as the agent works from its settings alone.
 */
#pragma once

#include "platform/framework/json_serialize.h"
#include "platform/framework/persist.h"
#include "platform/framework/xml_serialize.h"
#include "platform/geometry/spatial_reference.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/directions_agents.h"

namespace kovu::DirectionsX {

/// The base of the two directions agents: the settings and their stored forms. Reading keeps a setting whose stored
/// name is unknown.
class DirectionsAgent
    : public ZFCloneBase<Unknown, IRZAgent, IRZAgentImpl, IRZAgentDefinition, IRZStreetDirectionsAgentDefinition,
                         IDirectionsAgent, IDocumentVersionSupport, IXMLSerialize, IJSONObjectSerialize,
                         ISPXPersistStream> {
 public:
  HRESULT IsApplicable(NetworkDescription* element, IRZContextHelper* helper, bool* applicable) override;
  // Checks its arguments and keeps neither, which is why Detach has nothing to release and
  // get_Attachment gives null.
  HRESULT Attach(NetworkDescription* element, IRZContextHelper* helper) override {
    return element && helper ? S_OK : E_POINTER;
  }
  HRESULT NotifySolveCompleted() override { return S_OK; }
  HRESULT NotifyContextChanged() override { return S_OK; }
  HRESULT get_Attachment(Ref<IUnknown>* attachment) override { return Give(attachment, nullptr); }
  HRESULT Detach() override { return S_OK; }

  HRESULT get_LengthUnits(Units* units) override { return Give(units, length_units_); }
  HRESULT put_LengthUnits(Units units) override;
  HRESULT get_TimeAttributeName(std::wstring* name) override { return Give(name, time_attribute_); }
  // The true marks the agent as modified even if the same name is set again; put_Language does so
  // too.
  HRESULT put_TimeAttributeName(std::wstring_view name) override { return Change(time_attribute_, name, true); }
  HRESULT get_Language(std::wstring* language) override { return Give(language, language_); }
  HRESULT put_Language(std::wstring_view language) override { return Change(language_, language, true); }
  HRESULT get_StyleName(std::wstring* name) override { return Give(name, style_); }
  HRESULT put_StyleName(std::wstring_view name) override;
  HRESULT get_OutputType(DirectionsOutputType* type) override { return Give(type, output_type_); }
  HRESULT put_OutputType(DirectionsOutputType type) override { return Change(output_type_, type); }
  HRESULT get_OutputSpatialReference(Ref<SpatialReference>* reference) override { return Give(reference, reference_); }
  HRESULT putref_OutputSpatialReference(SpatialReference* reference) override { return Change(reference_, reference); }

  HRESULT get_Languages(Ref<StringArray>* languages) override;
  HRESULT get_StyleNames(Ref<StringArray>* names) override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  void SerializeJSON(Json& object, const PropertySet* options) const override;
  /// The object of another class is ignored.
  void DeserializeJSON(const Json& object, const PropertySet* options) override;

 protected:
  struct DisplaySettings {
    bool display_time = true;
    bool auto_show = false;
  };

  // is_change decides only about the modified mark. The value is stored in either case, which
  // put_StyleName relies on for a change of case.
  template <class T, class Value>
  HRESULT Change(T& member, Value value, bool is_change) {
    if (is_change) SetModified();
    return Keep(member, value);
  }

  // Compares before storing: setting kMiles on an agent that already has kMiles does not mark it
  // as modified.
  template <class T, class Value>
  HRESULT Change(T& member, Value value) {
    return Change(member, value, member != value);
  }

  /// Only the standard agent has and stores these.
  std::optional<DisplaySettings> display_;

 private:
  /// The names of the settings in XML or in JSON.
  struct MemberNames;

  // This template and the next are defined in the .cpp file, so they can be used only there.
  template <class Add>
  void WriteNamedSettings(const MemberNames& names, Add add) const;
  template <class Source>
  void ReadNamedSettings(const MemberNames& names, const Source& source);
  void SetLengthUnitsIfKnown(Units units);

  // MemberNames is still incomplete here. That is allowed for the declaration of a static member;
  // the definitions follow once the fields are known.
  static const MemberNames kXmlNames;
  static const MemberNames kJsonNames;

  // These defaults also stand in for whatever a stored form does not hold, since loading replaces
  // just what it finds.
  Units length_units_ = Units::kMiles;
  DirectionsOutputType output_type_ = DirectionsOutputType::kComplete;
  std::wstring time_attribute_;
  std::wstring language_;
  std::wstring style_;
  // May be null, and is then left out of XML and JSON. The binary stream does not carry it, so
  // Load leaves it as it is.
  Ref<SpatialReference> reference_;
};

}  // namespace kovu::DirectionsX
