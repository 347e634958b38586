/*
 * Compiles fmt 9's wide-character vformat_to here once, which the extern declaration in the header
 * counts on.
 */
#include "platform/com/wide_format.h"

#if FMT_VERSION >= 90000 && FMT_VERSION < 100000
FMT_BEGIN_NAMESPACE
FMT_BEGIN_DETAIL_NAMESPACE
template void vformat_to<wchar_t>(buffer<wchar_t>&, basic_string_view<wchar_t>,
                                  basic_format_args<FMT_BUFFER_CONTEXT(wchar_t)>, locale_ref);
FMT_END_DETAIL_NAMESPACE
FMT_END_NAMESPACE
#endif
