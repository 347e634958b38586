// Compiles the sources of the directions texts into Strings.bin.

#include <filesystem>
#include <iostream>
#include <span>

#include "platform/framework/files.h"
#include "travexor/directions/compiler/resource_writer.h"

namespace kovu::travexor::directions::compiler {
namespace {

// The variants are listed once and shared by the languages. Everything is compiled before the
// output is touched, so a mistake in the last language leaves an existing file as it was.
void Compile(const std::filesystem::path& output, const char* text_types, std::span<char*> language_files) {
  const VariantTable variants = ListVariants(ReadSource(text_types));
  std::vector<Language> languages;
  for (const char* file : language_files) languages.push_back(CompileLanguage(ReadSource(file), variants));
  // A bare "Strings.bin" has an empty parent path; made absolute, it yields the current directory.
  std::filesystem::create_directories(std::filesystem::absolute(output).parent_path());
  WriteFile(output, WriteResourceFile(languages));
}

}  // namespace
}  // namespace kovu::travexor::directions::compiler

int main(int argc, char** argv) {
  // The program's own name counts too, so 4 means at least one language.
  if (argc < 4) {
    std::cerr << "usage: compile_directions OUTPUT TEXT_TYPES LANGUAGE...\n";
    return 2;
  }
  try {
    kovu::travexor::directions::compiler::Compile(argv[1], argv[2], {argv + 3, argv + argc});
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << '\n';
    return 1;
  }
}
