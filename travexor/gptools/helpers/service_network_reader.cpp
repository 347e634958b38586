#include "travexor/gptools/helpers/service_network_reader.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/com/class_registry.h"
#include "platform/com/utf8.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/keywords.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry_json.h"
#include "platform/http/http_client.h"
#include "platform/network/network_keywords.h"
#include "travexor/gptools/helpers/routing_services.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/network_services_support.h"

namespace kovu {
namespace {

/// The words of each code, in the tool information's form and in the closest-facility service's older one.
template <class Code>
struct CodeWords {
  Code code;
  std::wstring_view tool_info;
  std::wstring_view older;
};

constexpr CodeWords<AttributeDataType> kDataTypes[] = {
    {AttributeDataType::kInteger, L"Integer", L"kovuRZDTInteger"},
    {AttributeDataType::kFloat, L"Float", L"kovuRZDTFloat"},
    {AttributeDataType::kDouble, L"Double", L"kovuRZDTDouble"},
    {AttributeDataType::kBoolean, L"Boolean", L"kovuRZDTBoolean"},
};

constexpr CodeWords<AttributeUsage> kUsages[] = {
    {AttributeUsage::kCost, L"Cost", L"kovuRZUTCost"},
    {AttributeUsage::kDescriptor, L"Descriptor", L"kovuRZUTDescriptor"},
    {AttributeUsage::kRestriction, L"Restriction", L"kovuRZUTRestriction"},
    {AttributeUsage::kHierarchy, L"Hierarchy", L"kovuRZUTHierarchy"},
};

constexpr CodeWords<Units> kUnits[] = {
    {Units::kUnknown, L"Unknown", L"kovuRZUUnknown"},
    {Units::kInches, L"Inches", L"kovuRZUInches"},
    {Units::kFeet, L"Feet", L"kovuRZUFeet"},
    {Units::kYards, L"Yards", L"kovuRZUYards"},
    {Units::kMiles, L"Miles", L"kovuRZUMiles"},
    {Units::kNauticalMiles, L"NauticalMiles", L"kovuRZUNauticalMiles"},
    {Units::kMillimeters, L"Millimeters", L"kovuRZUMillimeters"},
    {Units::kCentimeters, L"Centimeters", L"kovuRZUCentimeters"},
    {Units::kMeters, L"Meters", L"kovuRZUMeters"},
    {Units::kKilometers, L"Kilometers", L"kovuRZUKilometers"},
    {Units::kDecimalDegrees, L"DecimalDegrees", L"kovuRZUDecimalDegrees"},
    {Units::kDecimeters, L"Decimeters", L"kovuRZUDecimeters"},
    {Units::kSeconds, L"Seconds", L"kovuRZUSeconds"},
    {Units::kMinutes, L"Minutes", L"kovuRZUMinutes"},
    {Units::kHours, L"Hours", L"kovuRZUHours"},
    {Units::kDays, L"Days", L"kovuRZUDays"},
    {Units::kMilesPerHour, L"MilesPerHour", L"kovuRZUMilesPerHour"},
    {Units::kKilometersPerHour, L"KilometersPerHour", L"kovuRZUKilometersPerHour"},
};

constexpr CodeWords<VarType> kValueTypes[] = {
    {VT_I2, L"Short", L"VT_I2"},      {VT_I4, L"Integer", L"VT_I4"},  {VT_R4, L"Float", L"VT_R4"},
    {VT_R8, L"Double", L"VT_R8"},     {VT_DATE, L"Date", L"VT_DATE"}, {VT_BOOL, L"Boolean", L"VT_BOOL"},
    {VT_BSTR, L"String", L"VT_BSTR"},
};

/// None for a word in no row.
template <class Code, size_t N>
std::optional<Code> CodeOf(const CodeWords<Code> (&table)[N], const Json& word, bool from_tool_info) {
  if (!word.IsString()) return std::nullopt;
  for (const CodeWords<Code>& row : table) {
    if (EqualsNoCase(from_tool_info ? row.tool_info : row.older, word.AsString())) return row.code;
  }
  return std::nullopt;
}

const Json* Member(const Json& object, std::wstring_view key) {
  const Json* found = object.IsObject() ? object.Find(key) : nullptr;
  return found && !found->IsNull() ? found : nullptr;
}

std::wstring TextOf(const Json& value) {
  if (value.IsString()) return value.AsString();
  return value.IsNull() ? std::wstring() : value.ToString();
}

/// The first result's value of a task's answer.
const Json* ResultValue(const Json& answer, size_t index) {
  const Json* results = Member(answer, L"results");
  if (!results || !results->IsArray() || results->size() <= index) return nullptr;
  return Member((*results)[index], L"value");
}

void ReadServiceTravelModes(const Json& answer, ServiceNetworkDescription& network) {
  const Json* default_id = ResultValue(answer, 1);
  const Json* rows = ResultValue(answer, 0);
  if (!default_id || !default_id->IsString() || !rows) {
    throw HrException(E_FAIL, L"The routing service's travel modes are not in the form of its task's results.");
  }
  const Json* fields = Member(*rows, L"fields");
  const Json* features = Member(*rows, L"features");
  if (!fields || !fields->IsArray() || !features || !features->IsArray()) {
    throw HrException(E_FAIL, L"The routing service's travel modes are not a record set.");
  }
  // Of each row the fields at places 1 to 4: the name, the ID, the mode's JSON and its text.
  std::vector<std::wstring> names;
  for (const Json& field : fields->items()) names.push_back(field.Get<std::wstring>(L"name"));
  const auto text_at = [&](const Json& attributes, size_t place) -> std::wstring {
    if (place >= names.size()) return {};
    const Json* value = attributes.FindNoCase(names[place]);
    return value ? TextOf(*value) : std::wstring();
  };
  for (const Json& feature : features->items()) {
    const Json* attributes = Member(feature, L"attributes");
    if (!attributes) continue;
    if (std::wstring text = text_at(*attributes, 4); !text.empty()) network.travel_mode_texts.push_back(text);
    const std::wstring json = text_at(*attributes, 3);
    if (json.empty()) continue;
    const auto mode = Make<TravelMode>();
    mode->DeserializeJSON(Json::Parse(json), nullptr);
    network.travel_modes.push_back(mode->settings());
    const std::wstring& wanted = default_id->AsString();
    if (network.default_travel_mode.empty() && !wanted.empty() && EqualsNoCase(text_at(*attributes, 2), wanted)) {
      network.default_travel_mode = text_at(*attributes, 1);
    }
  }
}

std::optional<Variant> ParameterValue(const Json& value, VarType type, bool is_restriction_usage) {
  if (is_restriction_usage && value.IsString()) {
    for (const auto& keyword : kRestrictionUsageKeywords) {
      if (EqualsNoCase(keyword.word, value.AsString())) return Variant(keyword.value);
    }
  }
  if (value.IsNull()) return std::nullopt;
  Variant read = VariantFromJson(value);
  if (type == VT_DATE && value.IsNumber()) read = OleDate::FromUnixMilliseconds(value.AsInt64());
  try {
    return read.ChangeType(type);
  } catch (const HrException&) {
    return std::nullopt;
  }
}

void ReadServiceNetworkAttributes(const Json& section, ServiceNetworkDescription& network) {
  const Json* generated = Member(section, L"generatedFromToolInfo");
  const bool from_tool_info = !generated || !generated->IsBool() || generated->AsBool();
  // By attribute, then by parameter in the order of their names' characters; a later pair replaces an earlier.
  std::map<std::wstring, std::map<std::wstring, const Json*>> parameters;
  if (const Json* values = Member(section, L"attributeParameterValues"); values && values->IsArray()) {
    for (const Json& value : values->items()) {
      const Json* attribute = Member(value, L"attributeName");
      const Json* parameter = Member(value, L"parameterName");
      if (attribute && attribute->IsString() && parameter && parameter->IsString()) {
        parameters[attribute->AsString()][parameter->AsString()] = &value;
      }
    }
  }
  const Json* attributes = Member(section, L"networkAttributes");
  if (!attributes || !attributes->IsArray()) return;
  for (const Json& entry : attributes->items()) {
    const Json* name = Member(entry, L"name");
    const Json* usage_parameter = Member(entry, L"restrictionUsageParameterName");
    const auto data_type = CodeOf(kDataTypes, Member(entry, L"dataType") ? entry[L"dataType"] : Json(), from_tool_info);
    const auto usage = CodeOf(kUsages, Member(entry, L"usageType") ? entry[L"usageType"] : Json(), from_tool_info);
    const auto units = CodeOf(kUnits, Member(entry, L"units") ? entry[L"units"] : Json(), from_tool_info);
    if (!name || !name->IsString() || !usage_parameter || !usage_parameter->IsString()) continue;
    // A word that no row has makes the attribute unusable; it is left out.
    if (!data_type || !usage || !units) continue;
    NetworkAttribute attribute{.name = name->AsString(), .usage = *usage, .data_type = *data_type, .units = *units};
    for (const auto& [parameter_name, value] : parameters[attribute.name]) {
      const auto type =
          CodeOf(kValueTypes, Member(*value, L"parameterType") ? (*value)[L"parameterType"] : Json(), from_tool_info);
      if (!type) continue;
      const bool is_usage = EqualsNoCase(parameter_name, usage_parameter->AsString());
      AttributeParameter parameter{.name = parameter_name,
                                   .type = *type,
                                   .usage = is_usage ? ParameterUsage::kRestrictionUsage : ParameterUsage::kGeneral};
      if (const Json* given = Member(*value, L"value")) {
        if (std::optional<Variant> read = ParameterValue(*given, *type, is_usage)) parameter.default_value = *read;
      }
      attribute.parameters.push_back(std::move(parameter));
    }
    network.attributes.push_back(std::move(attribute));
  }
}

constexpr std::pair<std::wstring_view, NetworkSourceType> kSourceTypes[] = {
    {L"kovuNSTEdgeFeature", NetworkSourceType::kEdgeFeature},
    {L"kovuNSTJunctionFeature", NetworkSourceType::kJunctionFeature},
    {L"kovuNSTSystemJunction", NetworkSourceType::kSystemJunction},
    {L"kovuNSTTurnFeature", NetworkSourceType::kTurnFeature},
};
constexpr std::wstring_view kElementTypes[] = {L"kovuNETJunction", L"kovuNETEdge", L"kovuNETTurn"};

/// A network's system junctions are named after it ("Routing_ND_Junctions"), and a service names its network nowhere
/// else, so the description takes its name from them, and they take the place of the unnamed ones that it began with:
/// a layer keeps the description in its document, which holds a system junction source only under that name. Another
/// source of the kind could not be read back and is left out.
void TakeSystemJunctions(NetworkSource junctions, ServiceNetworkDescription& network) {
  constexpr std::wstring_view kSuffix = L"_Junctions";
  if (network.name.empty() && junctions.name.size() > kSuffix.size() && EndsWithNoCase(junctions.name, kSuffix)) {
    network.Rename(junctions.name.substr(0, junctions.name.size() - kSuffix.size()));
  }
  if (!EqualsNoCase(junctions.name, network.SystemJunctionName())) return;
  const auto kept = std::ranges::find(network.sources, NetworkSourceType::kSystemJunction, &NetworkSource::type);
  if (kept == network.sources.end()) {
    network.sources.push_back(std::move(junctions));
  } else {
    *kept = std::move(junctions);
  }
}

void ReadServiceNetworkSources(const Json& sources, ServiceNetworkDescription& network) {
  if (!sources.IsArray()) return;
  for (const Json& entry : sources.items()) {
    const Json* type = Member(entry, L"sourceType");
    const Json* element = Member(entry, L"elementType");
    const Json* id = Member(entry, L"id");
    const Json* name = Member(entry, L"name");
    // An ID too large for a source would wrap into another source's: it counts as none.
    if (!type || !type->IsString() || !element || !element->IsString() || !id || !id->IsInteger() ||
        !std::in_range<int32_t>(id->AsInt64()) || !name || !name->IsString()) {
      continue;
    }
    const auto kind =
        std::ranges::find(kSourceTypes, type->AsString(), &std::pair<std::wstring_view, NetworkSourceType>::first);
    if (kind == std::end(kSourceTypes) ||
        std::ranges::find(kElementTypes, element->AsString()) == std::end(kElementTypes)) {
      continue;
    }
    NetworkSource source{.id = static_cast<int32_t>(id->AsInt64()), .name = name->AsString(), .type = kind->second};
    if (const Json* schema = Member(entry, L"schema"); schema && schema->IsObject()) {
      if (std::wstring text = schema->ToString(); !text.empty()) source.properties.emplace_back(L"schema", text);
    }
    if (source.type == NetworkSourceType::kSystemJunction) {
      TakeSystemJunctions(std::move(source), network);
    } else {
      network.sources.push_back(std::move(source));
    }
  }
}

}  // namespace

Json MakeServiceInfo(std::wstring_view portal_url, const RoutingUtilitiesAnswers& answers) {
  Json info = Json::Object();
  const Json* value = ResultValue(answers.tool_info, 0);
  if (value) info.Set(L"getToolInfoValue", *value);
  const Json* dataset = value ? Member(*value, L"networkDataset") : nullptr;
  const bool from_tool_info = dataset != nullptr;
  if (!dataset) dataset = Member(answers.closest_facility, L"networkDataset");
  if (!dataset) throw HrException(E_FAIL, L"The routing service does not describe its network.");
  if (!portal_url.empty()) info.Set(L"portalUrl", portal_url);
  if (!answers.travel_modes.IsNull()) info.Set(L"travelModes", answers.travel_modes);
  const Json* parameter_values = Member(*dataset, L"attributeParameterValues");
  const Json* attributes = Member(*dataset, L"networkAttributes");
  if ((from_tool_info && !parameter_values) || !attributes) {
    throw HrException(E_FAIL, L"The routing service does not describe its attributes.");
  }
  info.Set(L"networkAttributesAndParameterValues",
           Json::Object()
               .Set(L"generatedFromToolInfo", from_tool_info)
               .Set(L"attributeParameterValues", from_tool_info ? *parameter_values : Json::Array())
               .Set(L"networkAttributes", *attributes));
  if (const Json* limits = value ? Member(*value, L"serviceLimits") : nullptr) info.Set(L"serviceLimits", *limits);
  if (const Json* reference = Member(*dataset, L"spatialReference")) info.Set(L"spatialReference", *reference);
  if (const Json* sources = Member(*dataset, L"networkSources")) info.Set(L"networkSources", *sources);
  return info;
}

Ref<ServiceNetworkDescription> CreateServiceNetworkDescription(const Json& service_info) {
  const auto network = Make<ServiceNetworkDescription>();
  if (const Json* portal = Member(service_info, L"portalUrl"); portal && portal->IsString()) {
    network->portal_url = portal->AsString();
  }
  if (const Json* modes = Member(service_info, L"travelModes")) ReadServiceTravelModes(*modes, *network);
  if (const Json* section = Member(service_info, L"networkAttributesAndParameterValues")) {
    ReadServiceNetworkAttributes(*section, *network);
  }
  network->KeepDescribedTravelModeSettings();
  if (const Json* reference = Member(service_info, L"spatialReference")) {
    try {
      network->spatial_reference = SpatialReferenceFromJson(*reference);
    } catch (const HrException&) {
      // A reference that cannot be read leaves the service's own, which its answers are in.
    }
  }
  if (const Json* sources = Member(service_info, L"networkSources")) ReadServiceNetworkSources(*sources, *network);
  if (const Json* limits = Member(service_info, L"serviceLimits"); limits && limits->IsObject()) {
    network->service_limits = *limits;
  }
  return network;
}

void ApplyToolParameters(const Json& service_info, ServiceNetworkDescription& network) {
  const Json* parameters = Member(service_info, L"parameters");
  if (!parameters || !parameters->IsArray()) return;
  for (const Json& parameter : parameters->items()) {
    const Json* name = Member(parameter, L"name");
    if (!name || !name->IsString()) throw HrException(E_FAIL, L"A parameter of the routing service has no name.");
    network.tool_parameters.Set(name->AsString(), parameter);
  }
}

}  // namespace kovu

namespace kovu {
namespace {

constexpr std::wstring_view kRoutingUtilities = L"routingUtilities";
constexpr std::wstring_view kClosestFacility = L"closestFacility";
/// The one helper service whose network is only that of its own tool.
constexpr std::wstring_view kFleetRouting = L"asyncFleetRouting";

std::wstring HelperServiceUrl(std::wstring_view portal, std::wstring_view helper) {
  std::optional<std::wstring> url;
  try {
    url = GetRoutingServiceGPServerUrl(portal, helper);
  } catch (const HrException&) {
  }
  if (!url || url->empty()) {
    throw HrException(E_ACCESSDENIED,
                      Format(L"The portal {} gives no address of its {}.", ShownAddress(portal), helper));
  }
  return *url;
}

/// Sends the form with the sign-in to the portal.
ServiceRequestSender SenderFor(std::wstring_view portal) {
  return [sign_in = SignInFor(portal)](const std::wstring& url, const auto& form) {
    return gp::CallService(sign_in, "POST", url, http::FormBody(form));
  };
}

std::vector<std::pair<std::string, std::string>> ToolInfoForm(std::wstring_view service_name,
                                                              std::wstring_view tool_name) {
  std::vector<std::pair<std::string, std::string>> form{{"f", "json"}};
  if (!service_name.empty()) form.emplace_back("serviceName", ToUtf8(service_name));
  if (!tool_name.empty()) form.emplace_back("toolName", ToUtf8(tool_name));
  form.emplace_back("includeNetworkSourceInfo", "true");
  return form;
}

Json AskTravelModes(std::wstring_view owner, const std::wstring& url, const ServiceRequestSender& send) {
  try {
    return send(url, {{"f", "json"}});
  } catch (const HrException& failure) {
    throw HrException(E_ACCESSDENIED,
                      Format(L"The travel modes of {} cannot be had: {}", owner, failure.GetErrorDescription()));
  }
}

/// Runs a step whose failure names an address: it goes to `failing_url`, when there is one, as the error leaves.
template <class Step>
auto Naming(std::wstring* failing_url, std::wstring_view url, Step&& step) {
  try {
    return step();
  } catch (const HrException&) {
    if (failing_url) *failing_url = url;
    throw;
  }
}

}  // namespace

Json GetServiceInfo(std::wstring_view portal, std::wstring_view service_name, std::wstring_view tool_name,
                    const ServiceRequestSender& send, std::wstring* failing_url) {
  const std::wstring utilities =
      Naming(failing_url, portal, [&] { return HelperServiceUrl(portal, kRoutingUtilities); });
  RoutingUtilitiesAnswers answers;
  const std::wstring travel_modes_url = utilities + L"/GetTravelModes/execute";
  answers.travel_modes =
      Naming(failing_url, travel_modes_url, [&] { return AskTravelModes(portal, travel_modes_url, send); });
  const auto tool_form = ToolInfoForm(service_name, tool_name);
  try {
    answers.tool_info = send(utilities + L"/GetToolInfo/execute", tool_form);
  } catch (const HrException&) {
    if (service_name == kFleetRouting) {
      if (failing_url) *failing_url = portal;
      throw HrException(E_ACCESSDENIED, Format(L"The portal {} does not describe its tools.", ShownAddress(portal)));
    }
    // The closest-facility service answers in its place; its failure is not to be taken for this one's.
    SetErrorInfo(std::nullopt);
  }
  const Json* value = ResultValue(answers.tool_info, 0);
  if (!value || !Member(*value, L"networkDataset")) {
    std::wstring closest_facility;
    try {
      closest_facility = HelperServiceUrl(portal, kClosestFacility);
    } catch (const HrException& error) {
      if (failing_url) failing_url->clear();
      // The helper service is only asked for in place of the description that was missing, so that is said first.
      throw HrException(error.Code(), Format(L"The routing utilities of {} describe no network. {}",
                                             ShownAddress(portal), error.GetErrorDescription()));
    }
    answers.closest_facility = Naming(failing_url, closest_facility, [&] { return send(closest_facility, tool_form); });
  }
  return MakeServiceInfo(portal, answers);
}

Json GetServiceInfo(std::wstring_view portal, std::wstring_view service_name, std::wstring_view tool_name,
                    std::wstring* failing_url) {
  return GetServiceInfo(portal, service_name, tool_name, Naming(failing_url, portal, [&] { return SenderFor(portal); }),
                        failing_url);
}

Json GetServiceInfoFromServer(std::wstring_view routing_utilities_url, std::wstring_view tool_folder_url,
                              std::wstring_view service_name, std::wstring_view tool_name,
                              const ServiceRequestSender& send) {
  const std::wstring utilities(routing_utilities_url);
  RoutingUtilitiesAnswers answers;
  answers.travel_modes = AskTravelModes(utilities, utilities + L"/GetTravelModes/execute", send);
  const auto tool_form = ToolInfoForm(service_name, tool_name);
  try {
    answers.tool_info = send(utilities + L"/GetToolInfo/execute", tool_form);
  } catch (const HrException&) {
    // The server's own system has no other service that describes the network; the next step says so.
  }
  Json info = MakeServiceInfo({}, answers);
  if (!tool_folder_url.empty()) {
    try {
      Json described = send(std::wstring(tool_folder_url) + L"/" + std::wstring(tool_name), tool_form);
      if (described.IsObject() && !described.members().empty()) info.Set(L"toolMetaData", std::move(described));
    } catch (const HrException&) {
      // The task's description is an extra that the information does without.
    }
  }
  return info;
}

Json GetServiceDescription(std::wstring_view portal, std::wstring_view service_url, std::wstring* failing_url) {
  return Naming(failing_url, portal, [&] {
    const gp::PortalSignIn sign_in = SignInFor(portal);
    try {
      // The user's sign-in goes only to the servers that its portal federates, as it does for every routing service.
      const std::optional<ServiceAddress> address = ServiceAddress::Split(service_url);
      if (address && gp::FederatesServer(gp::DescribePortal(sign_in), address->services_root)) {
        return gp::CallService(sign_in, "POST", std::wstring(service_url), http::FormBody({{"f", "json"}}));
      }
    } catch (const HrException& failure) {
      throw HrException(E_ACCESSDENIED, Format(L"The service {} does not describe itself: {}",
                                               ShownAddress(service_url), failure.GetErrorDescription()));
    }
    throw HrException(E_ACCESSDENIED, Format(L"The service {} is on no server of the portal {}, so it is not asked "
                                             L"with your sign-in.",
                                             ShownAddress(service_url), ShownAddress(portal)));
  });
}

Ref<ServiceNetworkDescription> DescribeServiceNetwork(std::wstring_view portal, std::wstring_view helper_service,
                                                      std::wstring_view task) {
  const auto support = Create<INetworkServicesSupport>(CLSID_NetworkServicesSupport);
  Json info;
  Check(support->GetServiceInfo(portal, helper_service, task, nullptr, &info));
  Ref<NetworkDescription> described;
  Check(support->CreateNetworkDatasetDescription(info, &described));
  const auto network = As<ServiceNetworkDescription>(described.get());
  if (!network) throw HrException(E_UNEXPECTED);
  network->service_url = HelperServiceUrl(portal, helper_service);
  const std::optional<ServiceAddress> address = ServiceAddress::Split(network->service_url);
  if (!address)
    throw HrException(E_INVALIDARG, Format(L"\"{}\" names no GP service.", ShownAddress(network->service_url)));
  const Ref<gp::GPServer> server = gp::GPServer::Open(SignInFor(portal), address->services_root, address->service_name);
  Check(support->ApplyToolParameters(server->TaskInfo(task), network));
  return network;
}

}  // namespace kovu
