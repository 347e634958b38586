#pragma once

#include "travexor/gptools/framework/agent_tables.h"
#include "travexor/gptools/framework/layer_value.h"

// The parameters "search_criteria" and "search_query", which say which features of which sources inputs are located
// on. Their values live in the locator agents of an analysis class.

namespace kovu {

class NetworkDataset;

gp::Parameter MakeSearchCriteriaParameter();
gp::Parameter MakeSearchQueryParameter();

/// What a check does with a row that cannot be used.
enum class BadRows { kReport, kRemove };

// The checks take the agents of a class (GPRZLayer::GetLocatorAgentsForClass) or of a network (GetLocatableSources).
// They report into `messages` or, where that is null, on the parameter, and answer whether they found no error.

/// Also adds a row for each source that has none, by name. True at once when there are no agents.
bool ValidateSearchCriteria(gp::Parameter& criteria, const LocatorAgents& agents, BadRows bad_rows,
                            Messages* messages = nullptr);
/// Warns of the first snap type that is neither "SHAPE" nor "NONE".
void CheckSearchCriteriaSnapTypes(gp::Parameter& criteria, Messages* messages = nullptr);
/// Each query must parse and, where there is a network, use only fields of its source. A source that is given by its
/// path is rewritten as its name.
bool ValidateSearchQuery(gp::Parameter& queries, const LocatorAgents& agents, const NetworkDataset* network,
                         BadRows bad_rows, Messages* messages = nullptr);

/// These replace the rows with the settings of the class. A source without a query has no row among the queries.
void FillSearchCriteria(const GPRZLayer& layer, std::wstring_view class_name, gp::Parameter& criteria);
void FillSearchQuery(const GPRZLayer& layer, std::wstring_view class_name, gp::Parameter& queries);

/// These write the rows into the settings of the class, and pass over those that cannot be used.
void ApplySearchCriteria(GPRZLayer& layer, std::wstring_view class_name, const gp::Parameter& criteria);
void ApplySearchQuery(GPRZLayer& layer, std::wstring_view class_name, const gp::Parameter& queries);

}  // namespace kovu
