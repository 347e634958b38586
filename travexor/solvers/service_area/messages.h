/*
 * Ties the service-area solver's texts, from refusals and warnings to progress lines, to a number
 * and a name each, so that code refers to a message by its name. Places marked %1, %2 and %3 are
 * filled in by position, so a change to a text has to keep them in step with the arguments its
 * users pass.
 */
#pragma once

#include "travexor/solvers/framework/messages.h"

// The texts of the service-area solver.
namespace kovu::Message {

TRAVEXOR_MESSAGE(8870, ServiceAreaSolverName, L"Service Area");
// Adjacent literals join with nothing between them, so the space at the end of a piece has to
// stay, or "with" and "measure" would run together.
TRAVEXOR_MESSAGE(8108, ServiceAreaLineShapeNotSupported,
                 L"The Service Area solver only supports no line shape, true line shape or true line shape with "
                 L"measure");
TRAVEXOR_MESSAGE(8871, NoServiceAreaOutput,
                 L"No output options have been set on the service area solver.  The solver must return polygons, "
                 L"lines or both.");
TRAVEXOR_MESSAGE(8872, OnlyTraversalResult,
                 L"No polygon or line output options have been set on the service area solver.");
TRAVEXOR_MESSAGE(8873, InvalidBreakValues, L"Invalid break values.");
TRAVEXOR_MESSAGE(8156, InsufficientValidLocations, L"Insufficient number of valid locations in \"%1\".");
TRAVEXOR_MESSAGE(8874, FacilitiesInSeveralZones,
                 L"\"%1\" has facilities that are in different time zones.  The service area solver does not support "
                 L"facilities in different time zones when generating non-overlapping polygons, merged polygons or "
                 L"non-overlapping lines.");
TRAVEXOR_MESSAGE(8876, DetailedPolygonsWithHierarchy,
                 L"Unable to solve because polygon type is detailed and hierarchy is enabled.");
TRAVEXOR_MESSAGE(8158, AllEdgeSourcesExcluded, L"All edge sources are excluded from polygon generation.");
// The item comes first and what holds it second; swapped arguments would still read as a sentence,
// but a misleading one.
TRAVEXOR_MESSAGE(8126, DelayExceedsCutoff, L"The delay impedance of \"%1\" in \"%2\" exceeds the cutoff impedance.");
TRAVEXOR_MESSAGE(8875, ComputingServiceAreaFor, L"Computing service area for \"%1\"");
// Has no placeholder, unlike the message before it, so it needs no name to report.
TRAVEXOR_MESSAGE(8051, ComputingServiceArea, L"Computing service area");
TRAVEXOR_MESSAGE(8490, MeasuresBeyondDomain,
                 L"Some entries in \"%1\" have no M values because they are larger than the largest M value that can "
                 L"be supported by the M domain.");
TRAVEXOR_MESSAGE(8118, WritingClassFor, L"Writing \"%1\" for \"%2\"");
TRAVEXOR_MESSAGE(8119, WritingLines, L"Writing \"%1\"");
TRAVEXOR_MESSAGE(8124, InferringTraversedGeometry, L"Inferring traversed edge geometry");
TRAVEXOR_MESSAGE(8478, PolygonsNotCreated, L"Unable to create service area polygon(s) for Location \"%1\".");
// The cost reached comes before the break: with 12 and 15 it says that the network ends at 12,
// before the largest break 15. The text for lines below takes its arguments in the same order.
TRAVEXOR_MESSAGE(8477, NetworkEndsBeforeBreak,
                 L"The network reachable from Location \"%1\" ends at %2, before its largest break %3: its service "
                 L"area polygons stop there.");
TRAVEXOR_MESSAGE(8476, NetworkEndsBeforeBreakOfLines,
                 L"The network reachable from Location \"%1\" ends at %2, before its largest break %3: its service "
                 L"area lines stop there.");

}  // namespace kovu::Message
