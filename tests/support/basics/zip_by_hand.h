#pragma once

#include <string>
#include <vector>

namespace kovu::test {

/// An entry of an archive written by hand: a folder's name ends in a slash.
struct ZipEntry {
  std::string name;
  std::string content;
  bool deflated = false;  ///< Raw deflate, as zip packs it, where false keeps the content as it is.
};

/// The bytes of a zip archive of `entries`, in order, with their central directory.
std::string ZipByHand(const std::vector<ZipEntry>& entries);

}  // namespace kovu::test
