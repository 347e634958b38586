/*
 * Keeps the latest status of a solve and reports failures as error messages, with a general text
 * for empty ones.
 */
#include "travexor/snap/result_builder.h"

#include "travexor/snap/messages.h"

namespace kovu::snap {

void SnapToRoadsResultBuilder::RecordStatus(HRESULT code, std::wstring_view text) {
  if (Failed(code) && messages) {
    messages->AddError(code, text.empty() ? std::wstring(Message::GeneralFailure()) : std::wstring(text));
  }
  status = code;
}

}  // namespace kovu::snap
