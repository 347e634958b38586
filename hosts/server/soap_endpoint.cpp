#include "hosts/server/soap_endpoint.h"

#include <fmt/format.h>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/document_version.h"
#include "platform/framework/text.h"
#include "platform/framework/xml_document.h"

namespace kovu::server {
namespace {

constexpr std::wstring_view kEnvelopeNamespace = L"http://schemas.xmlsoap.org/soap/envelope/";

std::wstring ServiceNamespace() { return XmlNamespaceUtil::MapVersionToNamespace(kCurrentDocumentVersion); }

/// One element of an operation's request or answer: its name, its schema type and whether it may be left out.
struct Element {
  std::string_view name;
  std::string_view type;
  bool optional = false;
};

struct Operation {
  std::string_view name;
  std::vector<Element> request;
  std::vector<Element> response;
};

/// The operations as the server object reads and answers them, in their order.
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> kOperations = {
      {"GetRZLayerNames", {{"LayerType", "xs:string"}}, {{"Result", "tns:ArrayOfString"}}},
      {"GetNetworkDescription", {{"RZLayerName", "xs:string"}}, {{"Result", "tns:RZServerNetworkDescription"}}},
      {"GetSolverParameters", {{"RZLayerName", "xs:string"}}, {{"Result", "tns:RZServerSolverParams"}}},
      {"GetSolverParameters2",
       {{"RZLayerName", "xs:string"}, {"LayerToken", "xs:string", true}, {"PopulateRZClasses", "xs:boolean", true}},
       {{"Result", "tns:RZServerSolverParams"}}},
      {"Solve",
       {{"SolverParams", "tns:RZServerSolverParams"},
        {"FlowdownMetering", "xs:boolean", true},
        {"TimeOfDayIsUTC", "xs:boolean", true},
        {"InputDateTimeFieldsAreUTC", "xs:boolean", true},
        {"ReturnDirectionFeatureSets", "xs:boolean", true},
        {"PreserveObjectID", "xs:boolean", true},
        {"LocateSettings", "xs:string", true},
        {"returnTraversedEdges", "xs:boolean", true},
        {"returnTraversedJunctions", "xs:boolean", true},
        {"returnTraversedTurns", "xs:boolean", true}},
       {{"Result", "tns:RZServerSolverResults"},
        {"MeteringTaskName", "xs:string", true},
        {"MeteringNumObjects", "xs:int", true},
        {"MeteringCostUnits", "xs:double", true},
        {"DirectionPoints", "tns:FeatureSet", true},
        {"DirectionLines", "tns:FeatureSet", true},
        {"traversedEdges", "tns:RecordSet", true},
        {"traversedJunctions", "tns:RecordSet", true},
        {"traversedTurns", "tns:RecordSet", true}}},
  };
  return kOperations;
}

/// The objects travel in their own serialized form, whose members depend on the kind of each: the schema names every
/// type that an answer's "xsi:type" gives and leaves their content open. Each kind is an extension of its base.
struct ObjectType {
  std::string_view name;
  std::string_view base;
};
constexpr ObjectType kObjectTypes[] = {
    {"ArrayOfString", {}},
    {"RZServerNetworkDescription", {}},
    {"RecordSet", {}},
    {"FeatureSet", {}},
    {"RZServerSolverParams", {}},
    {"RZServerRouteParams", "RZServerSolverParams"},
    {"RZServerClosestFacilityParams", "RZServerSolverParams"},
    {"RZServerServiceAreaParams", "RZServerSolverParams"},
    {"RZServerODCostMatrixParams", "RZServerSolverParams"},
    {"RZServerSolverResults", {}},
    {"RZServerRouteResults", "RZServerSolverResults"},
    {"RZServerClosestFacilityResults", "RZServerSolverResults"},
    {"RZServerServiceAreaResults", "RZServerSolverResults"},
    {"RZServerODCostMatrixResults", "RZServerSolverResults"},
};

void AddSequence(std::string& out, std::string_view name, const std::vector<Element>& elements) {
  out += fmt::format("<xs:element name=\"{}\"><xs:complexType><xs:sequence>", name);
  for (const Element& element : elements) {
    out += fmt::format("<xs:element name=\"{}\" type=\"{}\"{}/>", element.name, element.type,
                       element.optional ? " minOccurs=\"0\"" : "");
  }
  out += "</xs:sequence></xs:complexType></xs:element>";
}

std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

SoapMessage ReadSoapEnvelope(std::string_view bytes) {
  const XmlDocument document = XmlDocument::ParseBytes(bytes);
  const XmlNode envelope = document.Root();
  const XmlNode body = envelope.Name() == L"Envelope" ? envelope.Child(L"Body") : XmlNode();
  const std::vector<XmlNode> operations = body ? body.Children() : std::vector<XmlNode>();
  if (operations.empty()) throw HrException(E_INVALIDARG, L"The request is not a SOAP envelope with an operation.");
  return SoapMessage::FromElement(operations.front());
}

std::string WriteSoapEnvelope(SoapMessage& answer) {
  // An answer speaks the namespace of the request that it answers.
  answer.SetNamespace(XmlNamespaceUtil::MapVersionToNamespace(answer.Parameters().Version()));
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"{}\"><soap:Body>{}"
      "</soap:Body></soap:Envelope>",
      ToUtf8(kEnvelopeNamespace), ToUtf8(answer.ToString()));
}

std::string WriteSoapFault(bool client_fault, HRESULT code, std::wstring_view text) {
  XmlDocument document(L"soap:Envelope");
  XmlNode envelope = document.Root();
  envelope.DeclareNamespace(L"soap", kEnvelopeNamespace);
  XmlNode fault = envelope.AddChild(L"soap:Body").AddChild(L"soap:Fault");
  fault.AddChild(L"faultcode", client_fault ? L"soap:Client" : L"soap:Server");
  fault.AddChild(L"faultstring", text.empty() ? std::wstring(L"The request failed.") : std::wstring(text));
  XmlNode error = fault.AddChild(L"detail").AddChild(L"ErrorCode", std::to_wstring(static_cast<int32_t>(code)));
  error.DeclareNamespace(L"", ServiceNamespace());
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ToUtf8(document.ToString());
}

std::string ServiceDescription(std::string_view address) {
  const std::string ns = ToUtf8(ServiceNamespace());
  std::string out = fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:tns=\"{0}\" targetNamespace=\"{0}\" name=\"RZServer\">"
      "<types><xs:schema targetNamespace=\"{0}\" elementFormDefault=\"qualified\">",
      ns);
  for (const ObjectType& type : kObjectTypes) {
    if (type.base.empty()) {
      out += fmt::format(
          "<xs:complexType name=\"{}\"><xs:sequence><xs:any namespace=\"##any\" processContents=\"skip\" "
          "minOccurs=\"0\" maxOccurs=\"unbounded\"/></xs:sequence><xs:anyAttribute processContents=\"skip\"/>"
          "</xs:complexType>",
          type.name);
    } else {
      out += fmt::format(
          "<xs:complexType name=\"{}\"><xs:complexContent><xs:extension base=\"tns:{}\"/></xs:complexContent>"
          "</xs:complexType>",
          type.name, type.base);
    }
  }
  for (const Operation& operation : Operations()) {
    AddSequence(out, operation.name, operation.request);
    AddSequence(out, std::string(operation.name) + "Response", operation.response);
  }
  out += "</xs:schema></types>";
  for (const Operation& operation : Operations()) {
    out += fmt::format(
        "<message name=\"{0}In\"><part name=\"parameters\" element=\"tns:{0}\"/></message>"
        "<message name=\"{0}Out\"><part name=\"parameters\" element=\"tns:{0}Response\"/></message>",
        operation.name);
  }
  out += "<portType name=\"RZServerPort\">";
  for (const Operation& operation : Operations()) {
    out += fmt::format(
        "<operation name=\"{0}\"><input message=\"tns:{0}In\"/><output message=\"tns:{0}Out\"/></operation>",
        operation.name);
  }
  out +=
      "</portType><binding name=\"RZServerBinding\" type=\"tns:RZServerPort\">"
      "<soap:binding style=\"document\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>";
  for (const Operation& operation : Operations()) {
    out += fmt::format(
        "<operation name=\"{}\"><soap:operation soapAction=\"\" style=\"document\"/>"
        "<input><soap:body use=\"literal\"/></input><output><soap:body use=\"literal\"/></output></operation>",
        operation.name);
  }
  out += fmt::format(
      "</binding><service name=\"RZServer\"><port name=\"RZServerPort\" binding=\"tns:RZServerBinding\">"
      "<soap:address location=\"{}\"/></port></service></definitions>",
      XmlEscaped(address));
  return out;
}

}  // namespace kovu::server
