#pragma once

// Classes of characters by Unicode, whatever the locale of the process: a host such as a script's interpreter may set
// one, and the command line sets none.
namespace kovu {

/// A letter or digit of any script, or a mark that belongs to one, as the accent of an é written as e and U+0301.
bool IsLetterOrDigit(wchar_t character);

}  // namespace kovu
