#include "platform/store/read_in_place.h"

namespace kovu {
namespace {

thread_local int scopes = 0;
thread_local int bounds_scopes = 0;

}  // namespace

ReadInPlaceScope::ReadInPlaceScope() { ++scopes; }
ReadInPlaceScope::~ReadInPlaceScope() { --scopes; }
bool ReadInPlaceScope::OnThisThread() { return scopes > 0; }

ShapeBoundsScope::ShapeBoundsScope() { ++bounds_scopes; }
ShapeBoundsScope::~ShapeBoundsScope() { --bounds_scopes; }
bool ShapeBoundsScope::OnThisThread() { return bounds_scopes > 0; }

}  // namespace kovu
