#pragma once

#include "travexor/base/messages.h"

// The texts of the path costs object and of the cost-matrix objects of scripts.
namespace kovu::Message {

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

}  // namespace kovu::Message
