#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/soap_message.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/interfaces/server.h"

// What a client holds in place of a server object that runs elsewhere: the same operations, sent as SOAP requests
// and read back from their answers.

namespace kovu {

class RZServerProxyBase : public Implements<Unknown, IRZServer> {
 public:
  HRESULT GetRZLayerNames(ServerLayerKind kind, Ref<StringArray>* names) override;
  HRESULT GetNetworkDescription(std::wstring_view layer_name, Ref<IUnknown>* description) override;
  HRESULT GetSolverParameters(std::wstring_view layer_name, Ref<IRZServerSolverParams>* parameters) override;
  HRESULT Solve(IRZServerSolverParams* parameters, Ref<IRZServerSolverResults>* results) override {
    return Solve(parameters, false, results);
  }
  HRESULT GetSolverParameters2(std::wstring_view layer_name, std::wstring_view layer_token, bool populate_classes,
                               Ref<IRZServerSolverParams>* parameters) override;
  /// With `metering` the answer carries the figures of the service's usage.
  HRESULT Solve(IRZServerSolverParams* parameters, bool metering, Ref<IRZServerSolverResults>* results);

  /// The namespace of the requests' documents, which says the release whose objects they hold; the current one by
  /// default.
  HRESULT put_MessageNamespace(std::wstring_view xml_namespace) {
    version_ = XmlNamespaceUtil::MapNamespaceToVersion(xml_namespace);
    return S_OK;
  }
  /// Milliseconds that a request may take; a value below 1 is none.
  HRESULT put_Timeout(int32_t milliseconds) { return Keep(timeout_ms_, milliseconds < 1 ? -1 : milliseconds); }
  HRESULT get_Timeout(int32_t* milliseconds) { return Give(milliseconds, timeout_ms_); }

 protected:
  /// The answer to a request; a failure leaves its description as the thread's error info.
  virtual HRESULT SendMessage(const SoapMessage& request, std::optional<SoapMessage>* response) = 0;
  /// Milliseconds that a request may take; -1 for none.
  int32_t Timeout() const { return timeout_ms_; }
  /// Both proxies sign their failures as the server object that they stand for.
  std::wstring GetErrorSource() const override { return L'"' + std::wstring(kProgIdPrefix) + L".RZServer\""; }

 private:
  DocumentVersion version_ = kCurrentDocumentVersion;
  int32_t timeout_ms_ = -1;

  /// The "Result" of the answer to a request; null when the answer has none.
  Ref<IUnknown> Ask(const SoapMessage& request, std::optional<SoapMessage>& response);
};

/// The proxy of a server object of the same network, which takes the request's text and gives the answer's.
class RZServerLP final : public RZServerProxyBase {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerLP, L"RZServerLP", ErrorSource::kNameAndHelp};

  /// The handler of the server object that the requests go to.
  HRESULT Init(ISoapRequestHandler* server);

 protected:
  HRESULT SendMessage(const SoapMessage& request, std::optional<SoapMessage>* response) override;

 private:
  Ref<ISoapRequestHandler> server_;
};

/// What a server answered over HTTP: its status and its body as it came.
struct RemoteReply {
  int status = 0;
  std::string body;
};

/// The proxy of a server object on another server, whose requests go as SOAP envelopes over HTTP to the service's
/// address, {server}/services/{service}/RZServer.
class RZServerIP final : public RZServerProxyBase {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerIP, L"RZServerIP", ErrorSource::kNameAndHelp};

  HRESULT get_ServiceUrl(std::wstring* url);
  HRESULT put_ServiceUrl(std::wstring_view url);

  /// The REST address of the same server object, {server}/rest/services/{service}/RZServer; empty when the service
  /// URL names no service.
  std::wstring RestUrl() const;
  /// Posts the parameters as a form to a resource below the REST address, such as "networkLayers/East/locate", within
  /// the proxy's timeout. The resource goes into the URL as it is: a layer's name in it is percent-encoded. The answer
  /// may have any status; throws HrException when none comes.
  RemoteReply SendRestRequest(std::wstring_view resource,
                              const std::vector<std::pair<std::string, std::string>>& parameters) const;

 protected:
  HRESULT SendMessage(const SoapMessage& request, std::optional<SoapMessage>* response) override;

 private:
  std::wstring service_url_;
};

}  // namespace kovu
