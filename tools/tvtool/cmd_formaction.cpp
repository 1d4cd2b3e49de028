// tvtool form-action: what the buttons of a form do, run on a named field and saved.
//
//   tvtool form-action IN OUT FIELD reset|hide|show
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpformaction.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "runtime/diag.h"

#include "tools/tvtool/formpages.h"
#include "tools/tvtool/tvtool.h"

namespace {

// The name is copied before the engine's string is freed, and a null name becomes an empty string.
// formAction compares this name with FIELD, and reset uses it to tell fields apart.
std::string fullName(ZPAcroForm* r) {
  char* name = zpFieldGetFullName(zpAcroFormGetTerminalField(r));
  std::string out = name ? name : "";
  free(name);
  return out;
}

// Link and icon buttons count by their kind alone. A plain button needs the push flag set and the
// radio flag clear, so one with both flags is reset as a field that holds a value.
bool isPushButton(ZPAcroForm* r) {
  const uint8_t kind = zpAcroFormGetType(r);
  return kind == ZPFIELD_LINK_BUTTON || kind == ZPFIELD_ICON_BUTTON ||
         (kind == ZPFIELD_BUTTON && (r->flags & ZPFIELD_PUSHBUTTON) && !(r->flags & ZPFIELD_RADIO));
}

// Page numbers count from 0 in the engine and from 1 in the output. The corners are printed left,
// bottom, right, top.
std::string widgetText(ZPAcroForm* r) {
  const ZPRect& b = *zpAcroFormGetRect(r);
  return "widget page " + std::to_string(zpAcroFormGetPageNum(r) + 1) + " [" + tvtoolNumber(b.left) + " " +
         tvtoolNumber(b.bottom) + " " + tvtoolNumber(b.right) + " " + tvtoolNumber(b.top) + "]";
}

// Needs at least one match in found, which formAction makes sure of. The first match alone decides
// between running the button's action and resetting each match in turn.
int reset(TvArgs& args, ZPDoc* doc, TvFormPages& held, const std::vector<std::pair<ZPPage*, ZPAcroForm*>>& found) {
  ZPAcroForm* first = found.front().second;
  if (isPushButton(first)) {
    if (zpAcroFormGetActionType(first) != ZPFIELD_ACTION_RESET) {
      tvtoolUsageError(args.command, "the push button '%s' carries no reset action", args.positional[2]);
      return TVTOOL_USAGE_REFUSED;
    }
    if (int rc = zpAcroFormExecuteResetAction(doc, first)) return rc;
  } else {
    for (auto [page, r] : found)
      if (int rc = zpAcroFormResetField(page, r)) return rc;
  }
  // The fields that went back to their defaults, each once, in page order.
  std::vector<std::string> done;
  // Goes through all held pages instead of found, since a button's action can reset fields other
  // than the button. Two dirty widgets named "a" and one named "b" print two lines, not three.
  for (ZPPage* page : held.pages)
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r)) {
      if (!zpAcroFormIsDirty(r)) continue;
      const std::string name = fullName(r);
      bool seen = false;
      for (const std::string& d : done) seen = seen || d == name;
      if (!seen) done.push_back(name);
    }
  for (const std::string& name : done) printf("reset: %s\n", name.c_str());
  // Set by the refresh when the form has to ask for appearances.
  bool asked = false;
  if (int rc = held.refreshAppearances(doc, &asked)) return rc;
  if (asked) printf("need-appearances: true\n");
  return 0;
}

int hideOrShow(ZPDoc* doc, const std::vector<std::pair<ZPPage*, ZPAcroForm*>>& found, bool hide) {
  for (auto [page, r] : found) {
    (void)page;
    // Only the bits concerned change. With PDF's values of 2 for Hidden, 4 for Print and 32 for
    // NoView, show turns 38 into 4, and hide turns 4 into 6.
    uint32_t flags = zpAcroFormGetAnnotFlags(r);
    // Shown means shown: a widget hidden from the screen alone (NoView) shows as well.
    flags = hide ? flags | ZPANNOTFLAG_HIDDEN : flags & ~uint32_t(ZPANNOTFLAG_HIDDEN | ZPANNOTFLAG_NOVIEW);
    // Tells whether the flags really differed: a widget that is already as asked does not mark the
    // document modified and is printed with "(already)".
    int32_t changed = 0;
    if (int rc = zpAcroFormSetAnnotFlags(r, flags, &changed)) return rc;
    if (changed) zpDocSetModified(doc);
    printf("%s: %s%s\n", hide ? "hidden" : "shown", widgetText(r).c_str(), changed ? "" : " (already)");
  }
  return 0;
}

int formAction(TvArgs& args) {
  const std::string name = args.positional[2];
  const std::string what = args.positional[3];
  // Checked before the document is opened, so past this point anything but "reset" and "hide"
  // means show.
  if (what != "reset" && what != "hide" && what != "show")
    return tvtoolUsageError(args.command, "'%s' is not reset, hide or show", what.c_str());
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    // Declared before found, and so destroyed after it, because found keeps plain pointers to the
    // held pages and their fields.
    TvFormPages held;
    if (int rc = held.takeAll(doc, true)) return rc;
    // Gathers every match, not just the first: a field with widgets on pages 1 and 3 gives two
    // pairs, and hide or show then reaches both.
    std::vector<std::pair<ZPPage*, ZPAcroForm*>> found;
    for (ZPPage* page : held.pages)
      for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
        if (fullName(r) == name) found.push_back({page, r});
    // Also guards reset, which takes the front of found without looking.
    if (found.empty()) {
      tvtoolUsageError(args.command, "%s has no field named '%s'", args.positional[0], name.c_str());
      return TVTOOL_USAGE_REFUSED;
    }
    if (what == "reset") return reset(args, doc, held, found);
    return hideOrShow(doc, found, what == "hide");
  });
}

// formAction reads the field from the third argument and the action from the fourth, so the order
// of the names here has to stay in step with it.
TvCommandRegistration registration(
    {"form-action", "IN OUT FIELD reset|hide|show", "reset, hide or show a form field and save",
     "FIELD is a field's full name as form-fields prints it.\n"
     "reset sets the field back to its default value (its DV; without one a text is emptied, a\n"
     "choice deselected, a check box or radio group turned Off) and prints 'reset: NAME'. For a push\n"
     "button, which holds no value, reset runs the button's ResetForm action instead: every field\n"
     "the action names (all fields when it names none, or all it does not name when it excludes)\n"
     "goes back to its default, a 'reset: NAME' line each. A push button without a reset action is\n"
     "refused. The fields reset get appearances as form-set gives them ('appearance: NAME written',\n"
     "a combo box's 'removed'; a check box or radio button keeps the appearance of its state), and\n"
     "where none is left to show a value the form's NeedAppearances is set ('need-appearances: true').\n"
     "hide sets the Hidden flag of each widget of the field, show clears it (and NoView), one line\n"
     "'hidden: widget page P [LEFT BOTTOM RIGHT TOP]' or 'shown: ...' each ('(already)' when the\n"
     "flag was as asked).\n",
     {"IN", "OUT", "FIELD", "ACTION"}, 4, 4, {}, true, formAction});

}  // namespace
