#include "hosts/server/soap_endpoint.h"

#include <fmt/format.h>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/document_version.h"
#include "platform/framework/text.h"
#include "platform/framework/xml_document.h"

namespace kovu::server {
namespace {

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
        // The feature sets of the directions travel as the bytes of their JSON.
        {"DirectionPoints", "xs:hexBinary", true},
        {"DirectionLines", "xs:hexBinary", true},
        {"traversedEdges", "tns:RecordSet", true},
        {"traversedJunctions", "tns:RecordSet", true},
        {"traversedTurns", "tns:RecordSet", true}}},
  };
  return kOperations;
}

/// The objects travel in their own serialized form, whose members depend on the kind of each: the schema names every
/// type that an answer's "xsi:type" gives and leaves their content open. Each kind is an extension of its base; the
/// cost-matrix kind exists from the documents of release 10.0 on.
struct ObjectType {
  std::string_view name;
  std::string_view base;
  DocumentVersion since = 0;
};
constexpr DocumentVersion kRelease100 = 4;
constexpr ObjectType kObjectTypes[] = {
    {"ArrayOfString", {}},
    {"RZServerNetworkDescription", {}},
    {"RecordSet", {}},
    {"RZServerSolverParams", {}},
    {"RZServerRouteParams", "RZServerSolverParams"},
    {"RZServerClosestFacilityParams", "RZServerSolverParams"},
    {"RZServerServiceAreaParams", "RZServerSolverParams"},
    {"RZServerODCostMatrixParams", "RZServerSolverParams", kRelease100},
    {"RZServerSolverResults", {}},
    {"RZServerRouteResults", "RZServerSolverResults"},
    {"RZServerClosestFacilityResults", "RZServerSolverResults"},
    {"RZServerServiceAreaResults", "RZServerSolverResults"},
    {"RZServerODCostMatrixResults", "RZServerSolverResults", kRelease100},
};

/// The document versions that the service answers in, each in its own namespace and at its own port: a request is
/// read, and answered, in the namespace of its operation. The objects leave out in older documents what their
/// release did not know. The current version comes first, so that a client that takes the first port speaks it.
struct Dialect {
  DocumentVersion version;
  std::string_view port;
};
constexpr Dialect kDialects[] = {
    {kCurrentDocumentVersion, "RZServerPort"},
    {7, "RZServerPort104"},
    {6, "RZServerPort103"},
    {5, "RZServerPort101"},
    {4, "RZServerPort100"},
    {3, "RZServerPort93"},
    {2, "RZServerPort92"},
};

/// The prefix of a version's namespace in the description.
std::string PrefixOf(DocumentVersion version) { return fmt::format("v{}", version); }

void AddSequence(std::string& out, std::string_view prefix, std::string_view name,
                 const std::vector<Element>& elements) {
  out += fmt::format("<xs:element name=\"{}\"><xs:complexType><xs:sequence>", name);
  for (const Element& element : elements) {
    std::string type(element.type);
    if (type.starts_with("tns:")) type = fmt::format("{}:{}", prefix, type.substr(4));
    out += fmt::format("<xs:element name=\"{}\" type=\"{}\"{}/>", element.name, type,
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

namespace {

/// The schema of one version: its object types, and the request and response of each operation.
void AddSchema(std::string& out, const Dialect& dialect) {
  const std::string prefix = PrefixOf(dialect.version);
  out += fmt::format("<xs:schema targetNamespace=\"{}\" elementFormDefault=\"qualified\">",
                     ToUtf8(XmlNamespaceUtil::MapVersionToNamespace(dialect.version)));
  for (const ObjectType& type : kObjectTypes) {
    if (dialect.version < type.since) continue;
    if (type.base.empty()) {
      out += fmt::format(
          "<xs:complexType name=\"{}\"><xs:sequence><xs:any namespace=\"##any\" processContents=\"skip\" "
          "minOccurs=\"0\" maxOccurs=\"unbounded\"/></xs:sequence><xs:anyAttribute processContents=\"skip\"/>"
          "</xs:complexType>",
          type.name);
    } else {
      out += fmt::format(
          "<xs:complexType name=\"{}\"><xs:complexContent><xs:extension base=\"{}:{}\"/></xs:complexContent>"
          "</xs:complexType>",
          type.name, prefix, type.base);
    }
  }
  for (const Operation& operation : Operations()) {
    AddSequence(out, prefix, operation.name, operation.request);
    AddSequence(out, prefix, std::string(operation.name) + "Response", operation.response);
  }
  out += "</xs:schema>";
}

/// The messages of one version, which carry its port's name.
void AddDialectMessages(std::string& out, const Dialect& dialect) {
  const std::string prefix = PrefixOf(dialect.version);
  for (const Operation& operation : Operations()) {
    out += fmt::format(
        "<message name=\"{0}{1}In\"><part name=\"parameters\" element=\"{2}:{1}\"/></message>"
        "<message name=\"{0}{1}Out\"><part name=\"parameters\" element=\"{2}:{1}Response\"/></message>",
        dialect.port, operation.name, prefix);
  }
}

/// The operations of one version's port and their binding.
void AddPortTypeAndBinding(std::string& out, const Dialect& dialect, const std::string& tns) {
  out += fmt::format("<portType name=\"{}Type\">", dialect.port);
  for (const Operation& operation : Operations()) {
    out += fmt::format(
        "<operation name=\"{1}\"><input message=\"{2}:{0}{1}In\"/><output message=\"{2}:{0}{1}Out\"/>"
        "</operation>",
        dialect.port, operation.name, tns);
  }
  out += fmt::format(
      "</portType><binding name=\"{0}Binding\" type=\"{1}:{0}Type\">"
      "<soap:binding style=\"document\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>",
      dialect.port, tns);
  for (const Operation& operation : Operations()) {
    out += fmt::format(
        "<operation name=\"{}\"><soap:operation soapAction=\"\" style=\"document\"/>"
        "<input><soap:body use=\"literal\"/></input><output><soap:body use=\"literal\"/></output></operation>",
        operation.name);
  }
  out += "</binding>";
}

}  // namespace

std::string ServiceDescription(std::string_view address) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"";
  for (const Dialect& dialect : kDialects) {
    out += fmt::format(" xmlns:{}=\"{}\"", PrefixOf(dialect.version),
                       ToUtf8(XmlNamespaceUtil::MapVersionToNamespace(dialect.version)));
  }
  out += fmt::format(" targetNamespace=\"{}\" name=\"RZServer\"><types>", ToUtf8(ServiceNamespace()));
  for (const Dialect& dialect : kDialects) AddSchema(out, dialect);
  out += "</types>";
  for (const Dialect& dialect : kDialects) AddDialectMessages(out, dialect);
  const std::string tns = PrefixOf(kCurrentDocumentVersion);
  for (const Dialect& dialect : kDialects) AddPortTypeAndBinding(out, dialect, tns);
  out += "<service name=\"RZServer\">";
  for (const Dialect& dialect : kDialects) {
    out += fmt::format("<port name=\"{0}\" binding=\"{1}:{0}Binding\"><soap:address location=\"{2}\"/></port>",
                       dialect.port, tns, XmlEscaped(address));
  }
  out += "</service></definitions>";
  return out;
}

}  // namespace kovu::server
