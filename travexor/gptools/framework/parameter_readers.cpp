/*
 * Turns parameter values into networks, analysis layers, travel modes and dates, and says why a
 * value will not do. ReadNetworkDatasetParameter does the work for both
 * ReportNetworkDatasetParameter, which puts the problem on the parameter, and
 * RequireNetworkElement, which throws; both swap the plain message 30033 for one that says which
 * part of the path names nothing. ResolveTravelModeParameter finds a mode by layer, name or JSON
 * and then tests it against the network, so the network is best read first. The date functions
 * work on OLE dates, whose whole part is the day and whose fraction is the time.
 */
#include "travexor/gptools/framework/parameter_readers.h"

#include <cmath>
#include <filesystem>

#include "platform/com/calls.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/framework/property_set.h"
#include "platform/geoprocessing/decode.h"
#include "platform/store/catalog.h"
#include "travexor/base/travel_mode_names.h"
#include "travexor/gptools/helpers/network_checks.h"
#include "travexor/gptools/helpers/result_messages.h"
#include "travexor/gptools/helpers/service_network_reader.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

// OLE dates count days from 12/30/1899. Day 0 therefore stands for a time alone, and days 1 to 7
// are 12/31/1899 to 1/6/1900, one for each weekday.
constexpr double kLastWeekday = 7;
constexpr double kFirstDayOf1970 = 25569;
constexpr double kLastDayOf9999 = 2958465;

// Takes a whole day. The callers drop the time first, since noon on the last day, 2958465.5, would
// otherwise be above the limit.
bool IsCalendarDay(double day) { return day >= kFirstDayOf1970 && day <= kLastDayOf9999; }

bool HoldsScalar(const gp::Value& value, VarType type) {
  const Ref<gp::ScalarValue> scalar = As<gp::ScalarValue>(&value);
  return scalar && scalar->Type() == type;
}

/// Why a text names no network.
int32_t NoNetworkMessage(std::wstring_view text) {
  constexpr std::wstring_view kShapefileNetwork = L".ND";
  if (text.find(L".mdb") != text.npos) return msg::kPersonalDatabase;
  const size_t extension = ToUpper(text).find(kShapefileNetwork);
  // The extension counts only at the end of the text: in "streets.nd" it is found at 7, and 7 + 3
  // is the length, 10.
  const bool ends_there = extension != text.npos && extension + kShapefileNetwork.size() == text.size();
  return ends_there ? msg::kNetworkNotInDatabase : msg::kNotANetwork;
}

/// Whether the path's name is that of a dataset where the path puts it.
bool NamesDataset(Workspace& workspace, const CatalogPathParts& parts) {
  const std::optional<CatalogEntry> named = workspace.Find(parts.name);
  return named && (parts.feature_dataset.empty() || EqualsNoCase(named->feature_dataset, parts.feature_dataset));
}

/// What a database has, as the message of a path that names nothing in it lists it: the first few of many.
std::wstring HeldNames(std::vector<std::wstring> names, std::wstring_view kind) {
  if (names.empty()) return Format(L" It holds no {}.", kind);
  constexpr size_t kNamed = 8;
  // Of 11 names the first 8 are kept, and the text ends with "and 3 more".
  const size_t more = names.size() > kNamed ? names.size() - kNamed : 0;
  names.resize(names.size() - more);
  return Format(L" It has \"{}\"{}.", Join(names, L"\", \""), more ? Format(L" and {} more", more) : L"");
}

/// Message 30033 for a path in a database that names no network, saying which of its parts names nothing. Any other
/// path, and one that names something that is not a network, gets the message as the catalogue has it.
GPMessage ExplainNoNetwork(std::wstring_view text, gp::Environment& environment, const GPMessage& plain) {
  const std::wstring path = environment.ResolvePath(text);
  const CatalogPathParts parts = SplitCatalogPath(path);
  const bool in_database = parts.kind == WorkspaceKind::kFileDatabase || parts.kind == WorkspaceKind::kMobileDatabase;
  // Only a path into a database, with a name in it, can be explained part by part.
  if (!in_database || parts.name.empty()) return plain;

  // The path as it was given, without its name and its feature dataset, to be shown. The database is looked up where
  // the path leads, as the network was, so that "..", doubled or ending separators do not move it.
  std::filesystem::path given = ToPath(path).lexically_normal();
  // A path that ends in a separator has an empty file name, which has to go before parent_path can
  // take off the network's name. From "data.db/transport/roads" the location is then
  // "data.db/transport" and the database "data.db".
  if (!given.has_filename()) given = given.parent_path();
  const std::filesystem::path location = given.parent_path();
  const std::filesystem::path database = parts.feature_dataset.empty() ? location : location.parent_path();
  const std::optional<CatalogItem> item = environment.FindData(parts.workspace);
  std::wstring reason;
  // The parts are tested from the outside in, so the reason names the outermost one that is
  // missing. The branches below also rely on this one having ruled out an item without a usable
  // workspace.
  if (!item || item->dataset || !item->workspace->IsDatabase()) {
    reason = Format(L"there is no database \"{}\".", PathText(database));
  } else if (!parts.feature_dataset.empty() &&
             !item->workspace->Find(parts.feature_dataset, DatasetType::kFeatureDataset)) {
    std::vector<std::wstring> names;
    for (const CatalogEntry& entry : item->workspace->Datasets(DatasetType::kFeatureDataset)) {
      names.push_back(entry.name);
    }
    reason = Format(L"\"{}\" has no feature dataset \"{}\".", PathText(database), parts.feature_dataset);
    reason += HeldNames(std::move(names), L"feature dataset");
  } else if (!NamesDataset(*item->workspace, parts)) {
    std::vector<std::wstring> names;
    // A path without a feature dataset reaches the networks in all of them.
    for (const CatalogEntry& entry : item->workspace->Datasets(DatasetType::kNetworkDataset)) {
      if (!parts.feature_dataset.empty() && !EqualsNoCase(entry.feature_dataset, parts.feature_dataset)) continue;
      // A network inside a feature dataset is listed as "transport/roads" when the path gave no
      // feature dataset, so that the reader sees where it lies.
      const bool inner = parts.feature_dataset.empty() && !entry.feature_dataset.empty();
      names.push_back(inner ? entry.feature_dataset + L"/" + entry.name : entry.name);
    }
    reason = Format(L"\"{}\" has no network dataset \"{}\".", PathText(location), parts.name);
    reason += HeldNames(std::move(names), L"network dataset");
  } else {
    // Something of that name is there but is no network, which the plain message already says.
    return plain;
  }
  return {Severity::kError, msg::kNotANetwork, L"The input is not a network dataset: " + reason};
}

/// The same, with the catalogue's message for a path that cannot be taken apart, as a ".kxc" connection, or a
/// database that cannot be read while it is looked into.
GPMessage NoNetworkError(std::wstring_view text, gp::Environment& environment) {
  // Made before the database is looked into, so that there is an answer when that throws. The
  // search only improves the wording, and its own failure must not hide the error being reported.
  GPMessage plain = gp::Error(msg::kNotANetwork);
  try {
    return ExplainNoNetwork(text, environment, plain);
  } catch (const HrException&) {
    return plain;
  }
}

/// Whether a result is message 30033, which a path that names nothing also gets.
bool IsNotANetwork(const RZResultT& result) {
  return result.GetKind() == RZResultT::Kind::kToolMessage && result.Code() == msg::kNotANetwork;
}

// Null both for a text that is not JSON and for JSON that does not describe a travel mode, so
// callers can try any text. ExplainTravelModeRefusal recovers the reason that is dropped here.
Ref<TravelMode> TravelModeFromJson(std::wstring_view text) {
  const std::optional<Json> json = Json::TryParse(text);
  if (!json) return nullptr;
  try {
    return Make<TravelMode>(TravelModeSettings::FromJson(*json));
  } catch (const HrException&) {
    return nullptr;
  }
}

// Tests the mode as a whole first, and then refuses one that uses an attribute with a script
// evaluator. Such attributes do no harm while the mode leaves them alone, so just the names it
// uses are looked at.
RZResultT CheckModeOnNetwork(const TravelMode& mode, const NetworkSchema& network) {
  if (std::wstring reason; Failed(CheckTravelModeForDataElement(&mode, &network, &reason))) {
    return ToolFailure(msg::kTravelModeInvalid, {reason});
  }
  const auto names = CollectTravelModeAttributeNames(&mode);
  const NoCaseSet used(names.begin(), names.end());
  for (const NetworkAttribute& attribute : network.attributes) {
    // Public transit has messages of its own.
    const bool cannot_run = attribute.HasUnsupportedEvaluator(UnsupportedEvaluator::Kind::kScript);
    if (cannot_run && used.contains(attribute.name)) {
      return ToolFailure(msg::kTravelModeAttributeUnsupported, {attribute.name});
    }
  }
  return {};
}

}  // namespace

bool IsUrlValue(const gp::Parameter& parameter) {
  const std::wstring text(parameter.Scalar().Text());
  const size_t scheme = text.find(L"://");
  return scheme != text.npos && scheme > 1 && std::all_of(text.data(), text.data() + scheme, iswalnum);
}

Ref<NetworkDescription> GetNetworkDatasetElement(const gp::Value& value, gp::Environment& environment) {
  if (const Ref<IGPRZLayer> layer = GetAnalysisLayerValue(value)) return Get(layer, &IGPRZLayer::get_NetworkDataset);
  // A plain string is not decoded as a network, and gives null like other unsuitable values.
  if (HoldsScalar(value, VT_BSTR)) return nullptr;
  const Ref<NetworkDataset> network = gp::DecodeNetworkDataset(value, environment);
  return network ? network->Describe() : nullptr;
}

RZResultT ReadNetworkDatasetParameter(const gp::Parameter& parameter, gp::Environment& environment,
                                      Ref<NetworkDescription>& network) {
  if (parameter.IsEmpty()) return E_UNEXPECTED;
  const Ref<NetworkDescription> found = GetNetworkDatasetElement(*parameter.value, environment);
  if (!found) return ToolFailure(NoNetworkMessage(parameter.Text()));
  RZResultT result = CheckNetworkDataElement(found);
  // The caller's reference is set only when the check passes, so after a failure it still holds
  // what it held before.
  if (!Failed(result)) network = found;
  return result;
}

HRESULT ReportNetworkDatasetParameter(gp::Parameter& parameter, gp::Environment& environment,
                                      Ref<NetworkDescription>& network) {
  const RZResultT result = ReadNetworkDatasetParameter(parameter, environment, network);
  const HRESULT code = ReportRZResult(parameter, result);
  // Put on after the report, so that the fuller text is the one that stays. The code returned is
  // still that of the result.
  if (IsNotANetwork(result)) parameter.message = NoNetworkError(parameter.Text(), environment);
  return code;
}

Ref<NetworkDescription> RequireNetworkElement(const gp::Parameter& parameter, gp::Environment& environment) {
  Ref<NetworkDescription> network;
  const RZResultT result = ReadNetworkDatasetParameter(parameter, environment, network);
  // Message 30033 is thrown here with its explanation; other failures are left to ThrowIfFailed,
  // so a normal return has a network.
  if (IsNotANetwork(result)) throw gp::ToolError(NoNetworkError(parameter.Text(), environment));
  ThrowIfFailed(result);
  return network;
}

Ref<NetworkDescription> GetServiceNetworkDataElement(std::wstring_view portal, std::wstring_view helper_service,
                                                     std::wstring_view task) {
  return DescribeServiceNetwork(portal, helper_service, task);
}

RZResultT ReadAnalysisLayerParameter(const gp::Parameter& parameter, Ref<IGPRZLayer>& layer) {
  if (parameter.IsEmpty()) return E_UNEXPECTED;
  // Unlike the network reader, this sets the caller's reference to null when the value is of
  // another kind. An empty value leaves it as it was.
  layer = GetAnalysisLayerValue(*parameter.value);
  return layer ? RZResultT() : ToolFailure(msg::kNotAnAnalysisLayer);
}

Ref<TravelMode> FindTravelModeByName(const NetworkSchema& network, std::wstring_view name) {
  if (name.empty()) throw HrException(E_INVALIDARG);
  const TravelModeSettings* mode = network.FindTravelMode(name);
  if (!mode) throw HrException(E_FAIL, Format(L"The network has no travel mode \"{}\".", name));
  return Make<TravelMode>(*mode);
}

Ref<TravelMode> FindTravelModeByName(const gp::Value& value, const NetworkSchema* network, ModeKinds kinds) {
  // A layer carries its mode as JSON in the property "TravelMode". The kinds are not tested for
  // it, nor for a mode written as JSON; ResolveTravelModeParameter tests them afterwards.
  if (const Ref<IGPRZLayerImpl> layer = As<IGPRZLayerImpl>(&value)) {
    const Ref<PropertySet> properties = Get(layer, &IGPRZLayerImpl::get_GenericProperties);
    return properties ? TravelModeFromJson(properties->GetProperty(L"TravelMode").Text()) : nullptr;
  }
  if (!HoldsScalar(value, VT_BSTR)) return nullptr;
  const std::wstring text = value.GetAsText();
  const TravelModeSettings* named = network ? network->FindTravelMode(text) : nullptr;
  // The text is read as JSON only when it names no mode of the network, or when there is no
  // network to ask.
  if (!named) return TravelModeFromJson(text);
  return kinds == ModeKinds::kTimeBasedOnly && !IsTimeBased(*named) ? nullptr : Make<TravelMode>(*named);
}

RZResultT ResolveTravelModeParameter(const gp::Parameter& parameter, const NetworkSchema* network,
                                     Ref<TravelMode>& mode, ModeKinds kinds) {
  if (parameter.IsEmpty()) return parameter.IsRequired() ? E_UNEXPECTED : S_OK;
  const Ref<TravelMode> found = FindTravelModeByName(*parameter.value, network, kinds);
  // A text that gave no mode is judged by the parameter's keywords. If it is among them, or there
  // are none, the result is a success with the mode left null, so callers must test the mode as
  // well as the result.
  if (!found) return HoldsScalar(*parameter.value, VT_BSTR) ? CheckCodedValueMembership(parameter) : RZResultT();

  if (network) {
    if (RZResultT result = CheckModeOnNetwork(*found, *network); Failed(result)) return result;
  }
  if (kinds == ModeKinds::kTimeBasedOnly && !IsTimeBased(*found)) return ToolFailure(msg::kTravelModeNotTimeBased);
  // Set last, so that a mode refused above never reaches the caller.
  mode = found;
  return {};
}

void ExplainTravelModeRefusal(gp::Parameter& parameter) {
  if (!parameter.HasError() || !HoldsScalar(*parameter.value, VT_BSTR)) return;
  const std::wstring text = parameter.Text();
  // An opening brace marks a text meant as JSON. A mistyped name would only gain a parser's
  // complaint that helps nobody.
  if (!Trim(text).starts_with(L'{')) return;
  try {
    // Read again just for the exception; the settings are dropped, and a text that reads well adds
    // nothing to the error.
    TravelModeSettings::FromJson(Json::Parse(text));
  } catch (const HrException& unread) {
    if (!unread.GetErrorDescription().empty()) parameter.message.text += L" " + unread.GetErrorDescription();
  }
}

RZResultT CheckCodedValueMembership(const gp::Parameter& parameter) {
  const gp::Domain& domain = parameter.domain;
  // An empty value passes, as does any value while the parameter has no keywords to compare it
  // with.
  if (parameter.IsEmpty() || domain.keywords.empty() || domain.Find(parameter.Text())) return {};
  return ToolFailure(msg::kNotInDomain, {Join(domain.keywords, L" | ")});
}

RZResultT CheckDateParameter(gp::Parameter& parameter, bool whole_days) {
  if (!HoldsScalar(*parameter.value, VT_DATE)) return E_UNEXPECTED;
  const std::optional<OleDate> date = parameter.Date();
  if (!date) return {};
  const double day = std::trunc(date->days);
  if (!IsCalendarDay(day)) return ToolFailure(msg::kDateOutOfRange, {kDatesInRange});
  // The value is changed only after its day is known to be in range: 45000.75 becomes 45000.
  if (whole_days) parameter.Set(OleDate{day});
  return {};
}

RZResultT KeepTimeOfDay(gp::Parameter& parameter, bool keep_only_time) {
  if (!HoldsScalar(*parameter.value, VT_DATE)) return E_UNEXPECTED;
  const std::optional<OleDate> date = parameter.Date();
  // The fraction of an OLE date counts forward from midnight even when the day is negative, hence
  // the absolute value: 45000.75 gives 0.75, which is 18:00, and -1.25 gives 0.25, which is 6:00.
  if (date && keep_only_time) parameter.Set(OleDate{std::abs(std::fmod(date->days, 1))});
  return {};
}

bool IsTimeOfDayOutOfRange(const gp::Parameter& parameter) {
  const std::optional<OleDate> date = parameter.Date();
  if (!date) return false;
  const double day = std::floor(date->days);
  // Day 0 and days 1 to 7 pass, so 0.75 and 7.5 are in range. Day 8 up to the last day of 1969 is
  // neither a weekday nor a calendar day, and is refused.
  return day < 0 || (day > kLastWeekday && !IsCalendarDay(day));
}

}  // namespace kovu
