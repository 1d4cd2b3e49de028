// The process's "C" locale, for numbers and dates that files carry whatever the user's locale.
#pragma once
#include <locale.h>

// One locale object for the process; locale objects are read-only, so threads share it. May be 0
// when the system cannot make it (callers then use the thread's locale).
locale_t dvkCLocale();

// Switches the calling thread to the C locale for the lifetime of the object.
struct DVKCLocaleScope {
  locale_t previous = static_cast<locale_t>(0);
  bool active = false;
  DVKCLocaleScope();
  ~DVKCLocaleScope();
  DVKCLocaleScope(const DVKCLocaleScope&) = delete;
  DVKCLocaleScope& operator=(const DVKCLocaleScope&) = delete;
};
