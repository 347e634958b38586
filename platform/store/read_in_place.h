#pragma once

namespace kovu {

/// While one lives on a thread, the rows that the thread's new cursors read are many and each is read once and soon:
/// a back end may read them from its file in place rather than through its cache.
class ReadInPlaceScope {
 public:
  ReadInPlaceScope();
  ReadInPlaceScope(const ReadInPlaceScope&) = delete;
  ReadInPlaceScope& operator=(const ReadInPlaceScope&) = delete;
  ~ReadInPlaceScope();

  static bool OnThisThread();
};

}  // namespace kovu
