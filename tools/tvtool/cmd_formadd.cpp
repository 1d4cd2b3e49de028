// tvtool form-add and form-paste: new form fields drawn on a page, and a field's widget pasted as a
// new field.
//
//   tvtool form-add IN OUT PAGE KIND X0,Y0,X1,Y1 [--name NAME] [--group NAME]
//   tvtool form-paste IN OUT NAME PAGE [X0,Y0,X1,Y1]
//
// Both print 'added: KIND "FULLNAME" page P [LEFT BOTTOM RIGHT TOP] on ON' (ON the button's on
// state, '-' for other kinds) and save OUT.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "annots/zpacroform.h"
#include "annots/zpformcreate.h"
#include "annots/zpwidgetpaste.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"

#include "tools/tvtool/formpages.h"
#include "tools/tvtool/tvtool.h"

namespace {

// Ties a KIND word of the command line to the engine's constant for it. The table is read both
// ways: addField goes from word to kind, wordOf from kind to word.
struct KindName {
  const char* word;
  uint32_t kind;
};
// No entry may have the kind 0, since addField takes 0 to mean that no word matched. A new entry
// also needs its word in the usage error and in the help text below, which spell the list out.
constexpr KindName kKinds[] = {{"text", ZPNEWFIELD_TEXT},   {"check", ZPNEWFIELD_CHECKBOX},  {"radio", ZPNEWFIELD_RADIO},
                               {"combo", ZPNEWFIELD_COMBO}, {"list", ZPNEWFIELD_LISTBOX},    {"button", ZPNEWFIELD_BUTTON},
                               {"signature", ZPNEWFIELD_SIGNATURE}};

// The fallback can only matter for form-paste, whose kind comes from the engine; form-add takes
// its kind from the table itself.
const char* wordOf(uint32_t kind) {
  for (const KindName& k : kKinds)
    if (k.kind == kind) return k.word;
  return "text";
}

// The engine hands over an allocated string that must be released with free(), so it is copied
// first. A null result reads as an empty name.
std::string fullName(ZPAcroForm* r) {
  char* name = zpFieldGetFullName(zpAcroFormGetTerminalField(r));
  std::string out = name ? name : "";
  free(name);
  return out;
}

// Returns the first match in page order, then in the page's list order. onlyPage counts from 0,
// and a negative value searches every held page: form-add's PAGE 3 arrives as 2. The record
// belongs to its page, so held must outlive every use of the result.
ZPAcroForm* recordNamed(const TvFormPages& held, const std::string& name, int32_t onlyPage) {
  for (size_t n = 0; n < held.pages.size(); n++) {
    if (onlyPage >= 0 && int32_t(n) != onlyPage) continue;
    for (ZPAcroForm* r = zpPageGetFieldList(held.pages[n]); r; r = zpAcroFormGetNext(r))
      if (fullName(r) == name) return r;
  }
  return nullptr;
}

// The kind is passed in rather than read from the record, so check boxes and radio buttons can be
// told apart by the same constants the table uses.
void printRecord(const char* verb, uint32_t kind, ZPAcroForm* r) {
  const ZPRect& b = *zpAcroFormGetRect(r);
  const bool button = kind == ZPNEWFIELD_CHECKBOX || kind == ZPNEWFIELD_RADIO;
  // The record's page number counts from 0, the printed one from 1.
  printf("%s: %s %s page %u [%s %s %s %s] on %s\n", verb, wordOf(kind), tvtoolQuoted(fullName(r)).c_str(),
         zpAcroFormGetPageNum(r) + 1, tvtoolNumber(b.left).c_str(), tvtoolNumber(b.bottom).c_str(),
         tvtoolNumber(b.right).c_str(), tvtoolNumber(b.top).c_str(),
         button && r->onState ? zpNameGetStr(r->onState) : "-");
}

// Arguments that can be judged alone are refused before the document is opened; checks that need
// its pages or fields wait for the callback.
int addField(TvArgs& args) {
  const auto& pos = args.positional;
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", pos[2], &pageNumber)) return 2;
  uint32_t kind = 0;
  for (const KindName& k : kKinds)
    if (!strcmp(pos[3], k.word)) kind = k.kind;
  // Still 0 means that the loop found no word equal to KIND; the comparison is exact, so "Text" is
  // refused.
  if (!kind)
    return tvtoolUsageError(args.command, "KIND '%s' is not text, check, radio, combo, list, button or signature", pos[3]);
  ZPRect rect{};
  if (!tvtoolRectArg(pos[4], &rect)) return tvtoolUsageError(args.command, "'%s' is not X0,Y0,X1,Y1 with an area", pos[4]);
  const char* name = args.value("name");
  const char* group = args.value("group");
  if (name && !*name) return tvtoolUsageError(args.command, "--name is empty");
  if (group && kind != ZPNEWFIELD_RADIO) return tvtoolUsageError(args.command, "--group is for radio buttons");
  // Because the two options exclude each other, a radio button that reaches the naming step with
  // --name has started its own group.
  if (group && name) return tvtoolUsageError(args.command, "a radio button joining --group takes the group's name");
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    if (pageNumber > zpDocGetPageCount(doc)) {
      tvtoolUsageError(args.command, "PAGE %d is past the last page of %s (%d)", pageNumber, pos[0],
                       zpDocGetPageCount(doc));
      return TVTOOL_USAGE_REFUSED;
    }
    // Declared ahead of the record pointers because it keeps the pages, and with them the records,
    // alive until the result is printed.
    TvFormPages held;
    if (int rc = held.takeAll(doc, true)) return rc;
    ZPPage* page = held.pages[size_t(pageNumber - 1)];
    // All pages are searched, not just PAGE. This holds for radio buttons too: --name with an
    // existing group's name is refused, and only --group joins one.
    if (name && recordNamed(held, name, -1)) {
      tvtoolUsageError(args.command, "%s has a field named '%s' already", pos[0], name);
      return TVTOOL_USAGE_REFUSED;
    }
    // Stays null unless --group is given, and is passed on as the record whose group the new
    // button joins.
    ZPAcroForm* selected = nullptr;
    if (group) {
      selected = recordNamed(held, group, pageNumber - 1);
      // The name alone is not enough: a text field or check box of that name on the page gives the
      // same error as no field.
      if (!selected || !zpAcroFormIsRadio(selected)) {
        DVKERR(DVK_ERR_DOES_NOT_EXIST, "page %d has no radio group named '%s'", pageNumber, group);
        return int(DVK_ERR_DOES_NOT_EXIST);
      }
    }
    ZPWidgetPrefs prefs;
    zpWidgetPrefsInit(&prefs);
    ZPAcroForm* r = zpPageAddWidget(page, &prefs, kind, &rect, 0, 0, selected);
    if (!r) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
    if (name) {
      // A radio button's name is its group's.
      if (kind == ZPNEWFIELD_RADIO) {
        // The string is made in the document's own pool because the field dictionary will refer to
        // it as part of that document.
        ZPString* text = zpStringCreateFromUTF8(zpDocFile(doc)->pool, name);
        if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        if (int rc = zpDictPutString(zpAcroFormGetFieldDict(r), "T", text)) return rc;
      } else if (int rc = zpAcroFormRename(doc, r, name, nullptr)) {
        return rc;
      }
    }
    // Printed after the naming step, so the full name shown is the final one and not the default
    // the field was created with.
    printRecord("added", kind, r);
    return 0;
  });
}

int pasteField(TvArgs& args) {
  const auto& pos = args.positional;
  const std::string name = pos[2];
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", pos[3], &pageNumber)) return 2;
  ZPRect rect{};
  // The rectangle is the one optional argument, so pos[4] may be read only when a fifth argument
  // was given.
  const bool hasRect = pos.size() > 4;
  if (hasRect && !tvtoolRectArg(pos[4], &rect))
    return tvtoolUsageError(args.command, "'%s' is not X0,Y0,X1,Y1 with an area", pos[4]);
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    if (pageNumber > zpDocGetPageCount(doc)) {
      tvtoolUsageError(args.command, "PAGE %d is past the last page of %s (%d)", pageNumber, pos[0],
                       zpDocGetPageCount(doc));
      return TVTOOL_USAGE_REFUSED;
    }
    TvFormPages held;
    if (int rc = held.takeAll(doc, true)) return rc;
    // The source may be on any page. If the field has several widgets, the first one met is
    // copied.
    ZPAcroForm* copied = recordNamed(held, name, -1);
    if (!copied) {
      DVKERR(DVK_ERR_DOES_NOT_EXIST, "no page shows a field named '%s'", name.c_str());
      return int(DVK_ERR_DOES_NOT_EXIST);
    }
    // Taken from the source record and used twice: to tell the paste what to create, and to word
    // the printed line.
    const uint32_t kind = zpAcroFormGetPasteKind(copied);
    ZPDict* clipboard = zpAcroFormCopyWidgetDict(copied);
    if (!clipboard) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // The engine counts pages from 0. A null rectangle leaves the placing to the engine.
    ZPAcroForm* r = zpDocPasteWidget(doc, pageNumber - 1, clipboard, kind, hasRect ? &rect : nullptr);
    if (!r) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
    printRecord("pasted", kind, r);
    return 0;
  });
}

// Exactly five positional arguments are accepted, which is why addField indexes pos[2] to pos[4]
// without checking the size.
TvCommandRegistration adding(
    {"form-add", "IN OUT PAGE KIND X0,Y0,X1,Y1 [--name NAME] [--group NAME]", "add a form field to a page and save",
     "KIND is text, check, radio, combo, list, button or signature; X0,Y0,X1,Y1 the widget's corners in\n"
     "page space. The field gets the standard settings (Helv 12 black, no colours chosen) and the first\n"
     "free default name (Text-PAGE-N, Check Box-PAGE-N, ...; a radio button's group Group-PAGE-N),\n"
     "or --name. A radio button starts a new group of its own, or with --group NAME joins the radio\n"
     "group of that full name on the same page. The form's own default resources are kept: a font\n"
     "the field needs is added under a name they do not use. A field whose appearance cannot be\n"
     "built is not added (the engine's error). Prints\n"
     "  added: KIND \"FULLNAME\" page P [LEFT BOTTOM RIGHT TOP] on ON\n",
     {"IN", "OUT", "PAGE", "KIND", "X0,Y0,X1,Y1"}, 5, 5, {{"name", 1, nullptr}, {"group", 1, nullptr}}, true, addField});

// Four or five positional arguments are accepted, so pasteField can rely on pos[2] and pos[3].
TvCommandRegistration pasting(
    {"form-paste", "IN OUT NAME PAGE [X0,Y0,X1,Y1]", "paste a copy of a field's widget onto a page and save",
     "Copies the first widget of the field of full name NAME and pastes it onto PAGE, centred in\n"
     "X0,Y0,X1,Y1 (the page's crop box when not given), with its own copies of the appearance\n"
     "streams. A pasted radio button joins the copied one's group when PAGE is the page of the copied\n"
     "button (with an on state of its own) and starts a new group on another page; any other field\n"
     "becomes a new field with the next free default name. Prints\n"
     "  pasted: KIND \"FULLNAME\" page P [LEFT BOTTOM RIGHT TOP] on ON\n",
     {"IN", "OUT", "NAME", "PAGE", "X0,Y0,X1,Y1"}, 4, 5, {}, true, pasteField});

}  // namespace
