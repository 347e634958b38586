/*
 * Takes the operation out of a SOAP 1.1 envelope or wraps one into it, and turns errors into
 * faults and back. ReadSoapEnvelope checks the envelope's namespace, then its header entries, then
 * the body, and ends with a SoapMessage of the first element or with an exception. WriteFault
 * serves ordinary and must-understand faults; a version mismatch builds its own document, as it
 * needs a header. A failure code travels as a signed decimal in the fault's detail, where
 * ReadSoapEnvelope finds it again.
 */
#include "platform/framework/soap_envelope.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/document_version.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/framework/xml_document.h"

namespace kovu {
namespace {

constexpr std::wstring_view kEnvelopeNamespace = L"http://schemas.xmlsoap.org/soap/envelope/";
/// Where the later version of SOAP puts its envelope, and its header block that names the envelopes a node reads.
constexpr std::wstring_view kLaterEnvelopeNamespace = L"http://www.w3.org/2003/05/soap-envelope";
/// The actor of a header entry meant for whichever node reads the envelope first, as one without an actor is.
constexpr std::wstring_view kNextActor = L"http://schemas.xmlsoap.org/soap/actor/next";

/// The first header entry for this node that says it must be understood.
XmlNode FirstMustUnderstand(const XmlNode& envelope) {
  const XmlNode header = envelope.Child(L"Header");
  if (!header) return {};
  for (const XmlNode& entry : header.Children()) {
    // Only the envelope's own attributes say so: an entry's attributes of another namespace, or of none, are its own.
    const std::optional<std::wstring> actor = entry.Attribute(L"actor", kEnvelopeNamespace);
    // An entry without the attribute compares unequal to "1" and is passed over. So is one
    // addressed to another actor, even if it must be understood there.
    if (entry.Attribute(L"mustUnderstand", kEnvelopeNamespace) == L"1" && (!actor || *actor == kNextActor)) {
      return entry;
    }
  }
  return {};
}

std::string WriteFault(std::wstring_view code, std::wstring_view text, std::optional<HRESULT> error) {
  XmlDocument document(L"soap:Envelope");
  XmlNode envelope = document.Root();
  envelope.DeclareNamespace(L"soap", kEnvelopeNamespace);
  XmlNode fault = envelope.AddChild(L"soap:Body").AddChild(L"soap:Fault");
  fault.AddChild(L"faultcode", code);
  fault.AddChild(L"faultstring", text.empty() ? std::wstring(L"The request failed.") : std::wstring(text));
  if (error) {
    // Written signed, E_INVALIDARG (0x80070057) is -2147024809, which fits the 32 bits that
    // ReadSoapEnvelope accepts. The variable holds the ErrorCode element, so the default namespace
    // declared next leaves faultcode and faultstring in none, as SOAP 1.1 has them.
    XmlNode detail = fault.AddChild(L"detail").AddChild(L"ErrorCode", std::to_wstring(static_cast<int32_t>(*error)));
    detail.DeclareNamespace(L"", std::wstring(c_xml_ns_kovu));
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ToUtf8(document.ToString());
}

}  // namespace

SoapMustUnderstand::SoapMustUnderstand(std::wstring_view header)
    : HrException(E_INVALIDARG, Format(L"The header entry \"{}\" must be understood, and this service reads no "
                                       L"header entries.",
                                       header)),
      header_(header) {}

SoapMustUnderstand::~SoapMustUnderstand() = default;

SoapVersionMismatch::SoapVersionMismatch(std::wstring_view envelope_namespace)
    : HrException(E_INVALIDARG,
                  Format(L"The envelope is {}; this service reads SOAP 1.1 envelopes, in the namespace \"{}\", posted "
                         L"as text/xml.",
                         envelope_namespace.empty() ? L"in no namespace"
                                                    : Format(L"in the namespace \"{}\"", envelope_namespace),
                         kEnvelopeNamespace)) {}

SoapVersionMismatch::~SoapVersionMismatch() = default;

SoapMessage ReadSoapEnvelope(std::string_view bytes) {
  const XmlDocument document = XmlDocument::ParseBytes(bytes);
  const XmlNode envelope = document.Root();
  // This goes before the header check, which looks for attributes in the SOAP 1.1 namespace and
  // would miss those of another version.
  if (envelope.Name() == L"Envelope" && envelope.Namespace() != kEnvelopeNamespace) {
    throw SoapVersionMismatch(envelope.Namespace());
  }
  if (envelope.Name() == L"Envelope") {
    if (const XmlNode entry = FirstMustUnderstand(envelope)) throw SoapMustUnderstand(entry.Name());
  }
  const XmlNode body = envelope.Name() == L"Envelope" ? envelope.Child(L"Body") : XmlNode();
  const std::vector<XmlNode> operations = body ? body.Children() : std::vector<XmlNode>();
  if (operations.empty()) throw HrException(E_INVALIDARG, L"The document is not a SOAP envelope with an operation.");
  if (operations.front().Name() == L"Fault") {
    const XmlNode fault = operations.front();
    const XmlNode text = fault.Child(L"faultstring");
    const XmlNode detail = fault.Child(L"detail");
    const XmlNode code = detail ? detail.Child(L"ErrorCode") : XmlNode();
    const std::optional<int64_t> number = code ? ParseInteger(code.Text()) : std::nullopt;
    // Only a negative code is a failure. A missing, zero or positive number, or one beyond the
    // signed range such as 2147942487, gives E_FAIL, so a fault cannot surface with a success
    // code.
    const HRESULT failure =
        number && std::in_range<int32_t>(*number) && *number < 0 ? static_cast<HRESULT>(*number) : E_FAIL;
    throw HrException(failure, text ? text.Text() : L"The service answered with a fault.");
  }
  // Elements after the first are ignored. The element is handed over while still in its document,
  // since FromElement may need a prefix declared on the envelope.
  return SoapMessage::FromElement(operations.front());
}

std::string WriteSoapEnvelope(SoapMessage& message) {
  // Changes the caller's message: the default namespace goes on the operation's element. The
  // envelope's own elements carry the soap prefix and are not affected.
  message.SetNamespace(XmlNamespaceUtil::MapVersionToNamespace(message.Parameters().Version()));
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"{}\"><soap:Body>{}"
      "</soap:Body></soap:Envelope>",
      ToUtf8(kEnvelopeNamespace), ToUtf8(message.ToString()));
}

std::string WriteSoapFault(bool client_fault, HRESULT code, std::wstring_view text) {
  return WriteFault(client_fault ? L"soap:Client" : L"soap:Server", text, code);
}

std::string WriteSoapMustUnderstand(std::wstring_view text) {
  // No code goes along: SOAP 1.1 keeps the detail element for errors in the body, not in header
  // entries.
  return WriteFault(L"soap:MustUnderstand", text, std::nullopt);
}

std::string WriteSoapVersionMismatch(std::wstring_view text) {
  XmlDocument document(L"soap:Envelope");
  XmlNode envelope = document.Root();
  envelope.DeclareNamespace(L"soap", kEnvelopeNamespace);
  // The header is added first, because SOAP 1.1 wants it before the body. The qname below is plain
  // text that a client resolves through the soap prefix declared on the envelope, so the two must
  // agree.
  XmlNode upgrade = envelope.AddChild(L"soap:Header").AddChild(L"upgrade:Upgrade");
  upgrade.DeclareNamespace(L"upgrade", kLaterEnvelopeNamespace);
  upgrade.AddChild(L"upgrade:SupportedEnvelope").SetAttribute(L"qname", L"soap:Envelope");
  XmlNode fault = envelope.AddChild(L"soap:Body").AddChild(L"soap:Fault");
  fault.AddChild(L"faultcode", L"soap:VersionMismatch");
  fault.AddChild(L"faultstring", text);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ToUtf8(document.ToString());
}

}  // namespace kovu
