// Lists 2000 tests as a gtest program does. Two listings at once meet before they answer: each waits a few seconds
// for the other, so that two CTest runs that list the tests together write their files at the same time.
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) != "--gtest_list_tests") return 0;
  const auto arrivals = std::filesystem::path(argv[0]).parent_path() / "arrivals";
  std::filesystem::create_directories(arrivals);
  std::ofstream(arrivals / std::to_string(getpid()));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::distance(std::filesystem::directory_iterator(arrivals), std::filesystem::directory_iterator()) < 2 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (int suite = 0; suite < 10; ++suite) {
    std::cout << "Suite" << suite << ".\n";
    for (int test = 0; test < 200; ++test) std::cout << "  Test" << test << "\n";
  }
}
