#pragma once

#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/parameter.h"
#include "platform/network/network_description.h"
#include "travexor/base/result.h"
#include "travexor/interfaces/gp_layer.h"

// Turn the value of a parameter into what a tool needs. See result_messages.h for reporting what they return.
namespace kovu {

/// Whether it is a text such as "https://portal.example".
bool IsUrlValue(const gp::Parameter& parameter);

/// Of a network's path, a network dataset layer or an analysis layer; null for any other value.
Ref<NetworkDescription> GetNetworkDatasetElement(const gp::Value& value, gp::Environment& environment);

/// The same, checked. E_UNEXPECTED for an empty value.
RZResultT ReadNetworkDatasetParameter(const gp::Parameter& parameter, gp::Environment& environment,
                                      Ref<NetworkDescription>& network);

/// The same, with what is wrong reported on the parameter. A path that names no network gets message 30033 saying which
/// part of it names nothing: the database, the feature dataset or the network, with the networks that are there.
HRESULT ReportNetworkDatasetParameter(gp::Parameter& parameter, gp::Environment& environment,
                                      Ref<NetworkDescription>& network);

/// The same for Execute, which it ends when there is no such network.
Ref<NetworkDescription> RequireNetworkElement(const gp::Parameter& parameter, gp::Environment& environment);

/// The network of a portal's routing service that `helper_service` names.
Ref<NetworkDescription> GetServiceNetworkDataElement(std::wstring_view portal, std::wstring_view helper_service,
                                                     std::wstring_view task);

/// Null for any other value.
inline Ref<IGPRZLayer> GetAnalysisLayerValue(const gp::Value& value) { return As<IGPRZLayer>(&value); }
/// E_UNEXPECTED for an empty value, and message 30001 for one of another kind.
RZResultT ReadAnalysisLayerParameter(const gp::Parameter& parameter, Ref<IGPRZLayer>& layer);

/// A mode of the network by its name. Throws E_INVALIDARG for an empty name and E_FAIL when there is no such mode.
Ref<TravelMode> FindTravelModeByName(const NetworkSchema& network, std::wstring_view name);

/// Which travel modes a parameter takes.
enum class ModeKinds { kAny, kTimeBasedOnly };

/// The mode of an analysis layer, or of a text that is the name of a mode or its JSON; null when there is none.
/// `network` may be null. A mode that is found by its name must be of the kinds asked for.
Ref<TravelMode> FindTravelModeByName(const gp::Value& value, const NetworkSchema* network, ModeKinds kinds);

/// The same, with the reasons, and the mode tested against the network. The mode stays null for an optional parameter
/// that is empty and for a layer without one.
RZResultT ResolveTravelModeParameter(const gp::Parameter& parameter, const NetworkSchema* network,
                                     Ref<TravelMode>& mode, ModeKinds kinds);

/// Adds to the error of a travel mode parameter what is wrong with its text, where that is written as a travel mode
/// in JSON, an object, that cannot be read; a name that the network lacks is told by the error alone.
void ExplainTravelModeRefusal(gp::Parameter& parameter);

/// Message 800 for a value that is not among the parameter's keywords.
RZResultT CheckCodedValueMembership(const gp::Parameter& parameter);

/// What message 30093 says a parameter takes: a time of day or weekday as well as a date, or a date alone.
inline constexpr wchar_t kTimesOfDayInRange[] =
    L"a time of day alone, a weekday (12/31/1899 to 1/6/1900), or a date from 1970 to 9999";
inline constexpr wchar_t kDatesInRange[] = L"a date from 1970 to 9999";

/// Message 30093 for a date before 1970. With `whole_days` the time of day is cut off.
RZResultT CheckDateParameter(gp::Parameter& parameter, bool whole_days);
/// With `keep_only_time` the day is cut off.
RZResultT KeepTimeOfDay(gp::Parameter& parameter, bool keep_only_time);

/// Whether it is a date that is neither a time of day, with or without a weekday, nor from 1970 to 9999.
bool IsTimeOfDayOutOfRange(const gp::Parameter& parameter);

}  // namespace kovu
