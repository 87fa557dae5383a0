// Stand-ins until the window styles and the window frame are built.
#include "app/app.h"

namespace qm {

void App::_set_noactivate(bool) {}

void App::_exclude_from_capture() {}

void App::quit() {
  if (capture) capture->stop();
  root->quit();
}

}  // namespace qm
