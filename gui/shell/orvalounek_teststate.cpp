// The state the window tests read: with TAVELO_TEST_STATE=DIR the program, once its frame is shown
// and idle, writes DIR/frame.png (the frame as drawn) and DIR/state.json (frame, menus, bars,
// panes, status texts, windows, messages shown, the active document and its page view), then runs
// the command ids listed in TAVELO_TEST_COMMANDS ("57665" quits) and writes the state again after
// each hand-off. Message boxes are recorded instead of waiting for a click.
//
// Once the active page view has drawn its pages, the keys of TAVELO_TEST_KEYS ("End,Home,PageDown";
// "Box=7" types 7 and Enter into the page-number box, "Zoom=75%" into the zoom box; "Menus" opens
// every menu of the frame, "Open=PATH" opens a file, "Turn" turns the first page of the active
// document a quarter through the engine, a change to save) are typed into it one at a time, each after
// the view has drawn what the previous one did, and
// TAVELO_TEST_VIEW_COMMANDS ("3394") are sent first, each waited on the same way, and
// TAVELO_TEST_PAGETURNS=N times N next-page commands, each from the command to the view's drawn
// report, a quarter of a second after the previous page was drawn (the page-turn benchmark).
// "Crash" among the keys faults the program (SIGSEGV), for the crash report.
// "Drop=PATH" among the keys hands PATH to the frame's drop target as a file manager's drop does.
// "Drop=A|B" drops several files at once. A long session mixes commands, pointer and bar among the
// keys, each step waiting for the view to draw what the previous one did: "Cmd=ID" sends a frame
// command as its menu item does (its dialogs take the next answers); "Click=FX:FY", "DClick=FX:FY"
// and "Drag=FX:FY:TX:TY" press the pointer's first button on the first visible page, at fractions
// of its width from the left and of its height from the top (a drag moves there in steps); and
// "Bar=TEXT|TEXT>BUTTON" fills the fields of the find bar that shows (as a form answer does) and
// presses its button of that label ("Bar=Zephyr|Walrus>Replace All"; "Bar=>Close" closes it), or
// clicks its link of that text ("Bar=>reflow paragraph" opens Replace Format).
//
// TAVELO_TEST_ANSWERS answers what asks the user, in order, one answer each, separated by ';':
//   password=TEXT  a dialog: TEXT into its first text field, then OK
//   ok / cancel    a dialog: OK, or Cancel
//   form=A|B|#2|[x]  a dialog: the items in the order of its fields (tab order): plain text goes
//                  into the next text field (text, spin or combo box; a choice selects that
//                  string; an empty item leaves the field as it is), "#N" selects the N-th radio
//                  button (0-based, the items of radio boxes counted in), "[x]" / "[ ]" ticks or
//                  clears the next check box; then OK
//                  "@TEXT" chooses the row of the dialog's list whose last column reads TEXT
//                  (spaces at the ends not counted)
//   button=N       a dialog: ended by its button of command id N (a task dialog's choice)
//   file=PATH      a file chooser: OK with PATH (read it with GetChosenPath, platform/gui/dialog.h)
//   folder=PATH    a folder chooser: OK with PATH
//   yes / no / cancel  a message box with those buttons (an "ok" or "cancel" also answers an OK /
//                  Cancel box)
// A dialog with no answer left is cancelled; a file chooser whose next answer is not "file=" is
// cancelled without taking it; a message box whose next answer does not fit its buttons takes none
// and answers OK. What was answered goes to DIR/dialogs.json (a typed password is not written).
//
// TAVELO_TEST_CLOCK_SCALE=K makes the document clock of autosave run K times as fast as the
// monotonic clock, so that an autosave interval passes in moments. Not a user feature.
#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dnd.h>
#include <wx/eventfilter.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>

#include "content/zpguides.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "gui/annots/annotview.h"
#include "gui/annots/widgetprefssheet.h"
#include "gui/text/findrepannots.h"
#include "gui/controls/resource.h"
#include "gui/controls/xhyperlink.h"
#include "gui/controls/singleinstance.h"
#include "gui/features/ui/differenceview.h"
#include "gui/features/ui/collectionpane.h"
#include "gui/features/ui/featurepanes.h"
#include "gui/features/ui/thumbnailpane.h"
#include "gui/view/comparisonview.h"
#include "gui/features/ui/linkdialog.h"
#include "gui/features/ui/signatureview.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/ribbonbar.h"
#include "gui/shell/zoomslider.h"
#include "gui/shell/orvalounek.h"
#include "gui/shell/teststate_toolrects.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/teststate_view.h"
#include "gui/view/unekselectobj.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "runtime/jsontext.h"

namespace {

std::vector<std::string> g_messages;
std::vector<std::string> g_commandResults;
std::vector<std::string> g_dialogs;     // the dialogs answered, as JSON objects
std::vector<std::string> g_keyResults;  // the view after each key
std::vector<std::string> g_viewCommandResults;  // the view after each of TAVELO_TEST_VIEW_COMMANDS
std::vector<std::string> g_pageTurns;   // milliseconds of each timed page turn
std::vector<std::string> g_answers;     // TAVELO_TEST_ANSWERS still to give
size_t g_nextAnswer = 0;
// The largest excess of loaded pages over the visible pages that any drawing report showed.
long g_worstLoadedExcess = -1000;
std::string g_driverState = "idle";

const char* stateFolder() {
  const char* dir = getenv("TAVELO_TEST_STATE");
  return dir && dir[0] ? dir : nullptr;
}

std::string quoted(const wxString& text) { return dvkJsonQuote(text.utf8_string()); }

std::string list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); i++) out += (i ? ", " : "") + items[i];
  return out + "]";
}

// Replaces name in dir through a temporary file, so a reader never sees half a file.
void writeFile(const std::string& dir, const char* name, const std::string& text) {
  std::string target = dir + "/" + name, temporary = target + ".part";
  FILE* f = fopen(temporary.c_str(), "w");
  if (!f) return;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = fclose(f) == 0 && ok;
  if (ok) rename(temporary.c_str(), target.c_str());
  else remove(temporary.c_str());
}

// The frame as it is on the screen (the display is the tests' own X server).
void writeScreenshot(CMainFrame* frame, const std::string& dir) {
  wxSize size = frame->GetSize();
  if (size.x <= 0 || size.y <= 0) return;
  wxBitmap bitmap(size);
  {
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    wxPoint at = frame->GetScreenPosition();
    memory.Blit(0, 0, size.x, size.y, &screen, at.x, at.y);
  }
  std::string target = dir + "/frame.png", temporary = dir + "/frame.part.png";
  if (bitmap.ConvertToImage().SaveFile(temporary, wxBITMAP_TYPE_PNG)) rename(temporary.c_str(), target.c_str());
}

std::string number(double value) {
  char text[40];
  snprintf(text, sizeof text, "%.6g", value);
  // The toolkit may have set a locale with a decimal comma; JSON wants a point.
  for (char* c = text; *c; ++c)
    if (*c == ',') *c = '.';
  return text;
}

std::string rectJson(const wxRect& r) {
  return "[" + std::to_string(r.GetLeft()) + ", " + std::to_string(r.GetTop()) + ", " + std::to_string(r.GetRight() + 1) +
         ", " + std::to_string(r.GetBottom() + 1) + "]";
}

// The active document and its page view; rectangles in pixels of frame.png.
std::string documentState(CMainFrame* frame) {
  COrvaloUnekDoc* doc = GetFrameDoc(frame);
  if (!doc) return "  \"document\": null,\n  \"view\": null,\n";
  std::string path = doc->GetLoadedPath();
  if (path.empty()) path = doc->GetPathName();
  std::string json = "  \"document\": {\"path\": " + quoted(wxString::FromUTF8(path)) +
                     ", \"pageCount\": " + std::to_string(doc->GetPageCount()) +
                     ", \"loaded\": " + (doc->IsLoaded() ? "true" : "false") +
                     ", \"modified\": " + (doc->IsModified() ? "true" : "false") + "},\n";
  COrvaloUnekView* view = GetFrameView(frame);
  if (!view) return json + "  \"view\": null,\n";
  std::vector<std::string> visible, rects;
  COrvaloUnekViewLayout& layout = view->GetLayout();
  wxWindow* canvas = view->GetCanvas();
  const wxPoint frameAt = frame->GetScreenPosition();
  wxPoint origin(0, 0);
  if (canvas) origin = canvas->ClientToScreen(wxPoint(0, 0)) - frameAt;
  for (int32_t page : view->GetVisiblePages()) {
    visible.push_back(std::to_string(page));
    const ViewRect r = layout.ViewRectToClient(layout.GetPageRect(page));
    rects.push_back(rectJson(wxRect(wxPoint(r.left + origin.x, r.top + origin.y), wxSize(r.Width(), r.Height()))));
  }
  std::string canvasRect = "null";
  if (canvas) canvasRect = rectJson(wxRect(origin, canvas->GetClientSize()));
  // The ruler guides of the current page (its own axes) and whether the document shows guides.
  std::string guides = "{\"x\": [";
  ZPPage* current = view->GetCurPage();
  for (int vertical : {1, 0}) {
    const int32_t n = current ? zpPageGetGuides(current, vertical, nullptr, 0) : 0;
    std::vector<float> at(size_t(n > 0 ? n : 0));
    if (n > 0) zpPageGetGuides(current, vertical, at.data(), n);
    for (size_t i = 0; i < at.size(); i++) guides += (i ? ", " : "") + number(at[i]);
    guides += vertical ? "], \"y\": [" : "]";
  }
  guides += std::string(", \"shown\": ") + (view->GetPdfDoc() && zpDocGetShowGuides(view->GetPdfDoc()) ? "true" : "false") + "}";
  json += "  \"view\": {\"currentPage\": " + std::to_string(view->GetCurPageNum()) +
          ", \"pageBox\": " + quoted(frame->GetPageBoxText()) +
          ", \"zoomBox\": " + quoted(frame->GetZoomBox() ? frame->GetZoomBox()->GetValue() : wxString()) +
          ", \"zoomRatio\": " + number(layout.GetZoomRatio()) + ", \"zoom\": " + number(view->GetZoomFactor()) +
          ", \"zoomMode\": " + std::to_string(view->GetZoomMode()) + ", \"visiblePages\": " + list(visible) +
          ", \"loadedPages\": " + std::to_string(view->GetLoadedPageCount()) +
          ", \"fullyDrawn\": " + (view->IsFullyDrawn() ? "true" : "false") + ", \"pageRects\": " + list(rects) +
          ", \"canvasRect\": " + canvasRect + ", \"guides\": " + guides + ", \"focus\": " +
          (canvas && wxWindow::FindFocus() == canvas ? "true" : "false") +
          ", \"scroll\": [" + std::to_string(layout.GetDeviceScrollPosition().x) + ", " +
          std::to_string(layout.GetDeviceScrollPosition().y) + "], \"mouseMode\": " +
          std::to_string(view->GetMouseMode()) +
          ", \"lastDragRedrawMs\": " + (view->FindSelectObj() ? view->FindSelectObj()->DragRedrawJson() : "null") + "},\n";
  return json;
}

std::string frameState(CMainFrame* frame) {
  std::string json = "{\n";
  const char* display = getenv("DISPLAY");
  const char* authority = getenv("XAUTHORITY");
  json += "  \"process\": {\"pid\": " + std::to_string(getpid()) + ", \"display\": " + quoted(display ? display : "") +
          ", \"xauthority\": " + quoted(authority ? authority : "") + "},\n";
  json += "  \"frame\": {\"shown\": " + std::string(frame->IsShownOnScreen() ? "true" : "false") +
          ", \"title\": " + quoted(frame->GetTitle()) + ", \"x\": " + std::to_string(frame->GetScreenPosition().x) +
          ", \"y\": " + std::to_string(frame->GetScreenPosition().y) + ", \"width\": " + std::to_string(frame->GetSize().x) +
          ", \"height\": " + std::to_string(frame->GetSize().y) + "},\n";
  std::vector<std::string> menus;
  for (const wxString& title : frame->GetMenuTitles()) menus.push_back(quoted(title));
  json += "  \"menus\": " + list(menus) + ",\n";
  std::vector<std::string> toolbars;
  for (const FrameBarState& bar : frame->GetBarStates()) {
    char place[120];
    snprintf(place, sizeof place, "\"top\": %s, \"row\": %d, \"position\": %d, \"shown\": %s, \"tools\": %zu",
             bar.top ? "true" : "false", bar.row, bar.position, bar.shown ? "true" : "false", bar.commands.size());
    toolbars.push_back("{\"name\": " + quoted(bar.name) + ", \"caption\": " + quoted(bar.caption) + ", " + place + "}");
  }
  json += "  \"toolbars\": " + list(toolbars) + ",\n";
  std::vector<std::string> panes;
  for (const FramePaneState& pane : frame->GetPaneStates())
    panes.push_back("{\"name\": " + quoted(pane.name) + ", \"caption\": " + quoted(pane.caption) +
                    ", \"shown\": " + (pane.shown ? "true" : "false") + "}");
  json += "  \"panes\": " + list(panes) + ",\n";
  std::vector<std::string> status;
  for (const wxString& text : frame->GetStatusTexts()) status.push_back(quoted(text));
  json += "  \"status\": " + list(status) + ",\n";
  std::vector<std::string> windows;
  for (const wxString& title : frame->GetWindowTitles()) windows.push_back(quoted(title));
  json += "  \"windows\": " + list(windows) + ",\n";
  std::vector<std::string> recent;
  for (const wxString& text : frame->GetRecentMenuTexts()) recent.push_back(quoted(text));
  json += "  \"recentFiles\": " + list(recent) + ",\n";
  json += documentState(frame);
  json += "  \"messages\": " + list(g_messages) + ",\n";
  json += "  \"dialogs\": " + list(g_dialogs) + ",\n";
  json += "  \"viewCommands\": " + list(g_viewCommandResults) + ",\n";
  json += "  \"keys\": " + list(g_keyResults) + ",\n";
  json += "  \"pageTurns\": " + list(g_pageTurns) + ",\n";
  json += "  \"worstLoadedExcess\": " + std::to_string(g_worstLoadedExcess) + ",\n";
  json += "  \"driver\": " + quoted(g_driverState) + ",\n";
  json += "  \"bookmarks\": " + BookmarksPaneStateJson(frame->FindPaneWindow("Bookmarks"), frame->GetScreenPosition()) + ",\n";
  json += "  \"thumbnails\": " + ThumbnailPaneStateJson(frame->FindPaneWindow("Thumbnails"), frame->GetScreenPosition()) + ",\n";
  json += "  \"differences\": " + DifferenceViewStateJson(frame->FindPaneWindow("Differences"), frame->GetScreenPosition()) + ",\n";
  {
    COrvaloUnekView* shown = GetFrameView(frame);
    CComparisonView* comparison = shown ? shown->GetComparisonView() : nullptr;
    json += "  \"comparison\": " + (comparison ? comparison->StateJson(frame->GetScreenPosition()) : std::string("null")) + ",\n";
  }
  json += "  \"portfolio\": " + CollectionPaneStateJson(frame->FindPaneWindow("Portfolios"), frame->GetScreenPosition()) + ",\n";
  json += "  \"signatures\": " + SignatureViewStateJson(frame->FindPaneWindow("Signatures"), frame->GetScreenPosition()) + ",\n";
  json += "  \"toolRects\": " + FrameToolRectsJson(frame) + ",\n";
  // The ribbon look: the ribbon's tabs, panels and buttons, the zoom slider, and the texts of the
  // last pop-up menu filled as it opened.
  json += "  \"ribbon\": " + (frame->GetRibbonBar() ? frame->GetRibbonBar()->StateJson() : std::string("null")) + ",\n";
  json += "  \"zoomSlider\": " + (frame->GetZoomSlider() ? frame->GetZoomSlider()->StateJson() : std::string("null")) + ",\n";
  std::vector<std::string> popup;
  for (const wxString& text : frame->m_lastPopupTexts) popup.push_back(quoted(text));
  json += "  \"popup\": " + list(popup) + ",\n";
  // The rulers' client rectangles in frame pixels (null while hidden).
  std::string rulers;
  for (const char* name : {"Ruler", "VRuler"}) {
    wxAuiPaneInfo& pane = frame->GetAuiManager().GetPane(name);
    wxWindow* bar = pane.IsOk() && pane.IsShown() ? pane.window : nullptr;
    const std::string rect = bar && bar->IsShownOnScreen()
                                 ? rectJson(wxRect(bar->ClientToScreen(wxPoint(0, 0)) - frame->GetScreenPosition(),
                                                   bar->GetClientSize()))
                                 : "null";
    rulers += std::string(rulers.empty() ? "" : ", ") + "\"" + name + "\": " + rect;
  }
  json += "  \"rulers\": {" + rulers + "},\n";
  json += "  \"comments\": " + AnnotViewStateJson(frame->GetAnnotListPane(), frame->GetScreenPosition()) + ",\n";
  json += "  \"findComments\": " + FindRepTreeStateJson(frame->GetFindRepAnnotDlg(false), frame->GetScreenPosition()) + ",\n";
  json += "  \"linkDialog\": " + LinkDialogStateJson(frame->GetLinkDialog(), frame->GetScreenPosition()) + ",\n";
  json += "  \"fieldSheet\": " + WidgetPrefsSheetStateJson(frame->GetScreenPosition()) + ",\n";
  // The view's selected objects and shown link windows.
  json += "  \"viewObjects\": " + ViewObjectsStateJson(GetFrameView(frame), frame->GetScreenPosition()) + ",\n";
  // The in-place text editor's block, caret and selection.
  json += "  \"textEditor\": " + ViewTextEditorStateJson(GetFrameView(frame), frame->GetAccelTableId()) + ",\n";
  json += "  \"textLink\": " + ViewTextLinkStateJson(GetFrameView(frame)) + ",\n";
  json += "  \"commands\": " + list(g_commandResults) + "\n}\n";
  return json;
}


// ---- Dialog answers ----

void collectTexts(wxWindow* window, std::vector<std::string>& out) {
  for (wxWindow* child : window->GetChildren()) {
    // Only what the dialog shows: a line it keeps hidden (the retry line of a first try) is not.
    if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->IsShown()) out.push_back(quoted(text->GetLabel()));
    // A shown list's rows, by their last column.
    if (auto* rows = dynamic_cast<wxListCtrl*>(child); rows && rows->IsShown() && rows->InReportView())
      for (long row = 0; row < rows->GetItemCount(); row++)
        out.push_back(quoted(rows->GetItemText(row, std::max(0, rows->GetColumnCount() - 1))));
    collectTexts(child, out);
  }
}

wxTextCtrl* firstTextField(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* field = dynamic_cast<wxTextCtrl*>(child)) return field;
    if (wxTextCtrl* inner = firstTextField(child)) return inner;
  }
  return nullptr;
}

// The fields a form answer fills, in tab order (the order the dialog made them).
struct FormFields {
  std::vector<wxWindow*> texts;  // wxTextCtrl, wxSpinCtrl, wxSpinCtrlDouble, wxComboBox, wxChoice
  std::vector<std::pair<wxWindow*, int>> radios;  // a radio button (-1) or an item of a radio box
  std::vector<wxCheckBox*> checks;
  std::vector<wxListCtrl*> lists;
};

void collectFields(wxWindow* window, FormFields& out) {
  for (wxWindow* child : window->GetChildren()) {
    if (dynamic_cast<wxTextCtrl*>(child) || dynamic_cast<wxSpinCtrl*>(child) ||
        dynamic_cast<wxSpinCtrlDouble*>(child) || dynamic_cast<wxComboBox*>(child) || dynamic_cast<wxChoice*>(child)) {
      out.texts.push_back(child);
    } else if (dynamic_cast<wxRadioButton*>(child)) {
      out.radios.push_back({child, -1});
    } else if (auto* box = dynamic_cast<wxRadioBox*>(child)) {
      for (unsigned i = 0; i < box->GetCount(); i++) out.radios.push_back({box, int(i)});
    } else if (auto* check = dynamic_cast<wxCheckBox*>(child)) {
      out.checks.push_back(check);
    } else if (auto* rows = dynamic_cast<wxListCtrl*>(child)) {
      out.lists.push_back(rows);
    } else {
      collectFields(child, out);
    }
  }
}

void setField(wxWindow* field, const wxString& value) {
  if (auto* text = dynamic_cast<wxTextCtrl*>(field)) {
    text->SetValue(value);
  } else if (auto* spin = dynamic_cast<wxSpinCtrl*>(field)) {
    long number = 0;
    if (value.ToLong(&number)) spin->SetValue(int(number));
  } else if (auto* spinDouble = dynamic_cast<wxSpinCtrlDouble*>(field)) {
    double number = 0;
    if (value.ToCDouble(&number)) spinDouble->SetValue(number);
  } else if (auto* combo = dynamic_cast<wxComboBox*>(field)) {
    combo->SetValue(value);
  } else if (auto* choice = dynamic_cast<wxChoice*>(field)) {
    choice->SetStringSelection(value);
  }
}

// Fills the dialog from the items of a form answer ("A|B|#2|[x]"); false for an item that finds no
// field of its kind.
bool fillForm(wxWindow* dialog, const std::string& items) {
  FormFields fields;
  collectFields(dialog, fields);
  size_t nextText = 0, nextCheck = 0;
  for (const wxString& item : wxStringTokenize(wxString::FromUTF8(items), "|", wxTOKEN_RET_EMPTY_ALL)) {
    long index = -1;
    if (item.StartsWith("@")) {
      // The row is chosen as a click chooses it: the list tells its dialog.
      bool found = false;
      for (wxListCtrl* rows : fields.lists) {
        if (!rows->IsShown() || !rows->InReportView()) continue;
        for (long row = 0; row < rows->GetItemCount() && !found; row++) {
          wxString text = rows->GetItemText(row, std::max(0, rows->GetColumnCount() - 1));
          if (text.Trim().Trim(false) != item.Mid(1).Trim().Trim(false)) continue;
          rows->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
          found = true;
        }
        if (found) break;
      }
      if (!found) return false;
    } else if (item.StartsWith("#") && item.Mid(1).ToLong(&index)) {
      if (index < 0 || size_t(index) >= fields.radios.size()) return false;
      auto [radio, boxItem] = fields.radios[size_t(index)];
      if (boxItem < 0) static_cast<wxRadioButton*>(radio)->SetValue(true);
      else static_cast<wxRadioBox*>(radio)->SetSelection(boxItem);
    } else if (item == "[x]" || item == "[ ]") {
      if (nextCheck >= fields.checks.size()) return false;
      fields.checks[nextCheck++]->SetValue(item == "[x]");
    } else {
      if (nextText >= fields.texts.size()) return false;
      wxWindow* field = fields.texts[nextText++];
      if (!item.empty()) setField(field, item);
    }
  }
  return true;
}

// The next answer of TAVELO_TEST_ANSWERS for a modal dialog; with none left the dialog is
// cancelled, so that a test never waits on a dialog nobody answers.
int answerDialog(CDialog& dialog) {
  std::string answer = g_nextAnswer < g_answers.size() ? g_answers[g_nextAnswer++] : std::string("cancel");
  std::vector<std::string> texts;
  collectTexts(&dialog, texts);
  int result = IDCANCEL;
  std::string kind = "cancel";
  if (answer.rfind("password=", 0) == 0) {
    if (wxTextCtrl* field = firstTextField(&dialog)) field->SetValue(wxString::FromUTF8(answer.substr(9)));
    dialog.TransferDataFromWindow();
    result = IDOK;
  } else if (answer == "ok") {
    dialog.TransferDataFromWindow();
    result = IDOK;
  } else if (answer.rfind("form=", 0) == 0) {
    // A form that does not fit the dialog is cancelled and says so, rather than half filled.
    if (fillForm(&dialog, answer.substr(5)) && dialog.TransferDataFromWindow()) result = IDOK;
    else kind = "form did not fit";
  } else if (answer.rfind("button=", 0) == 0) {
    result = atoi(answer.c_str() + 7);
    kind = answer;
  }
  // The kind of answer only: a typed password is the test's own and stays out of the files.
  if (result == IDOK) kind = answer == "ok" ? answer : answer.substr(0, answer.find('='));
  g_dialogs.push_back("{\"title\": " + quoted(dialog.GetTitle()) + ", \"texts\": " + list(texts) +
                      ", \"answer\": " + quoted(wxString::FromUTF8(kind)) + "}");
  if (const char* dir = stateFolder()) writeFile(dir, "dialogs.json", list(g_dialogs) + "\n");
  return result;
}

// A message box: the next answer when it fits the box's buttons, else OK (the answer of a box
// nobody was told about).
int answerMessageBox(const wxString& text, unsigned type) {
  g_messages.push_back(quoted(text));
  const unsigned buttons = type & MB_TYPEMASK;
  const bool yesNo = buttons == MB_YESNO || buttons == MB_YESNOCANCEL;
  const bool hasCancel = buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL;
  const std::string next = g_nextAnswer < g_answers.size() ? g_answers[g_nextAnswer] : std::string();
  int result = IDOK;
  if (yesNo && (next == "yes" || next == "no")) result = next == "yes" ? IDYES : IDNO;
  else if (hasCancel && next == "cancel") result = IDCANCEL;
  else if (buttons == MB_OKCANCEL && next == "ok") result = IDOK;
  else return IDOK;
  g_nextAnswer++;
  g_dialogs.push_back("{\"title\": \"message\", \"texts\": [" + quoted(text) + "], \"answer\": " +
                      quoted(wxString::FromUTF8(next)) + "}");
  if (const char* dir = stateFolder()) writeFile(dir, "dialogs.json", list(g_dialogs) + "\n");
  return result;
}

// File choosers take a "file=PATH" answer; any other next answer cancels them without being
// taken. Title, starting folder and answer are recorded: a test never waits on the desktop's
// chooser.
class FileDialogAnswers : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    if (auto* folders = dynamic_cast<wxDirDialog*>(dialog)) return answerFolder(folders);
    auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
    if (!chooser) return wxID_NONE;
    const wxString folder = chooser->GetDirectory();
    std::string answer = "cancel";
    if (g_nextAnswer < g_answers.size() && g_answers[g_nextAnswer].rfind("file=", 0) == 0) {
      answer = g_answers[g_nextAnswer++];
      chooser->SetPath(wxString::FromUTF8(answer.substr(5)));
    }
    // The chooser's title is its message.
    g_dialogs.push_back("{\"title\": " + quoted(chooser->GetMessage()) + ", \"folder\": " + quoted(folder) +
                        ", \"file\": " + quoted(wxString::FromUTF8(answer.substr(answer.find('=') + 1))) + ", \"answer\": " +
                        quoted(wxString::FromUTF8(answer.substr(0, answer.find('=')))) + "}");
    if (const char* dir = stateFolder()) writeFile(dir, "dialogs.json", list(g_dialogs) + "\n");
    return answer == "cancel" ? wxID_CANCEL : wxID_OK;
  }
  void Exit(wxDialog*) override {}

  // A folder chooser takes a "folder=PATH" answer the same way.
  static int answerFolder(wxDirDialog* chooser) {
    std::string answer = "cancel";
    if (g_nextAnswer < g_answers.size() && g_answers[g_nextAnswer].rfind("folder=", 0) == 0) {
      answer = g_answers[g_nextAnswer++];
      // The toolkit's own SetPath only moves the unshown chooser: the path it gives back is the base's.
      chooser->wxDirDialogBase::SetPath(wxString::FromUTF8(answer.substr(7)));
    }
    g_dialogs.push_back("{\"title\": " + quoted(chooser->GetMessage()) + ", \"folder\": " +
                        quoted(wxString::FromUTF8(answer.substr(answer.find('=') + 1))) + ", \"answer\": " +
                        quoted(wxString::FromUTF8(answer.substr(0, answer.find('=')))) + "}");
    if (const char* dir = stateFolder()) writeFile(dir, "dialogs.json", list(g_dialogs) + "\n");
    return answer == "cancel" ? wxID_CANCEL : wxID_OK;
  }
};

// ---- Keys and page turns ----

struct KeyPress {
  std::string name;
  int code = 0;
  int modifiers = wxMOD_NONE;
  std::string boxText;  // "Box=TEXT" / "Zoom=TEXT": TEXT typed into the page or zoom box, then Enter
  bool pageBox = false;
  bool zoomBox = false;
  // "Menus" opens every menu of the frame as a click on its title does (the update requests of
  // its items, submenus included); "Open=PATH" opens a file in a window of its own.
  std::string action;
  std::string actionArg;
};

// "Turn": a change as a page command makes one, through the engine: the first page of the
// active document turned a quarter, the document marked modified.
bool turnFirstPage(COrvaloUnekDoc* doc) {
  ZPPage* page = doc && doc->GetPdfDoc() ? zpDocGetPage(doc->GetPdfDoc(), 0) : nullptr;
  if (!page) return false;
  const bool turned = zpPageSetRotation(page, zpPageGetRotate(page) + 90) == 0;
  zpPageRelease(page);
  if (turned) doc->SetModifiedFlag(true);
  return turned;
}

// "Drop=PATH": the file dropped as the toolkit delivers a drop from a file manager, to the frame's
// drop target at the middle of the active view's canvas (a bare display has no drag source).
bool dropOnFrame(CMainFrame* frame, COrvaloUnekView* view, const std::string& path) {
  auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
  if (!target) return false;
  wxPoint at(frame->GetClientSize().x / 2, frame->GetClientSize().y / 2);
  if (wxWindow* canvas = view ? view->GetCanvas() : nullptr)
    at = frame->ScreenToClient(canvas->GetScreenRect().GetPosition() + canvas->GetSize() / 2);
  wxArrayString names;
  for (const wxString& name : wxStringTokenize(wxString::FromUTF8(path), "|")) names.Add(name);
  return target->OnDropFiles(at.x, at.y, names);
}

// The shown find bar (a modeless window captioned "Find" or "Replace"): its fields filled as a form
// answer fills a dialog's, then its button of that label pressed ("Zephyr|Walrus>Replace All").
bool useFindBar(const std::string& spec) {
  const size_t arrow = spec.rfind('>');
  if (arrow == std::string::npos) return false;
  for (wxWindow* top : wxTopLevelWindows) {
    auto* bar = dynamic_cast<wxTopLevelWindow*>(top);
    if (!bar || !bar->IsShown() || (bar->GetTitle() != "Find" && bar->GetTitle() != "Replace")) continue;
    if (!fillForm(top, spec.substr(0, arrow))) return false;
    const wxString label = wxString::FromUTF8(spec.substr(arrow + 1));
    // ">Close": the bar's close box.
    if (label == "Close") return bar->Close() || !bar->IsShown();
    std::function<wxButton*(wxWindow*)> button = [&](wxWindow* window) -> wxButton* {
      for (wxWindow* child : window->GetChildren()) {
        if (auto* b = dynamic_cast<wxButton*>(child); b && b->IsEnabled() && wxStripMenuCodes(b->GetLabel()) == label)
          return b;
        if (wxButton* inner = button(child)) return inner;
      }
      return nullptr;
    };
    wxButton* pressed = button(top);
    if (!pressed) {
      // A link of the bar (a format or the search range) is clicked as the mouse clicks it.
      std::function<CXHyperLink*(wxWindow*)> link = [&](wxWindow* window) -> CXHyperLink* {
        for (wxWindow* child : window->GetChildren()) {
          if (auto* l = dynamic_cast<CXHyperLink*>(child); l && l->IsShown() && l->IsEnabled() && l->GetLabel() == label)
            return l;
          if (CXHyperLink* inner = link(child)) return inner;
        }
        return nullptr;
      };
      CXHyperLink* clicked = link(top);
      if (clicked) clicked->OnClicked();
      return clicked != nullptr;
    }
    wxCommandEvent click(wxEVT_BUTTON, pressed->GetId());
    click.SetEventObject(pressed);
    pressed->ProcessWindowEvent(click);
    return true;
  }
  return false;
}

// "Click=FX:FY", "DClick=FX:FY", "Drag=FX:FY:TX:TY": the pointer's first button on the view's first
// visible page, at fractions of the page as shown; false without a page or with numbers missing.
bool usePointer(COrvaloUnekView* view, const std::string& kind, const std::string& places) {
  if (!view || view->GetVisiblePages().empty() || !view->GetCanvas()) return false;
  std::vector<double> f;
  for (const wxString& item : wxStringTokenize(wxString::FromUTF8(places), ":")) {
    double value = 0;
    if (!item.ToCDouble(&value)) return false;
    f.push_back(value);
  }
  if (f.size() != (kind == "Drag" ? 4u : 2u)) return false;
  const int32_t page = view->GetVisiblePages().front();
  const ViewRect r = view->GetLayout().ViewRectToClient(view->GetLayout().GetPageRect(page));
  wxWindow* canvas = view->GetCanvas();
  auto at = [&](double fx, double fy) {
    return canvas->ClientToScreen(wxPoint(r.left + int(r.Width() * fx), r.top + int(r.Height() * fy)));
  };
  wxUIActionSimulator pointer;
  pointer.MouseMove(at(f[0], f[1]));
  if (kind == "Click") return pointer.MouseClick();
  if (kind == "DClick") return pointer.MouseDblClick();
  // Each step of the drag is a motion the view sees, as a hand's is.
  bool ok = pointer.MouseDown();
  for (int i = 1; i <= 8 && ok; i++)
    ok = pointer.MouseMove(at(f[0] + (f[2] - f[0]) * i / 8, f[1] + (f[3] - f[1]) * i / 8));
  return pointer.MouseUp() && ok;
}

// "End", "PageDown", "Ctrl+Home", "a": the key and its modifiers; code 0 for a name not known.
KeyPress parseKey(const std::string& text) {
  KeyPress key;
  key.name = text;
  if (text.rfind("Drop=", 0) == 0) {
    key.action = "Drop";
    key.actionArg = text.substr(5);
    return key;
  }
  if (text == "Menus" || text == "Turn" || text == "Crash" || text.rfind("Open=", 0) == 0 ||
      text.rfind("Cmd=", 0) == 0 || text.rfind("Click=", 0) == 0 || text.rfind("DClick=", 0) == 0 ||
      text.rfind("Drag=", 0) == 0 || text.rfind("Bar=", 0) == 0) {
    key.action = text.substr(0, text.find('='));
    if (text.find('=') != std::string::npos) key.actionArg = text.substr(text.find('=') + 1);
    return key;
  }
  if (text.rfind("Box=", 0) == 0 || text.rfind("Zoom=", 0) == 0) {
    key.pageBox = text[0] == 'B';
    key.zoomBox = !key.pageBox;
    key.boxText = text.substr(text.find('=') + 1);
    key.code = WXK_RETURN;
    return key;
  }
  std::string rest = text;
  for (;;) {
    size_t plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    std::string modifier = rest.substr(0, plus);
    if (modifier == "Ctrl") key.modifiers |= wxMOD_CONTROL;
    else if (modifier == "Shift") key.modifiers |= wxMOD_SHIFT;
    else if (modifier == "Alt") key.modifiers |= wxMOD_ALT;
    else return key;
    rest = rest.substr(plus + 1);
  }
  static const struct { const char* name; int code; } kKeys[] = {
      {"End", WXK_END},     {"Home", WXK_HOME},   {"PageDown", WXK_PAGEDOWN}, {"PageUp", WXK_PAGEUP},
      {"Up", WXK_UP},       {"Down", WXK_DOWN},   {"Left", WXK_LEFT},         {"Right", WXK_RIGHT},
      {"Space", WXK_SPACE}, {"Enter", WXK_RETURN}, {"Escape", WXK_ESCAPE},    {"Tab", WXK_TAB},
      {"KP_Add", WXK_NUMPAD_ADD}, {"KP_Subtract", WXK_NUMPAD_SUBTRACT},
  };
  for (const auto& k : kKeys)
    if (rest == k.name) key.code = k.code;
  if (!key.code && rest.size() == 1) key.code = static_cast<unsigned char>(rest[0]);
  return key;
}

std::string viewSummary(CMainFrame* frame, COrvaloUnekView* view) {
  std::vector<std::string> visible;
  for (int32_t page : view->GetVisiblePages()) visible.push_back(std::to_string(page));
  return "\"currentPage\": " + std::to_string(view->GetCurPageNum()) + ", \"pageBox\": " + quoted(frame->GetPageBoxText()) +
         ", \"visiblePages\": " + list(visible) + ", \"loadedPages\": " + std::to_string(view->GetLoadedPageCount()) +
         ", \"fullyDrawn\": " + (view->IsFullyDrawn() ? "true" : "false") + ", \"zoomMode\": " +
         std::to_string(view->GetZoomMode()) + ", \"zoomRatio\": " + number(view->GetLayout().GetZoomRatio());
}

// The frame around the view: its title, status texts and page box, for steps that may leave no view.
std::string frameSummary(CMainFrame* frame) {
  std::vector<std::string> status;
  for (const wxString& text : frame->GetStatusTexts()) status.push_back(quoted(text));
  return "\"title\": " + quoted(frame->GetTitle()) + ", \"status\": " + list(status) +
         ", \"frameBox\": " + quoted(frame->GetPageBoxText()) + ", \"windows\": " +
         std::to_string(frame->GetWindowTitles().size());
}

// Every menu of the frame opened in turn: the update requests a menu's opening sends, for its
// items and those of its submenus. Gives the number of menus.
size_t openEveryMenu(CMainFrame* frame) {
  wxMenuBar* bar = frame->GetMenuBar();
  if (!bar) return 0;
  size_t count = 0;
  std::function<void(wxMenu*)> open = [&](wxMenu* menu) {
    ++count;
    frame->DoMenuUpdates(menu);
    for (wxMenuItem* item : menu->GetMenuItems())
      if (item->GetSubMenu()) open(item->GetSubMenu());
  };
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) open(bar->GetMenu(i));
  return count;
}

using Clock = std::chrono::steady_clock;

// The key-down and left-button-up events the program has taken in, and the code of the last key: a
// typed key or a click counts from its arrival, not from its sending, which a loaded machine (or the
// sanitizers' pace) may delay by seconds, the display server handing the simulated input on later.
long g_keyDowns = 0;
int g_lastKeyDown = 0;
long g_buttonUps = 0;
class KeyArrivals : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_KEY_DOWN) {
      ++g_keyDowns;
      g_lastKeyDown = static_cast<wxKeyEvent&>(event).GetKeyCode();
    } else if (event.GetEventType() == wxEVT_LEFT_UP) {
      ++g_buttonUps;
    }
    return Event_Skip;
  }
};

constexpr int kSlowTickMs = 500;
constexpr int kSettleMs = 200;  // from a drawing report to the state written with its picture

// Waits for the active view to draw, then types the keys and times the page turns, one step per
// timer tick; every step waits for the view's drawing report of the previous one.
class TestDriver : public wxEvtHandler {
 public:
  TestDriver() {
    m_timer.SetOwner(this, 1);
    m_writeTimer.SetOwner(this, 2);
    Bind(wxEVT_TIMER, &TestDriver::OnTick, this, 1);
    Bind(wxEVT_TIMER, [](wxTimerEvent&) {
      if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
    }, 2);
  }

  void Start() {
    if (const char* keys = getenv("TAVELO_TEST_KEYS"))
      for (wxString item : wxStringTokenize(wxString::FromUTF8(keys), ","))
        if (!item.Trim().Trim(false).empty()) m_keys.push_back(parseKey(std::string(item.utf8_str().data())));
    if (const char* turns = getenv("TAVELO_TEST_PAGETURNS")) m_turnsLeft = std::clamp(atoi(turns), 0, 100000);
    if (const char* commands = getenv("TAVELO_TEST_VIEW_COMMANDS"))
      for (const wxString& item : wxStringTokenize(commands, ", ")) {
        unsigned long id = 0;
        if (item.ToULong(&id) && id > 0 && id < 65536) m_viewCommands.push_back(unsigned(id));
      }
    m_started = Clock::now();
    g_driverState = "waiting for the view";
    // Quick steps only while there is something to type or time; otherwise a slow look for new
    // views keeps an idle program idle.
    if (!m_keys.empty() || m_turnsLeft > 0 || !m_viewCommands.empty()) m_timer.Start(20);
    else Poke();
  }

  // The slow look for views runs only while a document window exists: a program without one
  // stays idle (the state is written after every open, which pokes the driver again).
  void Poke() {
    CMainFrame* frame = GetMainFrame();
    const bool view = frame && GetFrameView(frame);
    if (!view) {
      if (m_step == Step::Done || (m_keys.empty() && m_turnsLeft == 0 && m_viewCommands.empty())) m_timer.Stop();
    } else if (!m_timer.IsRunning()) {
      m_timer.Start(kSlowTickMs);
    }
  }

 private:
  enum class Step { WaitDrawn, Focus, KeySent, ActionSent, TurnSent, Reading, Rewind, Done };

  static double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }

  // The view's drawing reports: counted, and the state written again (after the paint is over).
  void Hook(COrvaloUnekView* view) {
    if (view == m_hooked) return;
    m_hooked = view;
    if (!view) return;
    view->SetDrawnHook([this, view] {
      ++m_drawn;
      m_lastDrawn = Clock::now();
      if (m_watchFirst) {
        m_firstDrawn = m_lastDrawn;
        m_watchFirst = false;
      }
      long excess = long(view->GetLoadedPageCount()) - long(view->GetVisiblePages().size());
      g_worstLoadedExcess = std::max(g_worstLoadedExcess, excess);
      // After the paint, once the toolkit has put it on the screen (the picture is taken from
      // the screen): a moment later, restarted by every report.
      m_writeTimer.StartOnce(kSettleMs);
    });
  }

  void Finish(const char* state) {
    g_driverState = state;
    m_step = Step::Done;
    m_timer.Stop();
    Poke();  // only to hook the views of documents opened later
    if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
  }

  void OnTick(wxTimerEvent&) {
    // A step's command may run a loop of its own (a save's progress window, Replace All): the
    // ticks that come meanwhile wait for it to return.
    if (m_acting) return;
    CMainFrame* frame = GetMainFrame();
    if (!frame) {
      m_timer.Stop();
      return;
    }
    COrvaloUnekView* view = GetFrameView(frame);
    COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
    Hook(view);
    if (!view) {
      Poke();
      if (!m_timer.IsRunning()) return;
    }
    const bool drawn = view && doc && doc->IsLoaded() && view->IsFullyDrawn();
    switch (m_step) {
      case Step::WaitDrawn:
        // Drawn, and left alone for a moment: what the opening posted after its first drawing (the
        // default zoom, the start page) has been done.
        if (!drawn) m_drawnSince = Clock::time_point();
        else if (m_drawnSince == Clock::time_point()) m_drawnSince = Clock::now();
        if (!drawn || MsSince(m_drawnSince) < 500 || (m_drawn > 0 && MsSince(m_lastDrawn) < 300)) {
          if (MsSince(m_started) > 180000 && (!m_keys.empty() || m_turnsLeft > 0 || !m_viewCommands.empty()))
            Finish("timed out waiting for the view to draw");
          return;
        }
        if (m_nextViewCommand < m_viewCommands.size()) {
          m_pendingViewCommand = m_viewCommands[m_nextViewCommand++];
          SendCommand(frame, m_pendingViewCommand, Step::Rewind);
        } else if (!m_keys.empty()) {
          m_step = Step::Focus;
        } else if (m_turnsLeft > 0) {
          SendTurn(frame, view, doc);
        } else {
          // Nothing (more) to type: the drawing reports keep the state fresh.
          Finish(g_keyResults.empty() ? "drawn" : "keys done");
        }
        return;
      case Step::Focus: {
        if (!m_keys[m_nextKey].action.empty()) {
          const KeyPress& key = m_keys[m_nextKey];
          std::string result = "{\"key\": " + quoted(wxString::FromUTF8(key.name)) + ", ";
          if (key.action == "Menus") {
            result += "\"menus\": " + std::to_string(openEveryMenu(frame)) + ", ";
          } else if (key.action == "Crash") {
            // The fault the crash report is for, as the kernel would deliver it.
            raise(SIGSEGV);
          } else if (key.action == "Turn") {
            result += std::string("\"turned\": ") + (turnFirstPage(doc) ? "true" : "false") + ", ";
          } else if (key.action == "Drop") {
            result += std::string("\"dropped\": ") + (dropOnFrame(frame, view, key.actionArg) ? "true" : "false") + ", ";
          } else if (key.action == "Cmd" || key.action == "Bar" || key.action == "Click" || key.action == "DClick" ||
                     key.action == "Drag") {
            // The view has drawn the action once it has been drawn since (or after a pause, for an
            // action that changes nothing): a caret that blinks keeps it from ever being left alone.
            m_step = Step::ActionSent;
            m_sentAt = Clock::now();
            m_drawnAtSend = m_drawn;
            m_arrivedAt = Clock::time_point();
            m_buttonUpsAtSend = g_buttonUps;
            // A double click lets the button go twice; a click and a drag once.
            m_buttonUpsAwaited = key.action == "DClick" ? 2 : key.action == "Click" || key.action == "Drag" ? 1 : 0;
            ++m_nextKey;
            bool done = false;
            m_acting = true;
            if (key.action == "Cmd") {
              unsigned long id = 0;
              if (wxString::FromUTF8(key.actionArg).ToULong(&id) && id > 0 && id < 65536) {
                wxCommandEvent command(wxEVT_MENU, CommandToWxId(unsigned(id)));
                command.SetEventObject(frame);
                done = frame->ProcessWindowEvent(command);
              }
            } else if (key.action == "Bar") {
              done = useFindBar(key.actionArg);
            } else {
              done = usePointer(view, key.action, key.actionArg);
            }
            m_acting = false;
            // The command may have closed the view and its frame's document with it.
            CMainFrame* now = GetMainFrame();
            g_keyResults.push_back(result + "\"done\": " + (done ? "true" : "false") +
                                   (now ? ", " + frameSummary(now) : std::string()) + "}");
            if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
            if (!(now && GetFrameView(now))) Finish("keys done");
            return;
          } else if (COrvaloUnekApp* app = GetApp()) {
            result += std::string("\"opened\": ") + (app->OpenDocumentFile(wxString::FromUTF8(key.actionArg)) ? "true" : "false") + ", ";
          }
          g_keyResults.push_back(result + frameSummary(frame) + "}");
          if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
          if (++m_nextKey >= m_keys.size()) m_keys.clear();
          // After an open, the new window's view draws before the next step.
          m_step = key.action == "Open" || m_keys.empty() ? Step::WaitDrawn : Step::Focus;
          if (key.action == "Drop") m_step = Step::WaitDrawn;
          m_drawnSince = Clock::time_point();
          if (m_keys.empty() && !view) Finish("keys done");
          return;
        }
        // The key goes to the window under the pointer on a display without a window manager, and
        // to the focused window with one: both are the canvas.
        wxWindow* canvas = view ? view->GetCanvas() : nullptr;
        if (m_keys[m_nextKey].pageBox) canvas = frame->GetPageBox();
        if (m_keys[m_nextKey].zoomBox) canvas = frame->GetZoomBox();
        if (!canvas) return Finish("the view has no canvas");
        frame->Raise();
        canvas->SetFocus();
        // The zoom box keeps its text on focus: the whole of it is typed over, as after a
        // triple click.
        if (m_keys[m_nextKey].zoomBox) frame->GetZoomBox()->SelectAll();
        wxUIActionSimulator().MouseMove(canvas->GetScreenRect().GetPosition() + canvas->GetSize() / 2);
        m_step = Step::KeySent;
        m_sentAt = Clock::now();
        m_drawnAtSend = m_drawn;
        m_keySent = false;
        return;
      }
      case Step::KeySent: {
        if (!m_keySent) {
          // Once the focus has moved (the box's focus handler has selected its text), so that the
          // key finds it in place.
          const KeyPress& key = m_keys[m_nextKey];
          wxWindow* focus = wxWindow::FindFocus();
          const bool focused = key.pageBox   ? frame->PageBoxHasFocus()
                               : key.zoomBox ? focus && (focus == frame->GetZoomBox() || frame->GetZoomBox()->IsDescendant(focus))
                                             : true;
          if (!focused || MsSince(m_sentAt) < 100) {
            if (MsSince(m_sentAt) > 5000) Finish("the focus did not move for a key");
            return;
          }
          // Typed over the box's text, which taking the focus selected.
          if (key.pageBox || key.zoomBox) wxUIActionSimulator().Text(key.boxText.c_str());
          if (key.code) wxUIActionSimulator().Char(key.code, key.modifiers);
          m_keySent = true;
          m_keyDownsAtSend = g_keyDowns;
          m_arrivedAt = Clock::time_point();
          m_boxLetGoAt = Clock::time_point();
          m_sentAt = Clock::now();
          m_drawnAtSend = m_drawn;
          return;
        }
        // Drawn again since the key; a key that changes nothing draws nothing, and is settled
        // after a pause.
        const bool reported = m_drawn > m_drawnAtSend;
        const KeyPress& key = m_keys[m_nextKey];
        // Enter in a box gives the view the focus, and the box shows the view's state again once
        // it has lost it: a loaded machine may take a while to move the focus.
        const bool boxLetGo = !(key.pageBox && frame->PageBoxHasFocus());
        if (!boxLetGo) m_boxLetGoAt = Clock::time_point();
        else if (m_boxLetGoAt == Clock::time_point()) m_boxLetGoAt = Clock::now();
        // The key has arrived (for a box, its closing Enter); one never seen counts from its sending
        // after a while, so that a key the toolkit takes before the program still settles.
        if (m_arrivedAt == Clock::time_point() && g_keyDowns > m_keyDownsAtSend &&
            (!(key.pageBox || key.zoomBox) || g_lastKeyDown == WXK_RETURN))
          m_arrivedAt = Clock::now();
        const double since = m_arrivedAt != Clock::time_point() ? MsSince(m_arrivedAt)
                             : MsSince(m_sentAt) > 10000    ? MsSince(m_sentAt) - 10000
                                                            : -1;
        // A key that closed the last window leaves no view to draw: settled after a pause.
        const bool noView = !view && since > 1000;
        if (!noView && !(drawn && since > 300 && (reported || since > 1500) && boxLetGo && MsSince(m_boxLetGoAt) > 200)) {
          if (MsSince(m_sentAt) > 60000) Finish("timed out waiting for the view to draw a key");
          return;
        }
        if (view) {
          const long excess = long(view->GetLoadedPageCount()) - long(view->GetVisiblePages().size());
          g_worstLoadedExcess = std::max(g_worstLoadedExcess, excess);
        }
        g_keyResults.push_back("{\"key\": " + quoted(wxString::FromUTF8(key.name)) + ", " +
                               (view ? viewSummary(frame, view) + ", " : std::string()) + frameSummary(frame) +
                               ", \"drawReported\": " + (reported ? "true" : "false") + "}");
        if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
        if (++m_nextKey < m_keys.size()) {
          m_step = Step::Focus;
        } else {
          m_keys.clear();
          m_step = Step::WaitDrawn;
          if (!view) Finish("keys done");
        }
        return;
      }
      case Step::ActionSent: {
        // A pointer action counts from the arrival of its last button release: the next step (a
        // command on the selection the double click makes) must find what it did. A caret that blinks
        // draws meanwhile, so the drawings before the arrival do not settle it.
        if (m_arrivedAt == Clock::time_point()) {
          if (g_buttonUps - m_buttonUpsAtSend < m_buttonUpsAwaited && MsSince(m_sentAt) < 10000) return;
          m_arrivedAt = Clock::now();
          m_drawnAtSend = m_drawn;
        }
        const bool reported = m_drawn > m_drawnAtSend;
        if (!(drawn && MsSince(m_arrivedAt) > 300 && (reported || MsSince(m_arrivedAt) > 800))) {
          if (MsSince(m_sentAt) > 60000) Finish("timed out waiting for the view to draw a step");
          return;
        }
        if (m_nextKey < m_keys.size()) {
          m_step = Step::Focus;
        } else {
          m_keys.clear();
          Finish("keys done");
        }
        return;
      }
      case Step::TurnSent:
      case Step::Rewind: {
        const bool reported = m_drawn > m_drawnAtSend;
        // Untimed steps also give the page box its pause (it is written 0.1 s after a change).
        const bool settled = m_step == Step::Rewind ? drawn && MsSince(m_sentAt) > 300 && (reported || MsSince(m_sentAt) > 1500)
                                                    : drawn && reported;
        if (!settled) {
          if (MsSince(m_sentAt) > 30000) Finish("timed out waiting for a page turn to draw");
          return;
        }
        if (m_pendingViewCommand) {
          g_viewCommandResults.push_back("{\"id\": " + std::to_string(m_pendingViewCommand) + ", " + viewSummary(frame, view) + "}");
          m_pendingViewCommand = 0;
        }
        if (m_step == Step::TurnSent) {
          const double ms = reported ? std::chrono::duration<double, std::milli>(m_firstDrawn - m_sentAt).count()
                                     : MsSince(m_sentAt);
          g_pageTurns.push_back(number(ms));
          --m_turnsLeft;
        }
        if (m_nextViewCommand < m_viewCommands.size()) {
          m_pendingViewCommand = m_viewCommands[m_nextViewCommand++];
          SendCommand(frame, m_pendingViewCommand, Step::Rewind);
          return;
        }
        if (m_turnsLeft <= 0) {
          m_step = Step::WaitDrawn;  // the keys, if any, come next
          if (m_keys.empty()) Finish(g_pageTurns.empty() ? "drawn" : "page turns done");
          return;
        }
        // A reader looks at a page before turning it; meanwhile the view draws the next one ahead.
        m_step = Step::Reading;
        m_readingSince = Clock::now();
        return;
      }
      case Step::Reading:
        if (MsSince(m_readingSince) < kReadingMs) return;
        SendTurn(frame, view, doc);
        return;
      case Step::Done:
        return;
    }
  }

  // The next page (timed) or, from the last page, back to the first (not timed).
  void SendTurn(CMainFrame* frame, COrvaloUnekView* view, COrvaloUnekDoc* doc) {
    const bool atEnd = view->GetCurPageNum() + 1 >= doc->GetPageCount();
    g_driverState = "turning pages";
    SendCommand(frame, atEnd ? ID_NAV_GO_PAGE_FIRST : ID_NAV_GO_PAGE_NEXT, atEnd ? Step::Rewind : Step::TurnSent);
  }

  // A frame command, as its menu item sends it; the step waits for the view to draw it.
  void SendCommand(CMainFrame* frame, unsigned id, Step step) {
    m_step = step;
    m_drawnAtSend = m_drawn;
    wxCommandEvent command(wxEVT_MENU, CommandToWxId(id));
    command.SetEventObject(frame);
    m_sentAt = Clock::now();
    m_firstDrawn = m_sentAt;
    m_watchFirst = true;
    m_acting = true;
    frame->ProcessWindowEvent(command);
    m_acting = false;
  }

  // How long a timed page turn waits after the previous page was drawn: far quicker than anyone
  // reads, long enough for the view's read-ahead of one page.
  static constexpr double kReadingMs = 250;
  Clock::time_point m_readingSince;
  Clock::time_point m_boxLetGoAt;  // when the page box was first seen without the focus after a key
  wxTimer m_timer;
  wxTimer m_writeTimer;
  std::vector<KeyPress> m_keys;
  size_t m_nextKey = 0;
  std::vector<unsigned> m_viewCommands;  // sent once the view has drawn, before the keys
  size_t m_nextViewCommand = 0;
  unsigned m_pendingViewCommand = 0;    // the view command being waited on, 0 none
  int m_turnsLeft = 0;
  Step m_step = Step::WaitDrawn;
  COrvaloUnekView* m_hooked = nullptr;
  long m_drawn = 0, m_drawnAtSend = 0;
  bool m_keySent = false;
  bool m_acting = false;  // a command or an action of a step is under way
  long m_keyDownsAtSend = 0;
  long m_buttonUpsAtSend = 0;
  long m_buttonUpsAwaited = 0;  // of a pointer action: the button releases it sends
  Clock::time_point m_arrivedAt;  // when the sent key was seen arriving
  bool m_watchFirst = false;
  Clock::time_point m_started, m_sentAt, m_lastDrawn, m_firstDrawn, m_drawnSince;
};

TestDriver* g_driver = nullptr;

}  // namespace

void COrvaloUnekApp::InstallTestHooks() {
  if (const char* scale = getenv("TAVELO_TEST_CLOCK_SCALE")) {
    const int64_t factor = std::clamp<int64_t>(atoll(scale), 1, 1000000);
    // Whole seconds of the fast clock from milliseconds, so that it does not move in jumps.
    const auto start = std::chrono::steady_clock::now();
    SetAutosaveClock(
        [factor, start] {
          const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
          return int64_t(ms.count()) * factor / 1000;
        },
        1000 / factor);
  }
  // Dialog answers are wanted with or without a state folder (a benchmark answers a password).
  const char* answers = getenv("TAVELO_TEST_ANSWERS");
  if (answers) {
    for (const wxString& item : wxStringTokenize(wxString::FromUTF8(answers), ";", wxTOKEN_RET_EMPTY))
      g_answers.push_back(std::string(item.utf8_str().data()));
    SetModalHook(answerDialog);
  }
  if (!answers && !stateFolder()) return;
  (new FileDialogAnswers)->Register();  // lives to the end of the process
  SetMessageBoxHook(answerMessageBox);
  if (stateFolder()) wxImage::AddHandler(new wxPNGHandler);
}

void COrvaloUnekApp::WriteTestState() {
  const char* dir = stateFolder();
  CMainFrame* frame = GetMainFrame();
  if (!dir || !frame || !m_bFirstIdleSeen) return;
  if (g_driver) g_driver->Poke();
  frame->Update();  // pending paints first, so the picture is of the drawn frame
  writeFile(dir, "state.json", frameState(frame));
  writeScreenshot(frame, dir);
}

void COrvaloUnekApp::RunTestCommands() {
  const char* dir = stateFolder();
  if (!dir) return;
  WriteTestState();
  const char* commands = getenv("TAVELO_TEST_COMMANDS");
  for (const wxString& item : wxStringTokenize(commands ? commands : "", ", ")) {
    unsigned long id = 0;
    CMainFrame* frame = GetMainFrame();
    if (!item.ToULong(&id) || !frame) continue;
    wxCommandEvent command(wxEVT_MENU, int(id));
    command.SetEventObject(frame);
    bool handled = frame->ProcessWindowEvent(command);
    g_commandResults.push_back("{\"id\": " + std::to_string(id) + ", \"handled\": " + (handled ? "true" : "false") + "}");
    // The quit command may have closed the frame; what ran is still worth a record.
    writeFile(dir, "commands.json", list(g_commandResults) + "\n");
  }
  WriteTestState();
  if (!g_driver && GetMainFrame()) {
    wxEvtHandler::AddFilter(new KeyArrivals);  // lives to the end of the process, as the driver
    g_driver = new TestDriver;  // lives to the end of the process, as the timer it owns may fire
    g_driver->Start();
  }
}
