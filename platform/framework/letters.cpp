/*
 * Joins ICU's alphanumeric test with its mask of mark categories, since u_isalnum alone rejects
 * marks.
 */
#include "platform/framework/letters.h"

#include <unicode/uchar.h>

namespace kovu {

bool IsLetterOrDigit(wchar_t character) {
  const auto c = static_cast<UChar32>(character);
  return u_isalnum(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

}  // namespace kovu
