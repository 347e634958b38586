/*
 * Counts the open scopes per thread, so nested ones hold until the outermost is destroyed.
 */
#include "platform/store/read_in_place.h"

namespace kovu {
namespace {

thread_local int scopes = 0;

}  // namespace

ReadInPlaceScope::ReadInPlaceScope() { ++scopes; }
ReadInPlaceScope::~ReadInPlaceScope() { --scopes; }
bool ReadInPlaceScope::OnThisThread() { return scopes > 0; }

}  // namespace kovu
