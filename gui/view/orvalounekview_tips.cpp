// What lies under the mouse: a character of a form field of the document's field structure, or an
// image with stored attributes, described in the view's tip or in the main frame's status bar.
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdictattribs.h"
#include "document/zppage.h"
#include "gui/controls/appprefs.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "text/zpstyle.h"
#include "text/zptlfield.h"
#include "content/zpdisplaylist.h"

namespace {

EZXml* (*g_imageAttributeDefinitions)() = nullptr;

// A string value through the Parent chain; empty when absent.
std::string styleText(ZPDict* dict, const char* key) {
  std::string text;
  // The returned string is the caller's to free. After the copy, an absent value and an empty one
  // look the same.
  if (char* value = zpStyleGetStr(dict, key)) {
    text = value;
    free(value);
  }
  return text;
}

void collapseDoubleBlanks(std::string& text) {
  // One blank of the pair goes and the search starts again, so longer runs shrink too: three
  // blanks become two, then one.
  for (size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
}

}  // namespace

// Both users call the provider afresh each time and keep no result. A null provider, the initial
// state, means there are no definitions.
void SetImageAttributeDefinitionsProvider(EZXml* (*provider)()) { g_imageAttributeDefinitions = provider; }

// The number and callout come first, then the optional entries, then the description. Id 7,
// callout Name and description Customer, with neither ReflowMode nor Repeatable, give "Field 07:
// Name, Customer" for display 0; any other display puts a line break in place of the comma and
// blank.
std::string FieldTipText(ZPDict* field, int display) {
  if (!field) return std::string();
  const char* sep = display ? "\n" : ", ";
  const std::string callout = styleText(field, "CalloutName");
  const std::string description = styleText(field, "Description");
  std::string text;
  char number[32];
  if (callout == "TRANSEG") {
    std::snprintf(number, sizeof number, "Para %u", unsigned(zpFieldGetId(field)));
    text = std::string(number) + sep;
  } else {
    std::snprintf(number, sizeof number, "Field %02u: ", unsigned(zpFieldGetId(field)));
    text = std::string(number) + callout + sep;
  }
  static const ZPName* const reflowKey = zpNameIntern("ReflowMode");
  // ReflowMode decides for all four entries: without it Align, Control and EditType are left out
  // even when the field has them.
  if (zpStyleLookup(field, reflowKey, nullptr)) {
    static const struct { const char* key; const char* label; } kNames[] = {
        {"ReflowMode", "Reflow  : "}, {"Align", "Align   : "}, {"Control", "Control : "}, {"EditType", "Lines   : "}};
    for (const auto& entry : kNames)
      text += std::string(entry.label) + zpNameGetStr(zpStyleGetName(field, entry.key)) + sep;
  }
  if (zpStyleGetInt(field, "Repeatable")) text += std::string("Repeatable") + sep;
  if (!description.empty()) text += description;
  // The labels are padded to line up their colons in a popup; on a single line "Align   : "
  // becomes "Align : ".
  if (!display) collapseDoubleBlanks(text);
  return text;
}

std::string ImageAttributesText(const ZPDictAttrib* attribs, int32_t count, int display) {
  const char* sep = display ? "\n" : ", ";
  std::string text;
  // A null array gives empty text, which ShowImageAttributes takes as nothing to show. An entry
  // without a display name is skipped, while a null or empty value reads None.
  for (int32_t i = 0; attribs && i < count; i++) {
    const ZPDictAttrib& a = attribs[i];
    if (!a.displayName || !a.displayName[0]) continue;
    text += std::string("\b") + a.displayName + ": ";
    text += (a.value && a.value[0] ? std::string(a.value) : std::string("None")) + sep;
  }
  return text;
}

void ShowFieldTip(COrvaloUnekView* view, ZPDict* field, const ViewPoint& client, int display) {
  if (!view || !field) return;
  const std::string text = FieldTipText(field, display);
  if (text.empty()) return;
  const bool isField = styleText(field, "CalloutName") != "TRANSEG";
  view->ShowTip(text, field, isField, client, display);
}

void COrvaloUnekView::ShowTip(const std::string& text, const void* identity, bool isField, const ViewPoint& client,
                              int display) {
  // The toolkit's tip appears beside the pointer, which is at the client point.
  (void)client;
  // Status text leaves the tip fields untouched, so HideTip acts only on a tip recorded below.
  if (!display) {
    if (ViewHost* frame = ViewHost::Get()) frame->ShowStatusText(wxString::FromUTF8(text));
    return;
  }
  // The same object again keeps its tip running.
  if (identity == m_pTipIdentity && text == m_tipText) return;
  // The identity is only compared, never dereferenced. While it is non-null, HideTip knows there
  // is a tip to remove.
  m_pTipIdentity = identity;
  m_tipText = text;
  m_bTipIsField = isField;
  m_nTipStarts++;
  if (wxWindow* canvas = GetCanvas()) canvas->SetToolTip(wxString::FromUTF8(text));
}

void COrvaloUnekView::HideTip() {
  if (!m_pTipIdentity) return;
  m_pTipIdentity = nullptr;
  m_tipText.clear();
  if (wxWindow* canvas = GetCanvas()) canvas->UnsetToolTip();
}

void COrvaloUnekView::ShowHoverInfo() {
  wxWindow* canvas = GetCanvas();
  if (!canvas) return;
  const wxPoint at = canvas->ScreenToClient(wxGetMousePosition());
  ShowHoverInfoAt(ViewPoint{at.x, at.y});
}

void COrvaloUnekView::ShowHoverInfoAt(const ViewPoint& client) {
  ZPDoc* pdf = Pdf();
  wxWindow* canvas = GetCanvas();
  if (!pdf || !canvas) return;
  const wxSize size = canvas->GetClientSize();
  if (client.x < 0 || client.y < 0 || client.x >= size.x || client.y >= size.y) return;
  CViewPresetBracket bracket(this);
  COrvaloUnekViewLayout& layout = GetLayout();
  // The point goes from client to view to page coordinates and is then turned by the page's quad
  // space, the form in which both lookups below receive it. Each step needs the one before.
  const ViewPoint v = layout.ClientToView(client);
  const int32_t pageNumber = layout.PageAtPoint(v);
  if (pageNumber < 0) return;
  ZPPoint point{};
  if (layout.ScreenToPagePointOn(pageNumber, v, &point) != 0) return;
  // Only a page already loaded: hovering never loads pages.
  ZPPage* page = zpDocGetLoadedPage(pdf, pageNumber);
  if (!page) return;
  DVKQuadSpace space{};
  zpPageGetQuadSpace(page, &space);
  dvkQuadSpaceRotatePoint(&space, &point);
  const AppPrefs* prefs = GetAppPrefs();
  const int display = prefs ? prefs->showTextPopups : 1;
  if (ZPVisual* character = zpPageFindTextAt(page, point.x, point.y)) {
    // A character without a field dictionary does not end the search; an image at the same point
    // still gets its turn.
    if (ZPDict* field = zpTextGetFieldDict(character)) {
      ShowFieldTip(this, field, client, display);
      return;
    }
  }
  if (ZPVisual* image = zpPageFindImageAt(page, point.x, point.y)) {
    if (ZPDict* dict = zpImageGetDict(image)) {
      ShowImageAttributes(image, dict, client, display);
      return;
    }
  }
  // Reached when neither lookup led to a dictionary, so the last object's tip goes.
  HideTip();
}

// The image's attributes as the product configuration defines them; NULL without definitions.
static ZPDictAttrib* imageAttributes(ZPDoc* pdf, ZPDict* dict, int32_t* count) {
  *count = 0;
  EZXml* definitions = g_imageAttributeDefinitions ? g_imageAttributeDefinitions() : nullptr;
  if (!definitions) {
    // Hovering without definitions leaves no error behind, whereas ClearImageAttributes reports
    // the same case to its caller.
    dvkErrorClear();
    return nullptr;
  }
  ZPDictAttrib* attribs = zpDictGetAttribsArray(pdf, dict, count, definitions, "ImageAttributes", nullptr, "");
  if (!attribs) dvkErrorClear();
  return attribs;
}

void COrvaloUnekView::ShowImageAttributes(ZPVisual* image, ZPDict* dict, const ViewPoint& client, int display) {
  if (!image || !dict || !zpImageGetName(image, 1)) return;
  CViewPresetBracket bracket(this);
  int32_t count = 0;
  ZPDictAttrib* attribs = imageAttributes(Pdf(), dict, &count);
  if (!attribs) return;
  const std::string text = ImageAttributesText(attribs, count, display);
  // The text holds its own copies, so the array can go before the text is used.
  zpDictAttribsFree(attribs, count);
  if (text.empty()) return;
  ShowTip(text, dict, false, client, display);
}

int COrvaloUnekView::ClearImageAttributes(ZPVisual* image) {
  ZPDict* dict = image ? zpImageGetDict(image) : nullptr;
  // Images without a private name of their own have attributes shown too: they are cleared alike.
  if (!dict) return 0;
  CViewPresetBracket bracket(this);
  EZXml* definitions = g_imageAttributeDefinitions ? g_imageAttributeDefinitions() : nullptr;
  if (!definitions) return dvkErrorNotInVersion("COrvaloUnekView::ClearImageAttributes");
  int32_t count = 0;
  // Cleared first so that the code returned for a null array comes from this call: 0 when nothing
  // is defined, otherwise its failure.
  dvkErrorClear();
  ZPDictAttrib* attribs = zpDictGetAttribsArray(Pdf(), dict, &count, definitions, "ImageAttributes", nullptr, "");
  // No image attributes defined: nothing to remove.
  if (!attribs) return dvkErrorGetCode();
  for (int32_t i = 0; i < count; i++)
    if (attribs[i].key) zpDictRemove(dict, zpNameIntern(attribs[i].key));
  zpDictAttribsFree(attribs, count);
  return 0;
}
