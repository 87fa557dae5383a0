#include "settings/locales/locale_table.h"

namespace qm {

const LocaleTable& locale_ja() {
  static const LocaleTable table{};
  return table;
}

}  // namespace qm
