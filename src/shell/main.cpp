#include <cstdio>
#include <cstdlib>

#include "platform/x11/x11_platform.h"
#include "shell/app.h"
#include "shell/entry.h"
#include "translation/factory.h"

namespace {

void run_app(const qm::StartOptions& start) {
  qm::App app(qm::AppOptions::from_start(start, [](const qm::Settings& s) { return qm::make_translator(s); }));
  app.run();
}

}  // namespace

int main(int argc, char** argv) {
  const int status = qm::program_main(argc, argv, run_app, qm::make_x11_platform());
  // The background threads are daemons and may still be inside a request; ending without the
  // static destructors keeps them from touching what those would free.
  std::fflush(nullptr);
  std::_Exit(status);
}
