#pragma once

#include <functional>

#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/parameter.h"
#include "platform/network/network_schema.h"

// What the tools share while they validate.

namespace kovu {

/// Adds the message to `messages` or, where that is null, puts it on the parameter; a warning leaves an error there.
void ReportOnParameter(const GPMessage& message, gp::Parameter& parameter, Messages* messages);

/// Runs `step`, and names `parameter` in what it refuses, as the messages that validation puts on a parameter are
/// named: "name: text". A cancel passes as it is.
void NamingParameter(const gp::Parameter& parameter, const std::function<void()>& step);

/// An entry of a list with blanks for its apostrophes, and trimmed.
std::wstring CleanListEntry(std::wstring_view entry);
/// The cleaned entries of a text that is parted by ";".
std::vector<std::wstring> TextToStringArray(std::wstring_view text);
std::vector<std::wstring> ParameterTextToStringArray(const gp::Parameter& parameter);

/// Makes the names the parameter's choices, and answers whether all its entries are among them. With `report` the
/// first that is not becomes its error.
bool RefreshListDomainAndValidate(gp::Parameter& parameter, std::vector<std::wstring> names, bool report);

/// "Short" for a name that is not known.
FieldType FieldTypeFromName(std::wstring_view name);

/// Blank when the map has no layer or table of the name. Otherwise an error, or a warning if it may be overwritten.
GPMessage CheckOutputLayerName(std::wstring_view name, gp::Environment& environment);

/// Each sets an error on the parameter when the answer is no. The network may be null.
bool CheckNetworkHasCostAttribute(const NetworkSchema* network, gp::Parameter& parameter);
bool CheckNetworkHasSources(const NetworkSchema* network, gp::Parameter& parameter);

/// Removes the names that are not exactly those of restrictions. The answer is blank, or a warning that lists them.
GPMessage RemoveUndefinedRestrictionNames(std::vector<std::wstring>& names, const NetworkSchema& network);

}  // namespace kovu
