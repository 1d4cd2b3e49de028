/*
 * Gathers the calling thread's display settings and the change preferences into one value that can
 * be handed to another thread, and applies the changes setting to a document.
 */
#include "gui/view/displayswitches.h"

#include "document/zpdoc_state.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/orvalounekgui.h"
#include "pdf/zpsettings.h"

namespace {

constexpr int kShowChangesOn = 100000;

}  // namespace

PageDisplaySwitches CurrentDisplaySwitches() {
  PageDisplaySwitches s;
  s.showFields = zpGetShowFields();
  s.showOutlines = zpGetShowOutlines();
  s.showInvisibles = zpGetShowInvisibles();
  if (const AppPrefs* prefs = GetAppPrefs()) {
    s.showChanges = prefs->showChanges ? kShowChangesOn : 0;
    const ChangeColour& c = appPrefsChangeColour(prefs->changeColour);
    // Packed as 0xRRGGBB, a byte each: red 255, green 128, blue 0 give 0xFF8000.
    s.changeColour = ((c.red & 0xFF) << 16) | ((c.green & 0xFF) << 8) | (c.blue & 0xFF);
  }
  return s;
}

void ApplyShowChanges(ZPDoc* doc) {
  const AppPrefs* prefs = GetAppPrefs();
  if (doc && prefs) zpDocSetShowChanges(doc, 0, prefs->showChanges ? kShowChangesOn : 0);
}
