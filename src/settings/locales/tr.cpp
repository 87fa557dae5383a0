#include "settings/locales/locale_table.h"

namespace qm {

const LocaleTable& locale_tr() {
  static const LocaleTable table{};
  return table;
}

}  // namespace qm
