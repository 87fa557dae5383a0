// The child of the crash guard tests: the real start-up with an application whose start throws.
#include <cstdio>
#include <stdexcept>

#include "platform/x11/x11_platform.h"
#include "shell/entry.h"

int main() {
  const char* argv[] = {"quillmot", "--demo", nullptr};
  const auto start = [](const qm::StartOptions&) { throw std::runtime_error("the window could not be built"); };
  const int status = qm::program_main(2, const_cast<char**>(argv), start, qm::make_x11_platform());
  std::fflush(nullptr);
  return status;
}
