/*
 * Declares the shared texts, each with a number, a constant name and the wording, through the
 * TRAVEXOR_MESSAGE macro. The numbers have gaps and are not in order throughout, so search the
 * whole list before giving a new text a number.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The texts that tools of several toolsets use.
namespace kovu::Message {

TRAVEXOR_MESSAGE(4096, InputNetworkDataset, L"Input Network Dataset");
// Takes one argument, which is put in the place of %1, so the marker has to stay in the text when
// it is reworded.
TRAVEXOR_MESSAGE(4107, ErrorOpening, L"Error opening: \"%1\"");
TRAVEXOR_MESSAGE(4111, SearchCriteriaParameter, L"Search Criteria");
TRAVEXOR_MESSAGE(4112, HierarchySettingsParameter, L"Hierarchy Rank Settings");
TRAVEXOR_MESSAGE(4124, CancelledFunction, L"Cancelled function");
TRAVEXOR_MESSAGE(4132, InputAnalysisLayerParameter, L"Input Network Analysis Layer");
TRAVEXOR_MESSAGE(4135, OutputLayerNameParameter, L"Output Layer Name");
TRAVEXOR_MESSAGE(4136, ImpedanceAttributeParameter, L"Impedance Attribute");
TRAVEXOR_MESSAGE(4139, AccumulatorsParameter, L"Accumulators");
TRAVEXOR_MESSAGE(4140, UTurnPolicyParameter, L"U-Turn Policy");
TRAVEXOR_MESSAGE(4141, RestrictionsParameter, L"Restrictions");
TRAVEXOR_MESSAGE(4142, UseHierarchyParameter, L"Use Hierarchy in Analysis");
TRAVEXOR_MESSAGE(4156, SourceColumn, L"Source");
TRAVEXOR_MESSAGE(4157, SnapTypeColumn, L"Snap Type");
TRAVEXOR_MESSAGE(4294, TimeUnitsParameter, L"Time Field Units");
TRAVEXOR_MESSAGE(4295, DistanceUnitsParameter, L"Distance Field Units");
TRAVEXOR_MESSAGE(4296, TimeWindowFactorParameter, L"Time Window Violation Importance");
TRAVEXOR_MESSAGE(4297, ExcessTransitFactorParameter, L"Excess Transit Time Importance");
TRAVEXOR_MESSAGE(4450, NameColumn, L"Name");
TRAVEXOR_MESSAGE(4451, QueryColumn, L"Query");
TRAVEXOR_MESSAGE(4452, SearchQueryParameter, L"Search Query");
// Has the same wording as 4555. This one is for a category and that one for a parameter, so a
// change to one leaves the other as it is.
TRAVEXOR_MESSAGE(4471, ServiceCapabilitiesCategory, L"Service Capabilities");
TRAVEXOR_MESSAGE(4477, AttributeParameterValuesParameter, L"Attribute Parameter Values");
TRAVEXOR_MESSAGE(4501, NetworkDatasetParameter, L"Network Dataset");
// The wording is shared with the category 4572, under a number of its own.
TRAVEXOR_MESSAGE(4518, TimeOfDayParameter, L"Time of Day");
TRAVEXOR_MESSAGE(4520, TimeOfDayUsageParameter, L"Time of Day Usage");
TRAVEXOR_MESSAGE(4553, ConstraintColumn, L"Constraint");
TRAVEXOR_MESSAGE(4554, ValueColumn, L"Value");
TRAVEXOR_MESSAGE(4555, ServiceCapabilitiesParameter, L"Service Capabilities");
TRAVEXOR_MESSAGE(4557, TravelModeParameter, L"Travel Mode");
TRAVEXOR_MESSAGE(4567, LayerNameParameter, L"Layer Name");
TRAVEXOR_MESSAGE(4569, TimeZoneParameter, L"Time Zone");
// The wording is shared with the category 4574. The text for Accumulators, 4139, is a separate
// entry too.
TRAVEXOR_MESSAGE(4570, AccumulateAttributesParameter, L"Accumulate Attributes");
TRAVEXOR_MESSAGE(4571, LineShapeParameter, L"Line Shape");
TRAVEXOR_MESSAGE(4572, TimeOfDayCategory, L"Time of Day");
TRAVEXOR_MESSAGE(4573, OutputGeometryCategory, L"Output Geometry");
TRAVEXOR_MESSAGE(4574, AccumulateAttributesCategory, L"Accumulate Attributes");
TRAVEXOR_MESSAGE(4584, NetworkAnalysisLayerParameter, L"Network Analysis Layer");
TRAVEXOR_MESSAGE(4586, TravelDirectionParameter, L"Travel Direction");
TRAVEXOR_MESSAGE(4588, CutoffsParameter, L"Cutoffs");
TRAVEXOR_MESSAGE(4593, CutoffParameter, L"Cutoff");
// For an impedance in minutes, a cutoff of 10 means ten minutes.
TRAVEXOR_MESSAGE(10900, CutoffNote,
                 L"In the units of the impedance, such as minutes for a travel time. Left out: none.");
TRAVEXOR_MESSAGE(10910, OutputLayerNameNote,
                 L"Left out: the solver's name, such as Route Solver, with a number where the project has a layer of "
                 L"that name.");
// PickDefaultCostAttribute finds such a default when no measure is asked for: the impedance of the
// default travel mode comes first, then a cost that is used by default, then the best by units. If
// that order changes, check that this note still holds.
TRAVEXOR_MESSAGE(10911, ImpedanceAttributeNote, L"Left out: the network's default cost attribute.");
// With Measure::kTime the same function prefers the travel mode's time attribute and passes over
// costs that are not in units of time.
TRAVEXOR_MESSAGE(10912, TimeImpedanceNote, L"Left out: the network's default cost attribute in units of time.");
// The numbers return to the 4000s here, because the notes above stand in a range of their own.
TRAVEXOR_MESSAGE(4596, NetworkDataSourceParameter, L"Network Data Source");
TRAVEXOR_MESSAGE(4614, OutputLayer, L"Output Layer");
TRAVEXOR_MESSAGE(4648, TimeZoneForTimeFieldsParameter, L"Time Zone for Time Fields");
TRAVEXOR_MESSAGE(4658, InputAnalysisNetworkParameter, L"Input Analysis Network");
TRAVEXOR_MESSAGE(4667, TravexorLayerParameter, L"Travexor Layer");
TRAVEXOR_MESSAGE(4671, TravelFromToParameter, L"Travel From or To Facility");
TRAVEXOR_MESSAGE(4782, LocationsCategory, L"Locations");
TRAVEXOR_MESSAGE(4783, IgnoreInvalidLocationsParameter, L"Ignore Invalid Locations at Solve Time");

}  // namespace kovu::Message
