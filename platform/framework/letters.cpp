#include "platform/framework/letters.h"

#include <unicode/uchar.h>

namespace kovu {

bool IsLetterOrDigit(wchar_t character) { return u_isalnum(static_cast<UChar32>(character)); }

}  // namespace kovu
