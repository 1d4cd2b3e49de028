// tvtool form-fields and form-set: the interactive form's fields as the engine's field records read
// them, and setting their values.
//
//   tvtool form-fields FILE [PAGE]
//   tvtool form-set IN OUT NAME=VALUE...
//   tvtool form-remove IN OUT NAME
//
// form-fields prints one block per field, in the order the pages show their widgets (widgets that
// no page shows last, with page "-"):
//   field "FULLNAME" type TYPE flags FF value VALUE
//     option "EXPORT" "DISPLAY"                       (choice fields, one line an option)
//     widget page P [LEFT BOTTOM RIGHT TOP] on ON state STATE
// TYPE is the field type's name (Btn, Tx, Ch, Sig), FF the inherited field flags, VALUE the
// inherited V: a string in quotes (UTF-8, with quotes, backslashes and control characters
// escaped), a name as /Name, an array as [ITEM ITEM], "-" when none. ON and STATE are a button's on
// state and its AS ("-" for other widgets).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpacroform_remove.h"
#include "annots/zpwidgetappear.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/formpages.h"
#include "tools/tvtool/tvtool.h"

namespace {

std::string utf8Of(const ichar* text) {
  char* utf8 = text ? istrtoUTF8Alloc(text) : nullptr;
  std::string out = utf8 ? utf8 : "";
  free(utf8);
  return out;
}

std::string textOf(ZPObj* value) {
  char* text = zpFieldTextToUTF8(value);
  std::string out = text ? text : "";
  free(text);
  return out;
}

std::string valueText(ZPObj* v, int depth = 0) {
  if (!v || depth > 4) return "-";
  switch (v->kind) {
    case ZPOBJ_STRING: return tvtoolQuoted(textOf(v));
    case ZPOBJ_NAME: return std::string("/") + zpNameGetStr(v->payload.name);
    case ZPOBJ_INT: return std::to_string(v->payload.i);
    case ZPOBJ_REAL: return tvtoolNumber(v->payload.f);
    case ZPOBJ_BOOL: return v->payload.i ? "true" : "false";
    case ZPOBJ_ARRAY: {
      std::string out = "[";
      for (int32_t i = 0, n = zpArrayGetCount(v->payload.array); i < n && i < 1000; i++) {
        if (i) out += " ";
        ZPObj* item = zpArrayGet(v->payload.array, i);
        if (!item) dvkErrorClear();
        out += valueText(item, depth + 1);
      }
      return out + "]";
    }
    default: return "-";
  }
}

const char* typeName(ZPDict* dict) {
  ZPObj* ft = zpFieldGetInherited(dict, "FT", ZPOBJ_NAME);
  return ft ? zpNameGetStr(ft->payload.name) : "-";
}

std::string fullName(ZPDict* field) {
  char* name = zpFieldGetFullName(field);
  std::string out = name ? name : "";
  free(name);
  return out;
}

ZPObj* inheritedValue(ZPDict* dict) {
  ZPDict* at = zpFieldFindInheritable(dict, "V");
  return at ? zpDictProbe(at, "V") : nullptr;
}

// One field and the lines of its widgets, in the order they were met.
struct FieldLines {
  ZPDict* field;
  std::string head;
  std::vector<std::string> options;
  std::vector<std::string> widgets;
};

struct Listing {
  std::vector<FieldLines> fields;
  std::map<ZPDict*, size_t> index;

  FieldLines& of(ZPDict* field) {
    auto found = index.find(field);
    if (found != index.end()) return fields[found->second];
    index[field] = fields.size();
    FieldLines lines;
    lines.field = field;
    lines.head = "field " + tvtoolQuoted(fullName(field)) + " type " + typeName(field) + " flags " +
                 std::to_string(zpFieldGetFlags(field)) + " value " + valueText(inheritedValue(field));
    fields.push_back(lines);
    return fields.back();
  }
};

std::string rectText(const ZPRect& r) {
  return "[" + tvtoolNumber(r.left) + " " + tvtoolNumber(r.bottom) + " " + tvtoolNumber(r.right) + " " + tvtoolNumber(r.top) + "]";
}

void listPage(ZPDoc* doc, int32_t n, Listing& out, bool* failed) {
  ZPPage* page = zpDocGetPage(doc, n);
  if (!page) {
    fprintf(stderr, "page %d: ", n + 1);
    tvtoolError();
    dvkErrorClear();
    *failed = true;
    return;
  }
  if (zpPageReadFields(page)) {
    // What was read before the limit is listed.
    fprintf(stderr, "page %d: ", n + 1);
    tvtoolError();
    dvkErrorClear();
  }
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r)) {
    FieldLines& lines = out.of(zpAcroFormGetTerminalField(r));
    if (lines.widgets.empty() && zpAcroFormGetType(r) == ZPFIELD_CHOICE) {
      int32_t count = 0;
      ichar** texts = zpAcroFormGetOptionTexts(r, &count);
      ichar** values = zpAcroFormGetOptionValues(r, nullptr);
      for (int32_t i = 0; i < count; i++)
        lines.options.push_back("  option " + tvtoolQuoted(utf8Of(values[i])) + " " + tvtoolQuoted(utf8Of(texts[i])));
    }
    const bool button = zpAcroFormGetType(r) == ZPFIELD_BUTTON && !(r->flags & ZPFIELD_PUSHBUTTON);
    ZPObj* as = zpDictProbe(zpAcroFormGetWidgetDict(r), "AS");
    lines.widgets.push_back("  widget page " + std::to_string(n + 1) + " " + rectText(*zpAcroFormGetRect(r)) + " on " +
                            (button && r->onState ? zpNameGetStr(r->onState) : "-") + " state " +
                            (as && as->kind == ZPOBJ_NAME ? zpNameGetStr(as->payload.name) : "-"));
  }
  zpPageRelease(page);
}

int listFields(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  int32_t only = 0;
  if (args.positional.size() > 1 && !tvtoolPageNumber(args, "PAGE", args.positional[1], &only)) return 2;
  int status = 0;
  ZPDoc* doc = only ? tvtoolOpenAtPage(args, args.positional[1], only, &status) : zpDocOpen(args.positional[0]);
  if (!doc) return only ? status : tvtoolOpenError();
  Listing listing;
  bool failed = false;
  const int32_t pages = zpDocGetPageCount(doc);
  for (int32_t n = only ? only - 1 : 0; n < (only ? only : pages); n++) listPage(doc, n, listing, &failed);
  if (!only) {
    int32_t count = 0;
    ZPDict** unplaced = zpDocGetUnplacedWidgets(doc, &count);
    for (int32_t i = 0; i < count; i++) {
      ZPDict* w = unplaced[i];
      ZPObj* rect = zpDictProbe(w, "Rect");
      ZPRect r = {0, 0, 0, 0};
      float v[4];
      bool ok = rect && rect->kind == ZPOBJ_ARRAY && zpArrayGetCount(rect->payload.array) == 4;
      for (int k = 0; ok && k < 4; k++) ok = zpObjGetFiniteNumber(zpArrayGet(rect->payload.array, k), &v[k]);
      if (ok) r = {std::max(v[1], v[3]), std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2])};
      dvkErrorClear();
      FieldLines& lines = listing.of(zpFieldGetTerminalField(w));
      ZPObj* as = zpDictProbe(w, "AS");
      lines.widgets.push_back("  widget page - " + (ok ? rectText(r) : std::string("[none]")) + " on - state " +
                              (as && as->kind == ZPOBJ_NAME ? zpNameGetStr(as->payload.name) : "-"));
    }
    free(unplaced);
  }
  for (const FieldLines& f : listing.fields) {
    printf("%s\n", f.head.c_str());
    for (const std::string& line : f.options) printf("%s\n", line.c_str());
    for (const std::string& line : f.widgets) printf("%s\n", line.c_str());
  }
  printf("fields: %zu\n", listing.fields.size());
  zpDocClose(doc);
  return failed ? 1 : 0;
}

// The records of every page whose field has the full name.
std::vector<ZPAcroForm*> recordsNamed(ZPDoc* doc, const std::string& name) {
  std::vector<ZPAcroForm*> out;
  for (int32_t n = 0, pages = zpDocGetPageCount(doc); n < pages; n++) {
    ZPPage* page = zpDocGetLoadedPage(doc, n);
    for (ZPAcroForm* r = page ? zpPageGetFieldList(page) : nullptr; r; r = zpAcroFormGetNext(r))
      if (fullName(zpAcroFormGetTerminalField(r)) == name) out.push_back(r);
  }
  return out;
}

// Whether the widget's normal appearance has a stream for the state.
bool hasStateAppearance(ZPDict* widget, const char* state) {
  ZPDict* ap = zpDictProbeDict(widget, "AP");
  ZPDict* n = ap ? zpDictProbeDict(ap, "N") : nullptr;
  return n && zpDictProbe(n, state);
}

int setField(TvArgs& args, ZPDoc* doc, const std::string& name, const std::vector<std::string>& values, bool* stale) {
  std::vector<ZPAcroForm*> records = recordsNamed(doc, name);
  if (records.empty()) {
    tvtoolUsageError(args.command, "%s has no field named '%s'", args.positional[0], name.c_str());
    return TVTOOL_USAGE_REFUSED;
  }
  ZPAcroForm* r = records.front();
  const uint8_t kind = zpAcroFormGetType(r);
  const uint32_t flags = r->flags;
  auto one = [&]() -> bool {
    if (values.size() == 1) return true;
    tvtoolUsageError(args.command, "the field '%s' takes one value", name.c_str());
    return false;
  };
  if (kind == ZPFIELD_TEXT || kind == ZPFIELD_IMAGE) {
    if (!one()) return TVTOOL_USAGE_REFUSED;
    ichar* text = utf8toistrAlloc(values[0].c_str());
    if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    int rc = zpAcroFormSetText(doc, r, text);
    free(text);
    // Every widget of the field shows the value.
    for (ZPAcroForm* o : records) o->dirty = 1;
    *stale = true;
    return rc;
  }
  if (kind == ZPFIELD_BUTTON && !(flags & ZPFIELD_PUSHBUTTON)) {
    if (!one()) return TVTOOL_USAGE_REFUSED;
    if (int rc = zpAcroFormSetRadioChoice(doc, r, values[0].c_str())) return rc;
    for (ZPAcroForm* o : records)
      if (!hasStateAppearance(zpAcroFormGetWidgetDict(o), values[0] == "Off" ? "Off" : zpNameGetStr(o->state))) {
        o->dirty = 1;
        *stale = true;
      }
    return 0;
  }
  if (kind == ZPFIELD_CHOICE) {
    if (values.size() > 1 && !(flags & ZPFIELD_MULTISELECT)) return one() ? 0 : TVTOOL_USAGE_REFUSED;
    // A value is an option's display text or its export value; an editable combo box also takes
    // other text.
    int32_t count = 0;
    ichar** texts = zpAcroFormGetOptionTexts(r, &count);
    ichar** exports = zpAcroFormGetOptionValues(r, nullptr);
    std::vector<ichar*> chosen;
    int rc = 0;
    for (const std::string& v : values) {
      ichar* text = utf8toistrAlloc(v.c_str());
      if (!text) {
        rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        break;
      }
      int32_t at = -1;
      for (int32_t i = 0; i < count && at < 0; i++)
        if (istrcmp(texts[i], text) == 0 || istrcmp(exports[i], text) == 0) at = i;
      if (at < 0 && !((flags & ZPFIELD_COMBO) && (flags & 0x40000))) {
        free(text);
        for (ichar* c : chosen) free(c);
        tvtoolUsageError(args.command, "'%s' is not an option of the field '%s'", v.c_str(), name.c_str());
        return TVTOOL_USAGE_REFUSED;
      }
      if (at >= 0) {
        free(text);
        text = istrdup(texts[at]);
      }
      chosen.push_back(text);
    }
    if (!rc) {
      dvkErrorClear();
      zpAcroFormSetSelectedIndexes(doc, r, chosen.data(), int32_t(chosen.size()));
      rc = dvkErrorGetCode();
    }
    for (ichar* c : chosen) free(c);
    for (ZPAcroForm* o : records) o->dirty = 1;
    *stale = true;
    return rc;
  }
  tvtoolUsageError(args.command, "the field '%s' is a %s, which holds no value to set", name.c_str(),
                   kind == ZPFIELD_SIGNATURE ? "signature" : "push button");
  return TVTOOL_USAGE_REFUSED;
}

int setFields(TvArgs& args) {
  // NAME=VALUE in order; a name given again adds a value (list boxes with several selected).
  std::vector<std::pair<std::string, std::vector<std::string>>> wanted;
  for (size_t i = 2; i < args.positional.size(); i++) {
    const char* pair = args.positional[i];
    const char* eq = strchr(pair, '=');
    if (!eq || eq == pair) return tvtoolUsageError(args.command, "'%s' is not NAME=VALUE", pair);
    std::string name(pair, size_t(eq - pair));
    auto found = std::find_if(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == name; });
    if (found == wanted.end()) wanted.push_back({name, {eq + 1}});
    else found->second.push_back(eq + 1);
  }
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    // The pages (and their records) are held while the values are set; what the save writes is
    // the form's objects.
    TvFormPages held;
    if (int rc = held.takeAll(doc, true)) return rc;
    bool stale = false;
    for (const auto& [name, values] : wanted) {
      int rc = setField(args, doc, name, values, &stale);
      if (rc) return rc;
      printf("set: %s\n", name.c_str());
    }
    // Each changed widget gets an appearance that shows its new value. A combo box loses its
    // stored one, and a widget whose appearance cannot be built here keeps its old one: readers
    // are asked to build those.
    stale = false;
    for (ZPPage* page : held.pages)
      for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r)) {
        if (!zpAcroFormIsDirty(r)) continue;
        const std::string name = fullName(zpAcroFormGetTerminalField(r));
        if (int rc = zpAcroFormUpdateAppearance(page, r); rc != 0) {
          if (rc != DVK_ERR_NOT_IN_VERSION) return rc;
          dvkErrorClear();
          stale = true;
          continue;
        }
        r->dirty = 0;
        const bool combo = zpAcroFormGetType(r) == ZPFIELD_CHOICE && (r->flags & ZPFIELD_COMBO);
        if (combo) stale = true;
        printf("appearance: %s %s\n", name.c_str(), combo ? "removed" : "written");
      }
    if (stale) {
      if (int rc = zpDocSetNeedAppearances(doc, 1)) return rc;
      printf("need-appearances: true\n");
    }
    return 0;
  });
}

// Deletes every widget of the field (out of the tree and its page's Annots) and the field with
// its last widget.
int removeField(TvArgs& args) {
  const std::string name = args.positional[2];
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    TvFormPages held;
    std::vector<std::pair<ZPPage*, ZPAcroForm*>> found;
    if (int rc = held.takeAll(doc, true)) return rc;
    for (ZPPage* page : held.pages)
      for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
        if (fullName(zpAcroFormGetTerminalField(r)) == name) found.push_back({page, r});
    if (found.empty()) {
      DVKERR(DVK_ERR_DOES_NOT_EXIST, "no page shows a field named '%s'", name.c_str());
      return int(DVK_ERR_DOES_NOT_EXIST);
    }
    for (auto [page, r] : found) {
      const int32_t pageNum = int32_t(zpAcroFormGetPageNum(r)) + 1;
      const std::string rect = rectText(*zpAcroFormGetRect(r));
      if (int rc = zpPageDeleteField(page, r, 1)) return rc;
      printf("removed: widget page %d %s\n", pageNum, rect.c_str());
    }
    printf("removed: field \"%s\"\n", name.c_str());
    return 0;
  });
}

TvCommandRegistration listing({"form-fields", "FILE [PAGE]", "list the interactive form's fields and widgets",
                               "One block per field, in the order the pages show their widgets (widgets no page\n"
                               "shows last, page '-'):\n"
                               "  field \"FULLNAME\" type TYPE flags FF value VALUE\n"
                               "    option \"EXPORT\" \"DISPLAY\"\n"
                               "    widget page P [LEFT BOTTOM RIGHT TOP] on ON state STATE\n"
                               "then 'fields: N'. VALUE is the inherited V: a quoted string, /Name, [ITEMS] or '-'.\n"
                               "PAGE lists the fields of that page's widgets only.\n",
                               {"FILE", "PAGE"}, 1, 2, {}, true, listFields});

TvCommandRegistration setting({"form-set", "IN OUT NAME=VALUE...", "set the values of form fields and save",
                               "NAME is a field's full name. A text field takes its text; a check box or radio group\n"
                               "the on-state name of the button to turn on (as form-fields prints it, without '/'),\n"
                               "or Off; a list or combo box an option's display text or export value. Give a list\n"
                               "box that takes several selections the same NAME once per value (NAME=a NAME=b).\n"
                               "Each widget of a changed field gets an appearance that shows the new value\n"
                               "('appearance: NAME written'; a check box or radio button already showing its new\n"
                               "state by its stored states keeps them); a combo box's stored appearance is removed\n"
                               "instead ('appearance: NAME removed') and the form's NeedAppearances is set true so\n"
                               "that readers build it from the value ('need-appearances: true').\n",
                               {"IN", "OUT", "NAME=VALUE"}, 3, -1, {}, true, setFields});

TvCommandRegistration removing({"form-remove", "IN OUT NAME", "remove a form field and its widgets and save",
                                "NAME is the field's full name. Each widget of the field is taken out of its page's\n"
                                "Annots and of the field tree ('removed: widget page P [LEFT BOTTOM RIGHT TOP]'), and\n"
                                "the field with its last widget ('removed: field \"NAME\"'). A name that no page shows\n"
                                "is the engine's error 15.",
                                {"IN", "OUT", "NAME"}, 3, 3, {}, true, removeField});

}  // namespace
