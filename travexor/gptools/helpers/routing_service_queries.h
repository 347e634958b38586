#pragma once

#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/routing_service_queries.h"

namespace kovu {

/// Answers the layer helpers' questions about routing services with those of routing_services.h. It keeps no state.
class RoutingServiceQueries final : public Implements<Unknown, IRoutingServiceQueries> {
 public:
  static constexpr ClassInfo kClass{CLSID_RoutingServiceQueries, L"RoutingServiceQueries"};

  HRESULT GetRoutingServiceGPServerUrl(std::wstring_view portal, std::wstring_view helper_service,
                                       std::wstring_view task, std::wstring* url) override;
  HRESULT HasRoutingServiceForSolver(SolverKind kind, std::wstring_view portal, bool* has_service) override;
  HRESULT GetRoutingServiceTask(SolverKind kind, std::wstring_view portal, std::wstring* task) override;
  HRESULT GetServiceLocateSettings(NetworkDescription* network, SolverKind kind, Json* settings) override;
  HRESULT IsOnlineRoutingServiceDataSource(NetworkDescription* network, bool* is_online) override;
};

}  // namespace kovu
