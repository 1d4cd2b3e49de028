/*
 * Builds one "C" locale on first use and lends it to a thread until the scope object restores the
 * previous one.
 */
#include "runtime/clocale.h"

locale_t dvkCLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

DVKCLocaleScope::DVKCLocaleScope() {
  if (locale_t loc = dvkCLocale()) {
    previous = uselocale(loc);
    active = previous != static_cast<locale_t>(0);
  }
}

DVKCLocaleScope::~DVKCLocaleScope() {
  if (active) uselocale(previous);
}
