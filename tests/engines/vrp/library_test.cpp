#include <dlfcn.h>

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "travexor/vrp/engine/engine.h"

namespace VRP::Testing {
namespace {

/// The library as built, beside the module's: lib/ next to the folder of this program.
std::filesystem::path built_library() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "lib" / "libtravexorvrpengines.so";
}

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

}  // namespace
}  // namespace VRP::Testing
