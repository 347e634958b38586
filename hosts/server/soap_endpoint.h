#pragma once

#include <string>
#include <string_view>

#include <vector>

#include "platform/framework/soap_message.h"

namespace kovu::server {

/// The SOAP 1.1 face of a service: envelopes in and out, faults for errors, and the service description that
/// clients fetch with "?wsdl".
inline constexpr std::string_view kSoapContentType = "text/xml; charset=utf-8";

/// The operation inside a request envelope. Throws XmlParseError for a document that is not one, or
/// HrException(E_INVALIDARG) for an envelope without an operation.
SoapMessage ReadSoapEnvelope(std::string_view bytes);
/// The envelope of an answer; its elements go into the namespace of the answer's document version.
std::string WriteSoapEnvelope(SoapMessage& answer);
/// A fault envelope: "soap:Client" when the request was at fault, else "soap:Server".
std::string WriteSoapFault(bool client_fault, HRESULT code, std::wstring_view text);
/// The description of the service's operations, answered at `address`.
std::string ServiceDescription(std::string_view address);

}  // namespace kovu::server
