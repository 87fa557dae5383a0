// The child of the crash guard tests: the real start-up with an application whose start throws.
#include <cstdio>
#include <stdexcept>

#include "settings/startup.h"

int main() {
  const char* argv[] = {"quillmot", "--demo", nullptr};
  const int status = qm::program_main(2, const_cast<char**>(argv), [](const qm::StartOptions&) {
    throw std::runtime_error("the window could not be built");
  });
  std::fflush(nullptr);
  return status;
}
