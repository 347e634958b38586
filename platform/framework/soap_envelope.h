#pragma once

#include <string>
#include <string_view>

#include "platform/framework/soap_message.h"

// SOAP 1.1 envelopes: the operation of a request or an answer inside one, and faults for errors.

namespace kovu {

inline constexpr std::string_view kSoapContentType = "text/xml; charset=utf-8";

/// An envelope of another SOAP version, which these cannot read.
class SoapVersionMismatch : public HrException {
 public:
  explicit SoapVersionMismatch(std::wstring_view envelope_namespace);
  ~SoapVersionMismatch() override;
};

/// A header entry for this node that must be understood: no operation here reads headers.
class SoapMustUnderstand : public HrException {
 public:
  explicit SoapMustUnderstand(std::wstring_view header);
  ~SoapMustUnderstand() override;

  /// The name of the entry.
  const std::wstring& header() const { return header_; }

 private:
  std::wstring header_;
};

/// The operation inside an envelope. Throws XmlParseError for a document that is not one, SoapVersionMismatch for an
/// envelope of another version, SoapMustUnderstand for a header entry that it must understand,
/// HrException(E_INVALIDARG) for an envelope without an operation, and, for a fault, HrException with the fault's code
/// and text.
SoapMessage ReadSoapEnvelope(std::string_view bytes);
/// The envelope of a message; its elements go into the namespace of the message's document version.
std::string WriteSoapEnvelope(SoapMessage& message);
/// A fault envelope: "soap:Client" when the request was at fault, else "soap:Server".
std::string WriteSoapFault(bool client_fault, HRESULT code, std::wstring_view text);
/// The fault that answers a header entry that had to be understood: "soap:MustUnderstand".
std::string WriteSoapMustUnderstand(std::wstring_view text);
/// The fault that answers an envelope of another version: "soap:VersionMismatch", with a header that tells a client of
/// a later version which envelope is read here.
std::string WriteSoapVersionMismatch(std::wstring_view text);

}  // namespace kovu
