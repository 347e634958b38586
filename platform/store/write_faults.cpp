/*
 * Counts the calls to BeforeWrite against a thread-local pointer to the living scope, so stores
 * need no handle to it and other threads go unaffected.
 */
#include "platform/store/write_faults.h"

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/store/errors.h"

namespace kovu {
namespace {

thread_local WriteFaults* active = nullptr;

}  // namespace

WriteFaults::WriteFaults(int64_t fail_at) : fail_at_(fail_at) {
  if (active) throw HrException(E_UNEXPECTED, L"Write faults are already being injected on this thread.");
  active = this;
}

WriteFaults::~WriteFaults() { active = nullptr; }

void WriteFaults::BeforeWrite(const std::filesystem::path& file) {
  // Equality fails one write only; those after it pass. A `fail_at_` of 0 never matches, as the
  // count is already 1 here.
  if (!active || ++active->tried_ != active->fail_at_) return;
  throw HrException(
      store_error::kStorage,
      Format(L"The database \"{}\" cannot be used: database or disk is full (injected).", PathText(file)));
}

}  // namespace kovu
