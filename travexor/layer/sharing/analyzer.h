#pragma once

#include "platform/geoprocessing/analyzers.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/layers.h"

namespace kovu {

/// Checks one analysis map layer or network dataset layer before it is shared. Other layers give no messages.
class RZAnalyzer final
    : public Implements<Unknown, gp::ILayerAnalyzer, gp::IAnalyzerPublishProperties, gp::IAnalyzerTarget> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZAnalyzer, L"RZAnalyzer", ErrorSource::kNone};

  void SetTarget(const Guid& category) override { target_ = category; }
  void SetPublishProperties(PropertySet* properties) override { properties_ = properties; }
  HRESULT Analyze(carto::Layer* layer, carto::Map* map, carto::AnalyzerMessages* results) override;

 private:
  Ref<PropertySet> properties_;
  Guid target_;
};

}  // namespace kovu
