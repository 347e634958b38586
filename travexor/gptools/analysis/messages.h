/*
 * Defines the numbered texts that the analysis layer tools show: parameter labels, category
 * headings, progress lines and a few errors. Each entry ties a number to a constant and its
 * English text, and code refers to the constant. The entries are grouped loosely by topic and not
 * sorted by number, so a new one needs a search of the whole list for a number that is not in use.
 * Entries whose text holds %1, %2 or %3 need that many values from the code that shows them.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The texts of the tools that make and solve analysis layers.
namespace kovu::Message {

TRAVEXOR_MESSAGE(4143, OutputPathShapeParameter, L"Output Path Shape");
TRAVEXOR_MESSAGE(4144, DefaultBreakValuesParameter, L"Default Break Values");
TRAVEXOR_MESSAGE(4145, PolygonTypeParameter, L"Polygon Type");
TRAVEXOR_MESSAGE(4146, MergeSimilarRangesParameter, L"Merge Polygons with Similar Ranges");
TRAVEXOR_MESSAGE(4147, PolygonNestParameter, L"Polygon Nest Option");
TRAVEXOR_MESSAGE(4148, LineTypeParameter, L"Line Type");
// Nearly the same text as 4582 further down, which writes "From" with a capital. They are separate
// entries, so a change of wording in one does not reach the other.
TRAVEXOR_MESSAGE(4150, ExcludedSourceNameParameter, L"Exclude Sources from Polygon Generation");
TRAVEXOR_MESSAGE(4213, OverlapLinesParameter, L"Overlap Lines");
TRAVEXOR_MESSAGE(4214, SplitLinesParameter, L"Split Lines when They Cross a Service Area Break");
TRAVEXOR_MESSAGE(4262, LinesSourceFieldsParameter, L"Include Network Source Fields in Lines");
// Differs from 4264 just below in word order alone; check which of the two constants a parameter
// uses before changing either text.
TRAVEXOR_MESSAGE(4263, PolygonTrimParameter, L"Polygon Trim");
TRAVEXOR_MESSAGE(4264, TrimPolygonsParameter, L"Trim Polygons");
TRAVEXOR_MESSAGE(4589, PreparingNetworkAnalysis, L"Preparing network analysis ...");
TRAVEXOR_MESSAGE(4590, ExecutingNetworkAnalysis, L"Executing network analysis ...");
TRAVEXOR_MESSAGE(4613, ProcessingDirections, L"Processing directions ...");
TRAVEXOR_MESSAGE(4447, PolygonOptionsCategory, L"Polygon Generation Options");
TRAVEXOR_MESSAGE(4448, LineOptionsCategory, L"Line Generation Options");
TRAVEXOR_MESSAGE(4245, IgnoreInvalidsParameter, L"Ignore Invalid Locations");
TRAVEXOR_MESSAGE(4267, StartTimeParameter, L"Start Time");
TRAVEXOR_MESSAGE(4400, LAProblemTypeParameter, L"Location-Allocation Problem Type");
TRAVEXOR_MESSAGE(4401, TravelFromParameter, L"Travel From");
TRAVEXOR_MESSAGE(4402, ImpedanceCutoffParameter, L"Impedance Cutoff");
TRAVEXOR_MESSAGE(4403, ImpedanceTransformationParameter, L"Impedance Transformation");
// The constant is the text's own words plus the suffix Parameter, hence the doubled word; 4599
// follows the same pattern.
TRAVEXOR_MESSAGE(4404, ImpedanceParameterParameter, L"Impedance Parameter");
TRAVEXOR_MESSAGE(4405, TargetMarketShareParameter, L"Target Market Share");
TRAVEXOR_MESSAGE(4442, TerminateOnSolveErrorParameter, L"Terminate on Solve Error");
TRAVEXOR_MESSAGE(4443, SolveSucceededParameter, L"Solve Succeeded");
TRAVEXOR_MESSAGE(4517, SimplificationToleranceParameter, L"Simplification Tolerance");
TRAVEXOR_MESSAGE(4552, DefaultCapacityParameter, L"Default Capacity");
TRAVEXOR_MESSAGE(4568, SequenceParameter, L"Sequence");
TRAVEXOR_MESSAGE(4594, DestinationsToFindParameter, L"Number of Destinations to Find");
// Has the same text as 4672, under another number and constant, so a new wording has to be made in
// both places if they are to stay alike.
TRAVEXOR_MESSAGE(4595, FacilitiesToFindParameter, L"Number of Facilities to Find");
TRAVEXOR_MESSAGE(4575, PolygonDetailParameter, L"Polygon Detail");
TRAVEXOR_MESSAGE(4576, GeometryAtOverlapsParameter, L"Geometry at Overlaps");
TRAVEXOR_MESSAGE(4577, OutputTypeParameter, L"Output Type");
TRAVEXOR_MESSAGE(4578, GeometryAtCutoffsParameter, L"Geometry at Cutoffs");
TRAVEXOR_MESSAGE(4580, PolygonTrimDistanceParameter, L"Polygon Trim Distance");
TRAVEXOR_MESSAGE(4582, ExcludeSourcesParameter, L"Exclude Sources From Polygon Generation");
// Heading of a category; 4606 carries the same words as the label of a parameter, so a search by
// text finds both.
TRAVEXOR_MESSAGE(4597, ProblemTypeCategory, L"Problem Type");
TRAVEXOR_MESSAGE(4598, DecayFunctionTypeParameter, L"Decay Function Type");
TRAVEXOR_MESSAGE(4599, DecayFunctionParameterValueParameter, L"Decay Function Parameter Value");
TRAVEXOR_MESSAGE(4600, CapacityParameter, L"Capacity");
TRAVEXOR_MESSAGE(4606, ProblemTypeParameter, L"Problem Type");
TRAVEXOR_MESSAGE(4607, OverridesParameter, L"Overrides");
TRAVEXOR_MESSAGE(4626, GenerateDirectionsParameter, L"Generate Directions on Solve");
TRAVEXOR_MESSAGE(4627, DirectionsCategory, L"Directions");
TRAVEXOR_MESSAGE(4670, DefaultCutoffParameter, L"Default Cutoff");
TRAVEXOR_MESSAGE(4672, DefaultFacilitiesToFindParameter, L"Number of Facilities to Find");
TRAVEXOR_MESSAGE(4673, AccumulatorsCategory, L"Accumulators");
TRAVEXOR_MESSAGE(4674, RestrictionsCategory, L"Restrictions");
TRAVEXOR_MESSAGE(4675, HierarchyCategory, L"Hierarchy");
TRAVEXOR_MESSAGE(4676, OutputOptionsCategory, L"Output Options");
TRAVEXOR_MESSAGE(4292, DefaultDateParameter, L"Default Date");
TRAVEXOR_MESSAGE(4290, TimeImpedanceParameter, L"Time Impedance");
TRAVEXOR_MESSAGE(4291, DistanceImpedanceParameter, L"Distance Impedance");
TRAVEXOR_MESSAGE(4293, CapacityCountParameter, L"Capacity Count");
TRAVEXOR_MESSAGE(4649, DateAndTimeCategory, L"Date and Time");
TRAVEXOR_MESSAGE(4650, OutputRouteShapeParameter, L"Output Route Shape");
TRAVEXOR_MESSAGE(4657, SpatialClusteringParameter, L"Spatial Clustering");
// These two have no numbers of their own; 4764 and 4766 are the scripting objects' texts, so they take free ones.
TRAVEXOR_MESSAGE(4685, EarliestRouteStartDateParameter, L"Earliest Route Start Date");
// The numbers on either side, 4764 and 4766, are taken, so these entries cannot be renumbered into
// one unbroken run.
TRAVEXOR_MESSAGE(4765, EarliestRouteStartTimeParameter, L"Earliest Route Start Time");
TRAVEXOR_MESSAGE(4687, MaxRouteTotalTimeParameter, L"Maximum Route Total Time");
TRAVEXOR_MESSAGE(4767, SequenceGapParameter, L"Sequence Gap");
// %1 takes the name of what was not found, here and in the next entry.
TRAVEXOR_MESSAGE(4820, ServiceParameterMissing, L"Expected service parameter was not found: %1.");
TRAVEXOR_MESSAGE(4821, LocalTableMissing, L"Expected local table was not found: %1.");
// Takes three values in this order: the layer's name, its position and the total. With Routes, 2
// and 5 it reads: Deleting layer "Routes" (2 of 5).
TRAVEXOR_MESSAGE(4823, DeletingLayer, L"Deleting layer \"%1\" (%2 of %3).");

}  // namespace kovu::Message
