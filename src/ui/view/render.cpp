// Stand-ins until the chat view and the tab bar are built.
#include "app/app.h"

namespace qm {

void App::render() {}

void App::rebuild_tabs() {}

}  // namespace qm
