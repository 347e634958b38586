#include "travexor/directions/output/output_classes.h"

namespace kovu::DirectionsX {

void CreateDirectionFeatureClasses(const OutputClassRequest&, std::wstring_view, std::wstring_view, bool) {
  NotAvailable(L"directions outputs");
}

void CreateDirectionsTextClass(const OutputClassRequest&, std::wstring_view) { NotAvailable(L"directions outputs"); }

}  // namespace kovu::DirectionsX
