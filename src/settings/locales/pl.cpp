#include "settings/locales/locale_table.h"

namespace qm {

const LocaleTable& locale_pl() {
  static const LocaleTable table{};
  return table;
}

}  // namespace qm
