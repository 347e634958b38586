#pragma once

#include "platform/geoprocessing/analyzers.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/layers.h"

namespace kovu {

/// Finds the analysis layers and the networks in a web tool or a map that is being shared, and checks them.
class RZAnalyzeTask final : public Implements<Unknown, gp::IAnalyzeTask, gp::IAnalyzerTarget> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZAnalyzeTask, L"RZAnalyzeTask", ErrorSource::kNone};

  void SetTarget(const Guid& category) override { target_ = category; }
  HRESULT Analyze(const gp::AnalyzeRequest& request) override;

 private:
  Guid target_;
};

}  // namespace kovu
