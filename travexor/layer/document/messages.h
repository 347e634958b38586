/*
 * Names the texts that the layer code shows, as one TRAVEXOR_MESSAGE each with a number, a name
 * and the wording. Code uses the name, as RZStopRenderer does for its legend labels. The numbers
 * differ from one another and leave gaps.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The texts of the layers of layer files.

namespace kovu::Message {

TRAVEXOR_MESSAGE(13, DefaultLayerName, L"Travexor Layer");
TRAVEXOR_MESSAGE(34, LayerContextOfOtherSolver,
                 L"The input RZContext references a different type of solver than the RZLayer's current RZContext.");

// RZStopRenderer's constructor puts these four into its status group in the order of StopClass.
TRAVEXOR_MESSAGE(18, LocatedStops, L"Located");
TRAVEXOR_MESSAGE(19, UnlocatedStops, L"Unlocated");
TRAVEXOR_MESSAGE(20, StopsInError, L"Error");
TRAVEXOR_MESSAGE(21, StopsWithTimeViolation, L"Time Violation");
// Stands on a stop whose sequence field holds no integer.
TRAVEXOR_MESSAGE(27, UnknownSequence, L"?");

TRAVEXOR_MESSAGE(37, PublishedLayerType, L"Network Analysis Layer");
TRAVEXOR_MESSAGE(44, NetworkDatasetCaption, L"Network Dataset: ");
TRAVEXOR_MESSAGE(45, LocationCaption, L"Location: ");
TRAVEXOR_MESSAGE(49, DataTypeCaption, L"Data Type: ");
TRAVEXOR_MESSAGE(50, DescribedLayerType, L"Network Analysis Layer");
// Same wording as PublishedLayerType under a number of its own, so either can change alone.
TRAVEXOR_MESSAGE(51, AnalysisTypeCaption, L"Analysis Type: ");
TRAVEXOR_MESSAGE(52, DataInDocument, L"Data stored in map document");
TRAVEXOR_MESSAGE(53, FeatureDatasetCaption, L"Feature Dataset: ");
TRAVEXOR_MESSAGE(54, NetworkNameCaption, L"Name: ");
TRAVEXOR_MESSAGE(56, LayerNameCaption, L"Name: ");

// %1 marks the place of an argument, which a new wording has to keep.
TRAVEXOR_MESSAGE(80, LayerDrawBegins, L"Beginning of Layer Draw: %1");
TRAVEXOR_MESSAGE(81, LayerDrawEnds, L"End of Layer Draw: %1");
TRAVEXOR_MESSAGE(84, DrawingLayer, L"Drawing %1...");
TRAVEXOR_MESSAGE(85, DrawingAnnotation, L"Drawing annotation in %1...");
TRAVEXOR_MESSAGE(86, DrawingSelection, L"Drawing selected features in %1...");

}  // namespace kovu::Message
