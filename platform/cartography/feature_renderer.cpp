/*
 * Streams a renderer value as one JSON text, so Load expects to find just the single string that
 * Save wrote.
 */
#include "platform/cartography/feature_renderer.h"

#include "platform/cartography/definition_json.h"
#include "platform/framework/object_stream.h"

namespace kovu::carto {

void StoredRenderer::Save(ObjectStream& stream) const { stream.Write(RendererToJson(renderer).ToString()); }

void StoredRenderer::Load(ObjectStream& stream) {
  renderer = RendererFromJson(Json::Parse(stream.Read<std::wstring>()));
}

}  // namespace kovu::carto
