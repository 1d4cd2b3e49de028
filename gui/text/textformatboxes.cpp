/*
 * Fills the font box and the size box of a text bar and keeps what they show in step with the
 * text. A font box that opens runs Refill, which takes its names from the filler; TextFontNames
 * gathers such names for the host's active view. ShowFontName and ShowSizeText put a value in from
 * outside and hold back while the box has focus. A fit text kept in m_fitText goes before a size
 * until ShowFitText gets an empty text.
 */
#include "gui/text/textformatboxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/zpdisplaylist.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpsysfonts.h"
#include "gui/controls/cmdroute.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "platform/gui/strings.h"
#include "text/zptlautofit.h"

namespace {

wxString NoCommonFont() {
  wxString text;
  if (!LoadString(703, text) || text.empty()) text = "No Common Font";
  return text;
}


// The document's fonts (with those the text of the page shown uses, such as a style's member an
// edit gave it) and the installed ones, each name once, sorted.
std::vector<std::string> FontNamesFor(ZPDoc* pdf, int32_t pageIndex) {
  std::vector<std::string> names;
  if (!pdf) return names;
  int32_t count = 0;
  if (ZPPage* page = pageIndex >= 0 ? zpDocGetPage(pdf, pageIndex) : nullptr) {
    // The list returned here is not read and its count is reset below; the call comes before
    // zpDocGetFontList so that the page's fonts can be in the list read there.
    if (ZPVisual* visuals = zpPageGetVisListQuiet(page)) zpDocGetFontListX(pdf, visuals, &count);
    zpPageRelease(page);
    dvkErrorClear();
  }
  count = 0;
  if (ZPFontListEntry* list = zpDocGetFontList(pdf, &count))
    for (int32_t i = 0; i < count; i++)
      if (list[i].name[0]) names.emplace_back(list[i].name);
  count = 0;
  if (ZPFontListEntry* installed = zpSystemFontListGet(pdf, &count, zpGetFontListFilter()))
    for (int32_t i = 0; i < count; i++)
      if (installed[i].name[0]) names.emplace_back(installed[i].name);
  std::sort(names.begin(), names.end());
  // std::unique drops only equal neighbours, so the sort must come first for a name that both
  // lists hold to end up once.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

std::string NoCommonFontText() { return std::string(NoCommonFont().utf8_str()); }

bool HasFocusWithin(const wxWindow* window) {
  const wxWindow* focus = wxWindow::FindFocus();
  for (; focus; focus = focus->GetParent())
    if (focus == window) return true;
  return false;
}

TextFontBox::TextFontBox(wxWindow* parent, int id, const wxSize& size)
    : wxComboBox(parent, id, wxString(), wxDefaultPosition, size, wxArrayString(), wxCB_DROPDOWN | wxCB_READONLY) {
  Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& event) {
    event.Skip();
    Refill();
  });
}

void TextFontBox::Refill() {
  if (!m_filler) return;
  const wxString shown = GetValue();
  wxArrayString names;
  for (const std::string& name : m_filler()) names.Add(wxString::FromUTF8(name));
  // An unchanged list returns before Set, which would drop the selection.
  if (names == GetStrings()) return;
  Set(names);
  // A read-only box shows only its entries: the shown name stays when it is one of them.
  const int at = FindString(shown, true);
  if (at != wxNOT_FOUND) SetSelection(at);
}

void TextFontBox::ShowFontName(const std::string& name) {
  if (HasFocusWithin(this)) return;
  const wxString text = name.empty() ? NoCommonFont() : wxString::FromUTF8(name);
  if (GetValue() == text) return;
  int at = FindString(text, true);
  if (at == wxNOT_FOUND) {
    // A name outside the entries (a document's font, the placeholder) is added so that it shows.
    at = int(Append(text));
  }
  SetSelection(at);
}

std::string TextFontBox::EntryName(unsigned n) const {
  // GetString needs a valid index, so a number past the entries is answered here with an empty
  // name.
  if (n >= GetCount()) return {};
  return std::string(GetString(n).utf8_str());
}

std::string TextFontBox::CurrentName() const { return std::string(GetValue().utf8_str()); }

TextSizeBox::TextSizeBox(wxWindow* parent, int id, const wxSize& size)
    : wxComboBox(parent, id, wxString(), wxDefaultPosition, size, wxArrayString(), wxCB_DROPDOWN | wxTE_PROCESS_ENTER) {
  for (float preset : FontSizePresets()) Append(wxString::FromUTF8(FontSizeText(preset)));
}

void TextSizeBox::ShowSizeText(const std::string& text) {
  // Focus holds back a plain size only: a fit text is written even while the user is in the box.
  if (HasFocusWithin(this) && m_fitText.empty()) return;
  const wxString value = wxString::FromUTF8(m_fitText.empty() ? text : m_fitText);
  if (GetValue() != value) ChangeValue(value);
}

void TextSizeBox::ShowFitText(const std::string& text) {
  if (text == m_fitText) return;
  const bool ended = text.empty();
  // Stored before ShowSizeText runs, since that reads m_fitText and ignores its argument while
  // there is one.
  m_fitText = text;
  if (ended) {
    // The size the box showed before the fit text: the caret's, shown again by the next update.
    if (GetValue().StartsWith("(")) ChangeValue(wxString());
    return;
  }
  ShowSizeText({});
}

std::string AutoFitSizeText(ZPTextGalley* galley) {
  if (!galley || zpGalleyGetAutofitMode(galley) != 3) return {};
  char text[32];
  // A half rounds away from zero: a scale of 0.874 gives "(87%)", while 0.875 gives 87.5 and so
  // "(88%)". The doubled percent sign prints one.
  snprintf(text, sizeof text, "(%ld%%)", std::lround(zpGalleyGetTextScale(galley) * 100));
  return text;
}

std::string TextSizeBox::CurrentText() const { return std::string(GetValue().utf8_str()); }

TextFontBox* FindTextFontBox(const wxWindow* frame) {
  return frame ? dynamic_cast<TextFontBox*>(wxWindow::FindWindowById(CommandToWxId(IDC_FONTNAME), frame)) : nullptr;
}

TextSizeBox* FindTextSizeBox(const wxWindow* frame) {
  return frame ? dynamic_cast<TextSizeBox*>(wxWindow::FindWindowById(CommandToWxId(IDC_FONTSIZE), frame)) : nullptr;
}

std::vector<std::string> TextFontNames(ViewHost& host) {
  COrvaloUnekView* view = host.ActiveView();
  // Without an active view the document is null and the list comes back empty.
  return FontNamesFor(view ? view->GetPdfDoc() : nullptr, view ? view->GetCurPageNum() : -1);
}
