// Writes the example town into a new database.

#include <cstdio>
#include <exception>

#include "examples/town/town.h"
#include "platform/com/utf8.h"
#include "platform/store/catalog.h"

int main(int argc, char** argv) {
  // A wrong call returns 2 and a failure while writing returns 1, so a calling script can tell the
  // two apart.
  if (argc != 2) {
    std::fputs("Usage: make_town DATABASE.lms\n", stderr);
    return 2;
  }
  try {
    kovu::town::WriteTown(*kovu::CreateWorkspace(kovu::FromUtf8(argv[1])));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
