#include "travexor/server/rest/record_set_json.h"

#include "platform/geoprocessing/gp_server.h"
#include "platform/store/table.h"

namespace kovu {

Json RestRecordSet(Table& table, const RestRecordSetOptions& options) {
  const GeometryDef* geometry = table.GetGeometryDef();
  return gp::RecordSetToJson(table, {.fields = options.fields,
                                     .with_z = geometry && geometry->has_z && options.return_z,
                                     .with_m = geometry && geometry->has_m,
                                     .output_reference = options.output_reference});
}

}  // namespace kovu
