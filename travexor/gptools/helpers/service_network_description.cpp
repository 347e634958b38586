/*
 * Keeps a routing service's network description in step with its schema and moves it to and from
 * streams, XML and other descriptions. Travel modes are pruned on two paths:
 * KeepDescribedTravelModeSettings works on the modes in memory, ReadStoredTemplate on the XML
 * nodes of a stored template before they become a schema. Both ask a LeftOutSettings what may
 * stay, settings first and whole modes after, and end by putting its warnings in
 * left_out_settings. Save and Load must agree on the version number and on the order of the fields
 * behind it.
 */
#include "travexor/gptools/helpers/service_network_description.h"

#include <algorithm>

#include "platform/framework/document_version.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "platform/framework/xml_document.h"
#include "platform/framework/xml_serialize.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/template/network_template.h"

namespace kovu {
namespace {

// Load accepts this number and kWithSources and no other. Save writes the sources for every
// version but this one and kKeptElsewhere, so a further layout needs a branch in both.
constexpr int16_t kWithoutSources = 100;
constexpr int16_t kWithSources = 101;
/// A release that knew services, but kept their descriptions elsewhere: nothing is written.
constexpr int16_t kKeptElsewhere = 1;

int16_t SaveVersionFor(DocumentVersion document) {
  return GetSaveVersion(document, kWithSources, {-1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 100, 100, 100, 100, 100, 101}, {-1});
}

// Serves CopyFromNetworkDataset and the copy that Save writes without sources. A base member that
// is neither in the schema nor copied here would reach a version 100 document with its default
// value.
void CopyBase(const NetworkDescription& source, NetworkDescription& target) {
  target.schema() = source.schema();
  target.catalog_path = source.catalog_path;
  target.spatial_reference = source.spatial_reference;
  target.extent = source.extent;
  target.state = source.state;
  target.build_time = source.build_time;
  target.build_hash = source.build_hash;
}

// False for an unknown name and also for a known attribute of another usage, such as a cost.
bool DescribesRestriction(const NetworkSchema& network, std::wstring_view name) {
  const NetworkAttribute* attribute = network.FindAttribute(name);
  return attribute && attribute->usage == AttributeUsage::kRestriction;
}

/// Why a travel mode cannot keep its value of a parameter; none when it can.
std::optional<GPMessage> WhyValueIsLeftOut(const NetworkSchema& network, const NetworkParameterValue& setting) {
  // The attribute comes first because the parameter is looked up on it; the first check that fails
  // gives the one warning for the setting.
  const NetworkAttribute* attribute = network.FindAttribute(setting.attribute_name);
  if (!attribute) return gp::Warning(gp::msg::kAttributeMissing, setting.attribute_name, setting.parameter_name);
  const AttributeParameter* parameter = attribute->FindParameter(setting.parameter_name);
  if (!parameter) {
    return gp::Warning(gp::msg::kAttributeParameterMissing, setting.parameter_name, setting.attribute_name);
  }
  // Only tests that the value converts; the result is dropped here, and KeptValue converts again
  // where the converted form is to be stored.
  if (!parameter->Convert(setting.value)) {
    return gp::Warning(gp::msg::kParameterValueUnsuitable, setting.value.ToString(), parameter->name, attribute->name);
  }
  return std::nullopt;
}

/// The value that a travel mode keeps: a restriction's usage as its factor, whatever the parameter's name, as the
/// template in a document reads it back; any other value as it stands.
Variant KeptValue(const NetworkSchema& network, const NetworkParameterValue& setting) {
  // Attribute gives a reference, so the attribute must exist: call this only for settings that
  // WhyValueIsLeftOut has passed.
  const AttributeParameter* usage = network.Attribute(setting.attribute_name).RestrictionUsageParameter();
  if (!usage || !EqualsNoCase(usage->name, setting.parameter_name)) return setting.value;
  return usage->Convert(setting.value).value_or(setting.value);
}

/// The warnings of what the travel modes leave out, each once; the restrictions in one warning at the end.
class LeftOutSettings {
 public:
  // Holds the schema by reference, so it must outlive this object and should not change while
  // settings are being judged.
  explicit LeftOutSettings(const NetworkSchema& network) : network_(network) {}

  bool KeepsRestriction(const std::wstring& name) {
    if (DescribesRestriction(network_, name)) return true;
    // Names that differ only in case count as one, and the first spelling is the one reported:
    // "Tolls" and then "tolls" give just "Tolls".
    if (std::ranges::none_of(restrictions_, [&](const std::wstring& other) { return EqualsNoCase(other, name); }))
      restrictions_.push_back(name);
    return false;
  }

  bool KeepsValue(const NetworkParameterValue& setting) {
    std::optional<GPMessage> why = WhyValueIsLeftOut(network_, setting);
    if (!why) return true;
    // Equal texts mean the same fault, so a setting that several modes share is reported once.
    if (std::ranges::none_of(warnings_, [&](const GPMessage& other) { return other.text == why->text; }))
      warnings_.push_back(*std::move(why));
    return false;
  }

  /// A mode that is of no use without what is left out, such as its impedance.
  void LeaveOutMode(std::wstring problem) { warnings_.push_back(gp::Warning(gp::msg::kTravelModeInvalid, problem)); }

  // Callable only on an rvalue, since it moves the list out: ask for it last, when all modes have
  // been judged. Restrictions A and B left out by three modes give one warning naming "A, B".
  std::vector<GPMessage> Warnings() && {
    if (!restrictions_.empty())
      warnings_.push_back(gp::Warning(gp::msg::kRestrictionsIgnored, Join(restrictions_, L", ")));
    return std::move(warnings_);
  }

 private:
  const NetworkSchema& network_;
  std::vector<std::wstring> restrictions_;
  std::vector<GPMessage> warnings_;
};

/// The travel mode of a template's section that a fault on that line lies in; none when it lies in none.
XmlNode ModeAtLine(const XmlNode& modes, int line) {
  for (const XmlNode& mode : modes.Children()) {
    if (mode.Name() != L"TravelMode") continue;
    const std::vector<XmlNode> settings = mode.Children();
    // Looks at the mode's own element and its direct children only; a fault on the line of a
    // deeper element finds no mode.
    if (mode.Line() == line ||
        std::ranges::any_of(settings, [&](const XmlNode& child) { return child.Line() == line; }))
      return mode;
  }
  return XmlNode();
}

}  // namespace

void ServiceNetworkDescription::KeepDescribedTravelModeSettings() {
  LeftOutSettings left_out(schema());
  for (TravelModeSettings& mode : travel_modes) {
    // The predicate also records what it refuses, so the warnings are collected while the erasing
    // runs.
    std::erase_if(mode.restrictions, [&](const std::wstring& name) { return !left_out.KeepsRestriction(name); });
    std::erase_if(mode.parameter_values,
                  [&](const NetworkParameterValue& setting) { return !left_out.KeepsValue(setting); });
    // Must follow the erasing above, which guarantees that each remaining setting names a
    // described attribute.
    for (NetworkParameterValue& setting : mode.parameter_values) setting.value = KeptValue(schema(), setting);
  }
  // Modes are judged after their settings are pruned, so one is not dropped for a restriction or
  // value that is already gone.
  std::erase_if(travel_modes, [&](const TravelModeSettings& mode) {
    std::optional<std::wstring> problem = mode.ProblemOn(schema());
    if (problem) left_out.LeaveOutMode(*std::move(problem));
    return problem.has_value();
  });
  ForgetUnlistedDefaultTravelMode();
  // Replaces the warnings of an earlier call instead of adding to them.
  left_out_settings = std::move(left_out).Warnings();
}

void ServiceNetworkDescription::ForgetUnlistedDefaultTravelMode() {
  // An empty name is the state in which DefaultTravelModeName falls back to the first mode.
  if (!default_travel_mode.empty() && !FindTravelMode(default_travel_mode)) default_travel_mode.clear();
}

NetworkSchema ServiceNetworkDescription::ReadStoredTemplate(std::string_view xml) {
  // Turns a parse error into a TemplateError with the same line and reason, so that malformed XML
  // and an unsuitable template reach the caller as one type.
  XmlDocument document = [&] {
    try {
      return XmlDocument::ParseBytes(xml);
    } catch (const XmlParseError& error) {
      throw TemplateError(error.line, error.reason);
    }
  }();
  XmlNode modes = document.Root().Child(L"TravelModes");
  if (!modes) return ReadNetworkTemplate(document.Root());
  // What the modes may use is read first, from the rest of the template.
  const XmlDocument rest = XmlDocument::CopyOf(document.Root());
  rest.Root().Child(L"TravelModes").Remove();
  // Outside the try below, so a fault in the rest of the template fails the whole read instead of
  // costing a mode.
  const NetworkSchema described = ReadNetworkTemplate(rest.Root());
  LeftOutSettings left_out(described);
  for (const XmlNode& mode : modes.Children()) {
    if (mode.Name() != L"TravelMode") continue;
    // Children gives a vector, so removing a setting from the document does not disturb the loop.
    for (XmlNode setting : mode.Children()) {
      if (setting.Name() == L"Use") {
        if (!left_out.KeepsRestriction(setting.Attribute(L"restriction").value_or(L""))) setting.Remove();
      } else if (setting.Name() == L"Set") {
        // A missing value is judged as null, not as an empty string. A setting that passes stays
        // in the XML as written.
        const std::optional<std::wstring> value = setting.Attribute(L"value");
        if (!left_out.KeepsValue({setting.Attribute(L"attribute").value_or(L""),
                                  setting.Attribute(L"parameter").value_or(L""),
                                  value ? Variant(*value) : Variant::Null()})) {
          setting.Remove();
        }
      }
    }
  }
  // A mode that still does not suit the rest, such as one whose impedance is not described, is left out whole.
  for (;;) {
    try {
      NetworkSchema schema = ReadNetworkTemplate(document.Root());
      left_out_settings = std::move(left_out).Warnings();
      return schema;
    } catch (const TemplateError& error) {
      XmlNode unsuitable = ModeAtLine(modes, error.line);
      // A fault outside the modes cannot be cured by removing one, so it goes on to the caller.
      if (!unsuitable) throw;
      std::wstring reason = error.GetErrorDescription();
      // Drops the text up to the first ": ", so "a: b: c" becomes "b: c"; a reason without that
      // mark stays whole.
      if (const size_t start = reason.find(L": "); start != std::wstring::npos) reason.erase(0, start + 2);
      left_out.LeaveOutMode(std::move(reason));
      // Done before the removal, while the node can still give its name; otherwise the template
      // would name a default that it no longer lists.
      if (modes.Attribute(L"default") == unsuitable.Attribute(L"name")) modes.SetAttribute(L"default", L"");
      unsuitable.Remove();
    }
  }
}

void ServiceNetworkDescription::CopyFromNetworkDataset(const NetworkDescription& source) {
  CopyBase(source, *this);
  // From a description that is not a service's, the members below keep what they held before.
  if (const auto* service = dynamic_cast<const ServiceNetworkDescription*>(&source)) {
    portal_url = service->portal_url;
    service_url = service->service_url;
    travel_mode_texts = service->travel_mode_texts;
    other_texts = service->other_texts;
    service_limits = service->service_limits;
    tool_parameters = service->tool_parameters;
  }
}

const std::wstring& ServiceNetworkDescription::DefaultTravelModeName() {
  // Stores the fallback, which is why the method is not const: a later Save writes this name, and
  // a change in the order of the modes no longer alters it.
  if (default_travel_mode.empty() && !travel_modes.empty()) default_travel_mode = travel_modes.front().name;
  return default_travel_mode;
}

std::optional<int32_t> ServiceNetworkDescription::ServiceLimit(std::wstring_view key) const {
  // The caps are parsed from stored text, which need not be an object.
  const Json* limit = service_limits.IsObject() ? service_limits.Find(key) : nullptr;
  if (!limit || !limit->IsInteger()) return std::nullopt;
  const int64_t value = limit->AsInt64();
  // The range is checked before narrowing: 2147483647 is returned, while 0, -5 and 3000000000 give
  // none.
  if (value <= 0 || !std::in_range<int32_t>(value)) return std::nullopt;
  return static_cast<int32_t>(value);
}

bool ServiceNetworkDescription::HasServiceLimits() const {
  if (!service_limits.IsObject()) return false;
  // Any number counts, so true does not promise a value from ServiceLimit: a sole cap of 0 is true
  // here and none there.
  return std::ranges::any_of(service_limits.members(), [](const auto& member) { return member.second.IsNumber(); });
}

const Json* ServiceNetworkDescription::ToolParameter(std::wstring_view name) const {
  // The pointer returned leads into tool_parameters and must not be kept across Load, Deserialize
  // or CopyFromNetworkDataset, which replace it.
  if (!tool_parameters.IsObject()) return nullptr;
  // A name as the service wrote it comes before one that differs from it only in case.
  const Json* exact = tool_parameters.Find(name);
  return exact ? exact : tool_parameters.FindNoCase(name);
}

void ServiceNetworkDescription::Save(ObjectStream& stream) const {
  const int16_t version = SaveVersionFor(stream.Version());
  if (version == kKeptElsewhere) {
    stream.WriteVersion(kNotSaved);
    return;
  }
  if (stream.WriteVersion(version) == kNotSaved) return;
  if (version == kWithoutSources) {
    // The sources are cleared on a temporary copy, since saving must leave this description's own
    // in place.
    const auto without_sources = Make<NetworkDescription>();
    CopyBase(*this, *without_sources);
    without_sources->sources.clear();
    without_sources->Save(stream);
  } else {
    NetworkDescription::Save(stream);
  }
  // Load reads these seven fields in this same order, the last two as JSON text.
  stream.Write(default_travel_mode, portal_url, service_url, travel_mode_texts, other_texts, service_limits.ToString(),
               tool_parameters.ToString());
}

void ServiceNetworkDescription::Load(ObjectStream& stream) {
  const size_t start = stream.Position();
  const auto version = stream.Read<int16_t>();
  if (version != kWithoutSources && version != kWithSources) {
    // Puts the stream back where the call found it before throwing, so the version number is not
    // consumed.
    stream.Seek(start);
    throw HrException(E_FAIL, L"The stream holds no description of a routing service's network.");
  }
  NetworkDescription::Load(stream);
  if (version == kWithoutSources) sources.clear();
  stream.Read(default_travel_mode, portal_url, service_url, travel_mode_texts, other_texts);
  // Needs both the modes from the base's Load and the name just read: the base may have left out
  // the mode that the name refers to.
  ForgetUnlistedDefaultTravelMode();
  service_limits = Json::Parse(stream.Read<std::wstring>());
  tool_parameters = Json::Parse(stream.Read<std::wstring>());
}

void ServiceNetworkDescription::Serialize(XMLSerializeData& data) const {
  // The base writes the template, which carries the travel modes and their default, so neither is
  // added here.
  NetworkDescription::Serialize(data);
  data.Add(L"PortalUrl", portal_url).Add(L"ServiceUrl", service_url);
  data.Add(L"TravelModeTexts", travel_mode_texts).Add(L"OtherTexts", other_texts);
  data.Add(L"ServiceLimits", service_limits.ToString()).Add(L"ToolParameters", tool_parameters.ToString());
}

void ServiceNetworkDescription::Deserialize(const XMLSerializeData& data) {
  // The template holds the default travel mode too, and its modes are read as the stream's are.
  NetworkDescription::Deserialize(data);
  data.Read(L"PortalUrl", portal_url);
  data.Read(L"ServiceUrl", service_url);
  data.Read(L"TravelModeTexts", travel_mode_texts);
  data.Read(L"OtherTexts", other_texts);
  // A document without this element gives an empty object, and so no caps; the tool parameters
  // below are treated alike.
  service_limits = Json::Parse(data.Get<std::wstring>(L"ServiceLimits", L"{}"));
  tool_parameters = Json::Parse(data.Get<std::wstring>(L"ToolParameters", L"{}"));
}

}  // namespace kovu
