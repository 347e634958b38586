#pragma once

namespace kovu {

/// Ends the process as `signal` would have without a handler, also from within that signal's own handler or while the
/// thread holds it back. Safe in a signal handler.
[[noreturn]] void EndBySignal(int signal);

}  // namespace kovu
