/*
 * Keeps one copy of the fitting settings for the whole process, empty at first; a null passed to
 * the setter leaves it as it is.
 */
#include "gui/view/autofitdefaults.h"

#include <optional>

#include "text/zptlautofit.h"

namespace {

std::optional<ZPAutofitSettings>& kept() {
  static std::optional<ZPAutofitSettings> settings;
  return settings;
}

}  // namespace

void SetDefaultAutofitSettings(const ZPAutofitSettings* settings) {
  if (settings) kept() = *settings;
}

bool GetDefaultAutofitSettings(ZPAutofitSettings* settings) {
  if (!settings || !kept()) return false;
  *settings = *kept();
  return true;
}

void ClearDefaultAutofitSettings() { kept().reset(); }
