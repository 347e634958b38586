#pragma once

#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/parameter.h"
#include "platform/network/network_schema.h"
#include "platform/store/table.h"
#include "travexor/interfaces/solver.h"

// The parameter "attribute_parameter_values": a table with a row for each parameter of a network attribute, whose
// value it holds as a text.

namespace kovu {

gp::Parameter MakeAttributeParameterValuesParameter();

/// An empty table in memory with the fields "AttributeName", "ParameterName" and "ParameterValue".
Ref<Table> CreateAttributeParameterValuesRecordSet();

/// Gives a value that holds its own table a new one, with the network's defaults by name. The network may be null.
void FillAttributeParameterValues(gp::Value& value, const NetworkSchema* network);

/// Sets the values for the attributes that the solver uses, and warns of rows that name nothing in the context's
/// network. Throws for a table without the three fields, and for a value that does not convert, which it names
/// in `messages` first.
void ApplyAttributeParameterValues(IRZContext& context, const gp::Value& value, IRZSolverDefinition& solver,
                                   gp::Environment& environment, Messages& messages);

}  // namespace kovu
