/*
 * Serves the stored outcome of a solve: picks the output spatial reference, filters messages by
 * severity, and writes points or lines to a path. The three methods run their bodies in
 * Translating, so callers see standard and HRESULT failures as SnapToRoadsError. Export asks
 * GetOutputSpatialReference for the reference and hands it on with the builder.
 */
#include "travexor/snap/snap_result_object.h"

#include "platform/com/utf8.h"
#include "travexor/snap/messages.h"
#include "travexor/snap/snap_output.h"

namespace kovu {
namespace {

template <class Body>
auto Translating(Body&& body) {
  try {
    return body();
  } catch (const HrException& failure) {
    const std::wstring text = failure.GetErrorDescription();
    throw SnapToRoadsError(failure.Code(), text.empty() ? std::string(failure.what()) : ToUtf8(text));
  } catch (const SnapToRoadsError&) {
    // An error that is already translated keeps its kind, as when GetOutputSpatialReference fails
    // inside Export.
    throw;
  } catch (const std::exception& failure) {
    throw SnapToRoadsError(SnapToRoadsErrorKind::kOther, failure.what());
  }
}

/// Which message types a severity keeps: 0 all, 1 warnings, 2 errors, 3 informative messages.
std::optional<Severity> KeptSeverity(int32_t severity) {
  switch (severity) {
    case 1:
      return Severity::kWarning;
    case 2:
      return Severity::kError;
    case 3:
      return Severity::kInformative;
    default:
      return std::nullopt;
  }
}

}  // namespace

Ref<SpatialReference> GPRZSnapToRoadsResult::GetOutputSpatialReference() const {
  return Translating([&] {
    if (environment_) {
      const Variant setting = environment_->GetProperty(L"outputCoordinateSystem");
      // An object in the environment wins over a text; a setting that is neither, or an empty
      // text, falls back to the reference of the network.
      if (const auto chosen = As<SpatialReference>(setting.GetObject())) return chosen;
      if (setting.Type() == VT_BSTR && !setting.Text().empty()) return SpatialReference::FromText(setting.Text());
    }
    return builder_.network_reference;
  });
}

Ref<Messages> GPRZSnapToRoadsResult::GetMessages(int32_t severity) const {
  return Translating([&] {
    if (severity < 0 || severity > 3) throw HrException(E_INVALIDARG, Message::InvalidMessageSeverity());
    if (!builder_.messages) return Ref<Messages>();
    const std::optional<Severity> kept = KeptSeverity(severity);
    // Each call fills a new collection, so the builder's own list stays as it is; without a list
    // the answer is null.
    const auto chosen = Make<Messages>();
    for (const GPMessage& message : builder_.messages->All()) {
      if (!kept || message.severity == *kept) chosen->Add(message);
    }
    return chosen;
  });
}

void GPRZSnapToRoadsResult::Export(int32_t output, std::wstring_view catalog_path) const {
  Translating([&] {
    const Ref<SpatialReference> reference = GetOutputSpatialReference();
    if (output == kSnapOutputPoints) return snap::WriteSnappedPoints(builder_, catalog_path, reference);
    if (output == kSnapOutputLines) return snap::WriteSnappedLines(builder_, catalog_path, reference);
    throw HrException(E_NOTIMPL);
  });
}

}  // namespace kovu
