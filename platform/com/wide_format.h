#pragma once

// fmt's formatter of wide text, compiled once (wide_format.cpp) instead of in every file that sees <fmt/xchar.h>:
// that header's inline functions make g++ instantiate the whole formatter in each file, used or not. The narrow
// formatter is compiled into the fmt library already. The declarations repeat fmt 9's own, so other versions skip them.

#include <fmt/xchar.h>

#if FMT_VERSION >= 90000 && FMT_VERSION < 100000
FMT_BEGIN_NAMESPACE
FMT_BEGIN_DETAIL_NAMESPACE
extern template void vformat_to<wchar_t>(buffer<wchar_t>&, basic_string_view<wchar_t>,
                                         basic_format_args<FMT_BUFFER_CONTEXT(wchar_t)>, locale_ref);
extern template void vformat_to<char>(buffer<char>&, basic_string_view<char>,
                                      basic_format_args<FMT_BUFFER_CONTEXT(char)>, locale_ref);
FMT_END_DETAIL_NAMESPACE
FMT_END_NAMESPACE
#endif
