#pragma once

#include "travexor/base/resource_string.h"

// The texts of the server's REST answers.

namespace kovu {

/// A field that a located input would bring has another type in the class than where it comes from.
inline constexpr HRESULT kConflictingFieldType = static_cast<HRESULT>(0x80045141);
/// A network source's feature class cannot be opened.
inline constexpr HRESULT kNetworkSourceUnavailable = static_cast<HRESULT>(0x80045016);

}  // namespace kovu

namespace kovu::Message {

TRAVEXOR_MESSAGE(237, InvalidInputCoordinates, L"Invalid input coordinates [%1].");
TRAVEXOR_MESSAGE(239, InvalidFeaturesJson, L"The \"features\" object in the input JSON is invalid.");
TRAVEXOR_MESSAGE(240, NotAValidNumber, L"[%1] is not a valid number.");
TRAVEXOR_MESSAGE(7141, ConflictingOutputFieldType, L"The output field [%1] has a conflicting type.");
TRAVEXOR_MESSAGE(7142, AttributeParameterValuesNotArray,
                 L"The attributeParameterValues parameter must be a JSON array containing JSON objects with "
                 L"'attributeName', 'parameterName', and 'value' keys.");
TRAVEXOR_MESSAGE(7143, AttributeParameterValueWithoutValue,
                 L"The attributeParameterValues parameter is missing the 'value' key for the attributeParameterValue "
                 L"JSON object for attribute [%1] and parameter [%2].");
TRAVEXOR_MESSAGE(7144, AttributeParameterValueWithoutParameter,
                 L"The attributeParameterValues parameter is missing the 'parameterName' key for the "
                 L"attributeParameterValue JSON object for attribute [%1].");
TRAVEXOR_MESSAGE(7145, AttributeParameterValueWithoutAttribute,
                 L"The attributeParameterValues parameter is missing the 'attributeName' key for the "
                 L"attributeParameterValue JSON object.");

}  // namespace kovu::Message
