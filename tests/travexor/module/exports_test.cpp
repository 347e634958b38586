/*
 * Tests the library at its outer edge: the C entry points that a host calls and the set of names
 * it exports. The first tests call tool functions with too few parameters and expect an error code
 * with no message added. The last one finds the library file through the address of one of its own
 * functions, reads the file's ELF dynamic symbol table and compares the names defined there with a
 * fixed list. An entry point that is added or removed therefore needs a change to that list too.
 */
#include "travexor/module/exports.h"

#include <dlfcn.h>
#include <elf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/framework/files.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/track_cancel.h"
#include "platform/geoprocessing/data_type.h"
#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/parameter.h"

namespace kovu {
namespace {

TEST(BuildOpenLRCacheExports, AHostThatPassesTooFewParametersGetsEUnexpectedAndNoMessage) {
  gp::Parameters parameters({gp::Parameter{.name = L"in_network_dataset", .type = gp::StringType()}});
  gp::Environment environment;
  const Ref<Messages> messages = Make<Messages>();
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  EXPECT_EQ(BuildOpenLRCache_Execute(&parameters, cancel, &environment, messages), E_UNEXPECTED);
  EXPECT_EQ(BuildOpenLRCache_Validate(&parameters, true, &environment, messages), E_UNEXPECTED);
  // A null parameter list gets the same answer as one that is too short.
  EXPECT_EQ(BuildOpenLRCache_Execute(nullptr, cancel, &environment, messages), E_UNEXPECTED);
  // The refusal travels in the return code alone; the message list stays empty.
  EXPECT_TRUE(messages->All().empty());
}

// The host's tool runner finds these by their names in the library.
TEST(ToolExports, AreFoundByNameAndRefuseAHostThatPassesTooFewParameters) {
  for (const char* name :
       {"DeleteNetworkAnalysisLayer_UpdateMessages", "DeleteNetworkAnalysisLayer_Execute", "BuildOpenLRCache_Validate",
        "BuildOpenLRCache_Execute", "DissolveNetwork_Validate", "DissolveNetwork_Execute",
        "MakeLastMileDeliveryAnalysisLayer_Validate", "MakeLastMileDeliveryAnalysisLayer_Execute"}) {
    // The search is by the exact string, so a C++ mangled name would not be found. RTLD_DEFAULT
    // looks through the objects loaded in global scope, which the library has to be among.
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
  }
  gp::Parameters parameters({gp::Parameter{.name = L"in_network_dataset", .type = gp::StringType()}});
  gp::Environment environment;
  const Ref<Messages> messages = Make<Messages>();
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  EXPECT_EQ(DissolveNetwork_Validate(&parameters, true, &environment, messages), E_UNEXPECTED);
  EXPECT_EQ(DissolveNetwork_Execute(&parameters, cancel, &environment, messages), E_UNEXPECTED);
  EXPECT_EQ(MakeLastMileDeliveryAnalysisLayer_Validate(&parameters, true, &environment, messages), E_UNEXPECTED);
  EXPECT_EQ(MakeLastMileDeliveryAnalysisLayer_Execute(&parameters, cancel, &environment, messages), E_UNEXPECTED);
  EXPECT_TRUE(messages->All().empty());
}

/// The names that a library file defines for others to bind to.
std::set<std::string> DefinedDynamicNames(const std::string& image) {
  std::set<std::string> names;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  // The section table is reached by its offset from the start of the file, so the image must be
  // the file's bytes and not the mapped library. The caller checks the size and the magic number
  // first.
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    // The dynamic table is the one the loader binds against; the full symbol table also lists
    // internal names and may be stripped.
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link is the index of the section that holds its strings.
    const char* strings = image.data() + sections[sections[i].sh_link].sh_offset;
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
    for (size_t j = 0; j < sections[i].sh_size / sizeof(Elf64_Sym); ++j) {
      const Elf64_Sym& symbol = symbols[j];
      // Undefined symbols are what the library imports, and local ones cannot be bound to from
      // outside.
      if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND(symbol.st_info) == STB_LOCAL) continue;
      // Hidden, internal and protected symbols are passed over, and so are entries without a name.
      if (ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT || !*(strings + symbol.st_name)) continue;
      names.insert(strings + symbol.st_name);
    }
  }
  return names;
}

// Whatever else the library is built of stays inside it, so that a host's own code never binds to it by chance.
TEST(LibraryExports, AreTheEntryPointsAlone) {
  Dl_info library{};
  // Unlike most calls of its kind, dladdr returns zero on failure. Any function inside the library
  // would do as the address.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&DllGetClassObject), &library), 0);
  const std::string image = ReadFile(library.dli_fname);
  ASSERT_GT(image.size(), sizeof(Elf64_Ehdr));
  ASSERT_EQ(std::memcmp(image.data(), ELFMAG, SELFMAG), 0);
  // The matcher fails on a missing name as well as on an extra one, so a symbol that leaks out of
  // a helper shows up here.
  EXPECT_THAT(DefinedDynamicNames(image),
              testing::UnorderedElementsAre(
                  "DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer",
                  "kovuDllRegisterServer", "kovuDllUnregisterServer", "DeleteNetworkAnalysisLayer_UpdateMessages",
                  "DeleteNetworkAnalysisLayer_Execute", "BuildOpenLRCache_Validate", "BuildOpenLRCache_Execute",
                  "DissolveNetwork_Validate", "DissolveNetwork_Execute", "MakeLastMileDeliveryAnalysisLayer_Validate",
                  "MakeLastMileDeliveryAnalysisLayer_Execute"))
      << library.dli_fname;
}

}  // namespace
}  // namespace kovu
