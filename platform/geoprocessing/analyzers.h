#pragma once

// The checks that modules run over what is about to be shared. They are found by the category of the sharing target.

#include <string>
#include <vector>

#include "platform/cartography/analyzer_messages.h"
#include "platform/cartography/map.h"
#include "platform/framework/property_set.h"
#include "platform/geoprocessing/value.h"

namespace kovu::gp {

struct IAnalyzerTarget : virtual IUnknown {
  static constexpr Iid<IAnalyzerTarget> kIid{"{C22E0448-431F-4814-A526-BAD7E604BA3D}"};

  virtual void SetTarget(const Guid& category) = 0;
};

struct IAnalyzerPublishProperties : virtual IUnknown {
  static constexpr Iid<IAnalyzerPublishProperties> kIid{"{43291BC3-3A51-4A2A-BB07-C8E0F8A638C5}"};

  /// May be null. Its "Manifest" is a StringArray of the service's enabled extensions.
  virtual void SetPublishProperties(PropertySet* properties) = 0;
};

struct ILayerAnalyzer : virtual IUnknown {
  static constexpr Iid<ILayerAnalyzer> kIid{"{2F5CA9C0-F48E-4594-9932-DDFAA7FE68FF}"};

  /// S_FALSE when one of the three is null.
  virtual HRESULT Analyze(carto::Layer* layer, carto::Map* map, carto::AnalyzerMessages* results) = 0;
};

/// A run of a tool that is being shared as a web tool.
struct ToolResult final : Object {
  struct Argument {
    std::wstring parameter;
    Ref<Value> value;
  };

  std::vector<Argument> arguments;
  /// Holds the layers that the arguments name; may be null.
  Ref<carto::Map> map;
};

struct AnalyzeRequest {
  /// The item that is shared, such as a map.
  Ref<IUnknown> owner;
  /// The owner itself, or a ToolResult.
  Ref<IUnknown> subject;
  /// Listed in each message; may be null.
  Ref<IUnknown> related;
  Ref<PropertySet> publish_properties;
  /// The layers and values that are shared along with the owner.
  std::vector<Ref<IUnknown>> further_items;
  Ref<carto::AnalyzerMessages> results;
};

struct IAnalyzeTask : virtual IUnknown {
  static constexpr Iid<IAnalyzeTask> kIid{"{E9A63D6F-E39C-42BC-A75A-7BF8CF30DEC6}"};

  /// S_FALSE without an owner or results, and for a subject of any other kind.
  virtual HRESULT Analyze(const AnalyzeRequest& request) = 0;
};

}  // namespace kovu::gp
