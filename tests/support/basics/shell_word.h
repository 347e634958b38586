#pragma once

#include <filesystem>
#include <string>

namespace kovu::test {

/// A path as one word of a shell command, whatever blanks or quotes its name holds, as a temporary folder's may.
inline std::string ShellWord(const std::filesystem::path& path) {
  std::string word = "'";
  for (const char c : path.string()) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace kovu::test
