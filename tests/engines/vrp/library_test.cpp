#include <dlfcn.h>

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "travexor/vrp/engine/engine.h"
#include "travexor/vrp/engine/engine_library.h"

namespace VRP::Testing {
namespace {

/// The folder of the libraries as built: lib/ beside the folder of this program.
std::filesystem::path built_libraries() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "lib";
}

std::filesystem::path built_library() { return built_libraries() / "libtravexorvrpengines.so"; }

TEST(EngineLibrary, ExportsTheEngineMediumDensityAndNoOther) {
  void* library = dlopen(built_library().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto create = reinterpret_cast<Create_engine_function>(dlsym(library, kCreateEngineExport));
  ASSERT_NE(create, nullptr);
  {
    const std::unique_ptr<Engine> engine(create("MediumDensity", 13, std::pmr::get_default_resource()));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->name(), L"MediumDensity");
    EXPECT_EQ(create("MediumDensit", 12, std::pmr::get_default_resource()), nullptr);
    EXPECT_EQ(create("Other", 5, std::pmr::get_default_resource()), nullptr);
  }
  // Only the factory is visible: the engine's own code cannot clash with the module's copy of the model.
  EXPECT_EQ(dlsym(library, "_ZN3VRP14VRPProblemData15FinalizeProblemEv"), nullptr);
  dlclose(library);
}

TEST(EngineLibrary, LoadsOnlyByFullPathAndOnlyLibrariesWithTheExport) {
  auto* memory = std::pmr::get_default_resource();
  EXPECT_TRUE(Library_engine::load(built_library(), "MediumDensity", memory));
  EXPECT_FALSE(Library_engine::load("libtravexorvrpengines.so", "MediumDensity", memory));
  EXPECT_FALSE(Library_engine::load(built_libraries() / "missing.so", "MediumDensity", memory));
  EXPECT_FALSE(Library_engine::load(built_libraries() / "libtravexor_platform_com.so", "MediumDensity", memory));
  EXPECT_FALSE(Library_engine::load(built_library(), "Other", memory));
}

TEST(EngineLibrary, AnEngineIsDestroyedBeforeItsLibraryIsReleased) {
  // As two solves in a row, the second of which cannot load the library: the first engine is still held when the
  // load fails. Were its library released first, destroying it would run code that is no longer mapped.
  auto* memory = std::pmr::get_default_resource();
  std::optional<Library_engine> held = Library_engine::load(built_library(), "MediumDensity", memory);
  ASSERT_TRUE(held);
  held = Library_engine::load(built_library(), "MediumDensity", memory);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->engine().name(), L"MediumDensity");
  held = Library_engine::load(built_libraries() / "missing.so", "MediumDensity", memory);
  EXPECT_FALSE(held);
}

}  // namespace
}  // namespace VRP::Testing
