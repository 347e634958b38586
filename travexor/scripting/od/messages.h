/*
 * Declares numbered message texts as functions in kovu::Message. The arguments of a call fill %1,
 * %2 and %3 in that order, so a change to a text has to keep the meaning of its placeholders for
 * the callers.
 */
#pragma once

#include "travexor/base/messages.h"

// The texts of the path costs object and of the cost-matrix objects of scripts.
namespace kovu::Message {

// The limit is the largest signed 32-bit integer, 2^31 - 1.
TRAVEXOR_MESSAGE(4800, MaxBatchSizeTooLarge, L"The value for max_batch_size cannot exceed 2,147,483,647.");
TRAVEXOR_MESSAGE(4809, CannotCreateStorageLocation,
                 L"Cannot create storage location \"%1\". Code: %2, Description: \"%3\".");
TRAVEXOR_MESSAGE(4810, CannotDeleteExistingFile,
                 L"Failed to delete existing file \"%1\". Code: %2, Description: \"%3\".");
TRAVEXOR_MESSAGE(4813, StorageLocationNotFound, L"Storage location \"%1\" not found.");
TRAVEXOR_MESSAGE(4814, FileNotFoundInStorageLocation, L"File \"%1\" not found in storage location \"%2\".");
TRAVEXOR_MESSAGE(4815, FilterTableMissingFields,
                 L"The table \"%1\" used for the filter parameter is missing the following fields: \"%2\".");
TRAVEXOR_MESSAGE(4851, NoPathCosts, L"The path costs hold no costs to write.");
TRAVEXOR_MESSAGE(4861, PathCostsFilesAreOne, L"The locations and the costs cannot both be written to the file \"%1\".");
TRAVEXOR_MESSAGE(4852, PathCostsOfAnotherBuild,
                 L"The PathCosts data was computed with a different network dataset, or the network dataset has been "
                 L"edited since the PathCosts data was computed.");
TRAVEXOR_MESSAGE(4625, ValueMustBeInteger, L"Value must be of type integer.");
// The field lists of this message and the next arrive with each name already quoted, so the texts
// put no quotes round their placeholders.
TRAVEXOR_MESSAGE(4775, ArrowFieldNameRequired, L"At least one field name is required. Valid field names are: %1");
TRAVEXOR_MESSAGE(4776, InvalidArrowFieldNames, L"Invalid field name(s): %1. Valid field names are: %2");
// ArrowTableTarget passes the folder that does not exist, or the pattern of the temporary folder
// that could not be made, rather than the file's own path.
TRAVEXOR_MESSAGE(4777, InvalidOutputFilePath, L"Invalid output file path: \"%1\"");
TRAVEXOR_MESSAGE(4778, BatchSizeNotPositive, L"Maximum batch size must be greater than zero.");
TRAVEXOR_MESSAGE(4779, NoArrowTablesOnService,
                 L"Arrow table output is not supported on the service used as the network data source.");
TRAVEXOR_MESSAGE(4811, NoPathCostsOnService,
                 L"PathCosts is not supported on the service used as the network data source.");
// get_PathCosts tests for a service result first, so this text is for solves made here.
TRAVEXOR_MESSAGE(4812, NoPathCostsAfterFailedSolve, L"Cannot retrieve PathCosts object after a failed solve.");

}  // namespace kovu::Message
