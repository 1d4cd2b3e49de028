// tvtool form-restyle: rebuilds the appearances of a check box or radio group.
//
//   tvtool form-restyle IN OUT NAME [--caption C]
//
// Every widget of the field NAME gets its four state appearances (normal and down, off and on)
// built again from its colours, border width and check style; --caption sets the style first.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpcheckbox.h"
#include "document/zpdocapi.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"

#include "tools/tvtool/formpages.h"
#include "tools/tvtool/tvtool.h"

namespace {

// Returns a copy so that the allocated name can be freed here; a null name becomes an empty
// string, which equals NAME only if that is empty too.
std::string fullNameOf(ZPAcroForm* r) {
  char* name = zpFieldGetFullName(zpAcroFormGetTerminalField(r));
  std::string out = name ? name : "";
  free(name);
  return out;
}

// Works in three passes over the open document: collect the matching widgets, check them all, then
// change them. A refusal for the wrong kind of field therefore comes before any widget has been
// touched.
int restyle(TvArgs& args) {
  const std::string name = args.positional[2];
  const char* caption = args.value("caption");
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    // The pages stay held until the lambda returns, so the page and widget pointers gathered in
    // found remain usable through the later passes.
    TvFormPages held;
    if (int rc = held.takeAll(doc, true)) return rc;
    std::vector<std::pair<ZPPage*, ZPAcroForm*>> found;
    // A radio group has a widget for each button and these may lie on different pages, so every
    // page is searched and each match keeps its page, which the update needs.
    for (ZPPage* page : held.pages)
      for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
        if (fullNameOf(r) == name) found.push_back({page, r});
    if (found.empty()) {
      DVKERR(DVK_ERR_DOES_NOT_EXIST, "no page shows a field named '%s'", name.c_str());
      return int(DVK_ERR_DOES_NOT_EXIST);
    }
    // Push buttons share the button type with check boxes and radio buttons, so the flag has to be
    // tested as well.
    for (auto [page, r] : found)
      if (zpAcroFormGetType(r) != ZPFIELD_BUTTON || (r->flags & ZPFIELD_PUSHBUTTON)) {
        tvtoolUsageError(args.command, "the field '%s' is not a check box or radio group", name.c_str());
        return TVTOOL_USAGE_REFUSED;
      }
    for (auto [page, r] : found) {
      // The caption goes in before the update because the appearances are drawn from it. Without
      // --caption the pointer is null and the widget's present style is used.
      if (caption)
        if (int rc = zpAcroFormSetCaption(doc, r, caption, nullptr)) return rc;
      if (int rc = zpAcroFormUpdateCheckBox(page, r)) return rc;
      const ZPRect* rect = zpAcroFormGetRect(r);
      // The stored page number counts from 0, so page 0 prints as 1. A widget with no on-state
      // prints "-".
      printf("restyled: widget page %u [%g %g %g %g] on %s\n", zpAcroFormGetPageNum(r) + 1, rect->left, rect->bottom,
             rect->right, rect->top, r->onState ? zpNameGetStr(r->onState) : "-");
    }
    return 0;
  });
}

TvCommandRegistration restyling({"form-restyle", "IN OUT NAME [--caption C]",
                                  "rebuild the appearances of a check box or radio group and save",
                                  "NAME is the field's full name. Each widget gets its normal and down appearances,\n"
                                  "off and on, built again from its background and border colours, border width and\n"
                                  "check style (its caption: 4 check, l circle, n square, 8 cross, u diamond, H star;\n"
                                  "none: a check mark for a check box, a dot for a radio button). --caption C sets the\n"
                                  "style first. A widget keeps its on-state name. Prints\n"
                                  "'restyled: widget page P [LEFT BOTTOM RIGHT TOP] on ON' per widget. An unknown\n"
                                  "style is the engine's error 35 and nothing is saved.",
                                  {"IN", "OUT", "NAME"}, 3, 3, {{"caption", 1, nullptr}}, true, restyle});

}  // namespace
