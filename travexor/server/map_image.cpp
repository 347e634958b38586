#include "travexor/server/map_image.h"

#include "platform/cartography/layer.h"
#include "platform/cartography/map_server.h"
#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/server.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/layer/document/layer.h"
#include "travexor/server/messages.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/service_limits.h"

namespace kovu {
namespace {

constexpr std::wstring_view kSolveSource = L"RZServer.Solve";
/// How much more than its area of interest a picture of a layer shows.
constexpr double kAreaOfInterestRatio = 1.1;

/// Shows the solved context in the map's layer of the same name while it lives, and the layer's own afterwards.
class SolvedContextInMap {
 public:
  SolvedContextInMap(carto::Layer* map_layer, IRZLayer& solved) {
    const auto shown = As<IRZLayer>(map_layer);
    if (!shown || SameObject(shown.get(), &solved)) return;
    original_ = Get(shown, &IRZLayer::get_Context);
    const Ref<IRZContext> context = Get(&solved, &IRZLayer::get_Context);
    if (!original_ || !context) return;
    Check(shown->ReplaceContext(context));
    shown_ = shown;
  }
  ~SolvedContextInMap() {
    if (shown_) shown_->ReplaceContext(original_);
  }
  SolvedContextInMap(const SolvedContextInMap&) = delete;
  SolvedContextInMap& operator=(const SolvedContextInMap&) = delete;

 private:
  Ref<IRZLayer> shown_;
  Ref<IRZContext> original_;
};

/// The layer's area of interest and a tenth more, as the map area of a picture of it.
Ref<Geometry> MapAreaOf(IRZLayer& layer) {
  auto* rz_layer = dynamic_cast<RZLayer*>(&layer);
  const Ref<Geometry> area = rz_layer ? rz_layer->AreaOfInterest() : nullptr;
  if (!area || area->IsEmpty() || area->Bounds().IsEmpty()) {
    throw HrException(kEmptyMapExtent, Message::EmptyMapExtent());
  }
  return MakeEnvelope(area->Bounds().Scaled(kAreaOfInterestRatio), area->GetSpatialReference());
}

}  // namespace

Ref<carto::ImageDescription> CreateDefaultImageDescription() {
  const auto image = Make<carto::ImageDescription>();
  image->format = carto::ImageFormat::kPng;
  image->return_type = carto::ImageReturnType::kData;
  image->width = 100;
  image->height = 100;
  image->dpi = 150;
  return image;
}

Ref<carto::MapDescription> GetDefaultMapDescription(carto::MapServer* server) {
  if (!server) return nullptr;
  const Ref<carto::MapDescription> description = server->DefaultMapDescription();
  description->honor_scale_ranges = false;
  return description;
}

Ref<carto::MapImage> ExportMapImage(const MapImageSource& source, IRZServerSolverParams& parameters) {
  const int64_t start = PerformanceMetrics::Now();
  Ref<carto::ImageDescription> image =
      As<carto::ImageDescription>(Get(&parameters, &IRZServerSolverParams::get_ImageDescription));
  if (!image) image = CreateDefaultImageDescription();
  const auto given = As<carto::MapDescription>(Get(&parameters, &IRZServerSolverParams::get_MapDescription));
  // The request's own description is not changed: a copy gets the map area.
  const Ref<carto::MapDescription> map = given ? CloneOf(given) : GetDefaultMapDescription(source.server);
  if (!map) throw HrException(kNoMapDescription, Message::NoMapDescription());
  if (!map->map_area || map->map_area->IsEmpty()) map->map_area = MapAreaOf(source.layer);
  if (!source.server) throw HrException(kNoMapServer, Message::NoMapServer());

  Ref<carto::MapImage> picture;
  if (As<IRZLayer>(source.map_layer)) {
    const SolvedContextInMap solved(source.map_layer, source.layer);
    picture = source.server->ExportMapImage(*map, *image);
  } else if (source.map_layer) {
    // A layer of the map that cannot take another context, such as one of the project's own analyses: the published
    // layer is drawn in its place.
    const carto::MapServer::StandIn solved{source.map_layer->Name(), *Require<carto::Layer>(&source.layer)};
    picture = source.server->ExportMapImage(*map, *image, {&solved, 1});
  } else {
    picture = source.server->ExportMapImage(*map, *image);
  }
  LogToHost(source.host, ServerLogLevel::kFine, kSolveSource, kMapImageLogCode, Message::GeneratedMapImage(source.name),
            static_cast<double>(PerformanceMetrics::Now() - start) / 1e7);
  return picture;
}

}  // namespace kovu
