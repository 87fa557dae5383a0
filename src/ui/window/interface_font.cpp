#include "ui/window/interface_font.h"

#include "settings/tables.h"

namespace qm {
namespace {

std::string& family() {
  static std::string f = FONT;
  return f;
}

}  // namespace

const std::string& interface_font() { return family(); }

void set_interface_font(std::string f) { family() = std::move(f); }

}  // namespace qm
