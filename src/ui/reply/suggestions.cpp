// Stand-ins until reply suggestions are built.
#include "app/app.h"

namespace qm {

void App::_maybe_suggest() {}

void App::render_suggestions() {}

}  // namespace qm
