/*
 * Builds the page view's right-click menus from static row tables, shows them and carries out the
 * chosen command. ViewContextMenuForMode turns a mouse mode into a menu id, BuildViewContextMenu
 * fills a new menu for it, and ShowViewContextMenu lets the user pick. The choice goes to the
 * frame through ViewHost, except for the web address command, which calls LinkPageWebAddresses
 * directly. That function finds the addresses in the page's text, makes the links and adds
 * matching items to the editor document.
 */
#include "gui/view/viewcontextmenu.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "annots/dvkannot.h"
#include "annots/zpfannot_write.h"
#include "annots/zphypersrc.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvktextfind.h"
#include "export/zpdoctext.h"
#include "gui/controls/cmdroute.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

namespace {

// One row of a menu: a command, a separator, the start of a sub-menu (its label) or its end.
struct Row {
  // Popup and End must balance within a table, since fill keeps its open menus on a stack.
  enum Kind { Command, Separator, Popup, End } kind;
  // Read for Command rows only; the other kinds carry 0.
  unsigned id;
  // UTF-8, with an ampersand before the shortcut letter. Separator and End rows have null here, so
  // fill must not read it for them.
  const char* label;
};

const Row kTextConnect[] = {
    {Row::Command, ID_TEXT_SPLITGALLEY, "&Split Paragraphs"},
    {Row::Command, ID_TEXT_JOINGALLEYS, "Merge &Vertically"},
    {Row::Command, ID_TEXT_UNLINKGALLEYS, "&Unlink"},
    {Row::Separator, 0, nullptr},
    {Row::Command, ID_EDIT_SELECTNONE, "Select &None"},
};

// Rows between a Popup and its End belong to that sub-menu: the six alignment commands land under
// Align, and the separator after Arrange is back in the main menu.
const Row kObjectTool[] = {
    {Row::Command, ID_EDIT_CUT, "Cu&t"},
    {Row::Command, ID_EDIT_COPY, "&Copy"},
    {Row::Command, ID_EDIT_PASTE, "&Paste"},
    {Row::Command, ID_EDIT_PASTEORIGINAL, "Paste In Original Position"},
    {Row::Command, ID_EDIT_SELECTALL, "Select All"},
    {Row::Command, ID_DELETE_SELECTION, "Delete Selection"},
    {Row::Separator, 0, nullptr},
    {Row::Popup, 0, "&Align"},
    {Row::Command, ID_OBJECT_ALIGNLEFT, "Align &Left"},
    {Row::Command, ID_OBJECT_ALIGNCENTRE, "Align &Centre"},
    {Row::Command, ID_OBJECT_ALIGNRIGHT, "Align &Right"},
    {Row::Command, ID_OBJECT_ALIGNTOP, "Align &Top"},
    {Row::Command, ID_OBJECT_ALIGNMIDDLE, "Align &Middle"},
    {Row::Command, ID_OBJECT_ALIGNBOTTOM, "Align &Bottom"},
    {Row::End, 0, nullptr},
    {Row::Popup, 0, "Arran&ge"},
    {Row::Command, ID_EDIT_BRINGTOFRONT, "Bring to &Front"},
    {Row::Command, ID_FORWARD, "Bring F&orward"},
    {Row::Command, ID_BACKWARD, "Send Back&ward"},
    {Row::Command, ID_EDIT_SENDTOBACK, "Send to &Back"},
    {Row::End, 0, nullptr},
    {Row::Separator, 0, nullptr},
    {Row::Command, ID_EDIT_GROUPSELECTION, "&Group"},
    {Row::Command, ID_EDIT_UNGROUPSELECTION, "&Ungroup"},
    {Row::Command, ID_OBJECT_LOCKSELECTION, "&Lock"},
    {Row::Command, ID_HIDESELECTION, "&Hide"},
};

const Row kTextPopup[] = {
    {Row::Command, ID_EDIT_CUT, "Cu&t"},
    {Row::Command, ID_EDIT_COPY, "&Copy"},
    {Row::Command, ID_EDIT_PASTE, "&Paste"},
    {Row::Popup, 0, "Insert Special"},
    {Row::Command, ID_TEXT_CHARMAP, "&Symbol..."},
    {Row::Command, ID_CHARACTER_PALETTE, "Special &Characters..."},
    {Row::Command, ID_TEXT_INSERTPAGENUMBERFIELD, "&Page Number"},
    {Row::End, 0, nullptr},
    {Row::Command, ID_EDIT_SELECTALL, "Select All"},
    {Row::Separator, 0, nullptr},
    {Row::Command, ID_FONTS, "Fonts..."},
    {Row::Popup, 0, "St&yle"},
    {Row::Command, 1665, "&Bold"},
    {Row::Command, 1666, "&Italic"},
    {Row::Command, 1334, "&Underline"},
    {Row::Command, 1327, "Su&perscript"},
    {Row::Command, 1328, "Su&bscript"},
    {Row::End, 0, nullptr},
    {Row::Popup, 0, "Alig&n"},
    {Row::Command, 1720, "&Left"},
    {Row::Command, 1721, "&Centre"},
    {Row::Command, 1723, "&Right"},
    {Row::Command, 1724, "&Justify"},
    {Row::End, 0, nullptr},
};

// The last row is the one command here that ShowViewContextMenu runs itself instead of passing it
// to the frame.
const Row kHandPopup[] = {
    {Row::Command, ID_DOCUMENT_PLACEPAGE, "Place P&DF...."},
    {Row::Popup, 0, "&Export"},
    {Row::Command, ID_FILE_PAGES, "Export &Pages..."},
    {Row::Command, ID_FILE_ARTICLES, "Export &Articles..."},
    {Row::End, 0, nullptr},
    {Row::Popup, 0, "Document"},
    {Row::Command, ID_DOCUMENT_PROPERTIES, "&Properties..."},
    {Row::Command, ID_DOCUMENT_SECURITY, "&Security..."},
    {Row::Command, ID_VIEW_DOCFONTS, "&Fonts..."},
    {Row::End, 0, nullptr},
    {Row::Popup, 0, "&Pages"},
    {Row::Command, ID_DOCUMENT_INSERTNEWPAGE, "Insert &New..."},
    {Row::Command, ID_DOCUMENT_INSERTPAGES, "Insert &From Document..."},
    {Row::Command, ID_DOCUMENT_EXTRACTPAGES, "&Extract..."},
    {Row::Command, ID_DOCUMENT_DELETEPAGES, "&Delete..."},
    {Row::Command, ID_DOCUMENT_ROTATEPAGES, "&Rotate..."},
    {Row::Command, ID_DOCUMENT_RESIZEPAGES, "Resi&ze..."},
    {Row::Command, ID_DOCUMENT_REORDERPAGES, "Re-&order..."},
    {Row::Command, ID_DOCUMENT_REMOVECROP, "Remo&ve Crop..."},
    {Row::Command, ID_PAGES_MARGINS, "&Margins..."},
    {Row::Command, ID_DOCUMENT_PAGELABELS, "&Labels..."},
    {Row::End, 0, nullptr},
    {Row::Popup, 0, "View"},
    {Row::Command, ID_ZOOM_FITPAGE, "Fit &Page"},
    {Row::Command, ID_ZOOM_FITWIDTH, "Fit &Width"},
    {Row::Command, ID_ZOOM_PAGEACTUAL, "&Actual Size"},
    {Row::Command, ID_VIEW_RULERS, "&Rulers"},
    {Row::End, 0, nullptr},
    {Row::Separator, 0, nullptr},
    {Row::Command, ID_VIEW_LINKWEBADDRESSES, "Make &Links from Web Addresses"},
};

// The array is taken by reference so that N follows from the table, and rows can be added without
// keeping a count. For Popup, Command, End the stack of open menus goes from one entry to two, the
// command lands in the second, and End hangs that one into the first.
template <size_t N>
void fill(wxMenu* menu, const Row (&rows)[N]) {
  // The bottom entry is the caller's menu, which balanced rows never pop; the back is the menu now
  // being filled.
  std::vector<wxMenu*> open{menu};
  std::vector<const char*> labels;
  for (const Row& r : rows) {
    wxMenu* at = open.back();
    switch (r.kind) {
      case Row::Command:
        at->Append(CommandToWxId(r.id), wxString::FromUTF8(r.label));
        break;
      case Row::Separator:
        at->AppendSeparator();
        break;
      case Row::Popup:
        // Nothing owns the new sub-menu until its End row attaches it to the parent, so a Popup
        // without an End would leak it and leave its items unseen.
        open.push_back(new wxMenu);
        labels.push_back(r.label);
        break;
      case Row::End: {
        wxMenu* sub = open.back();
        // Popped before the append, so that the back is now the parent. The title comes from the
        // labels stack because the End row has none.
        open.pop_back();
        open.back()->AppendSubMenu(sub, wxString::FromUTF8(labels.back()));
        labels.pop_back();
        break;
      }
    }
  }
}

// "AsIs" shows as "As Is", "ForPublicRelease" as "For Public Release".
wxString stampLabel(const char* name) {
  std::string text;
  for (const char* c = name; *c; c++) {
    // The first letter gets no space, which would otherwise lead the label. Only ASCII capitals
    // split words, and each one does, so a run such as "ABC" would come out as "A B C".
    if (c != name && *c >= 'A' && *c <= 'Z') text += ' ';
    text += *c;
  }
  return wxString::FromUTF8(text);
}

void fillStamps(wxMenu* menu) {
  auto* user = new wxMenu;
  int32_t count = 0;
  zpGetUserStamps(&count);
  // The ids reserved for user stamps bound the list: the last one allowed gets
  // IDSTAMPMENU_MIN_LAST, and stamps beyond it are not shown, as their ids would run into other
  // commands.
  for (int32_t i = 0; i < count && i <= static_cast<int32_t>(IDSTAMPMENU_MIN_LAST - IDSTAMPMENU_MIN); i++) {
    char* name = zpGetUserStampName(i);
    // The id follows the stamp's index, not its place in the menu, so a stamp without a name
    // leaves a gap and the later ones keep their ids.
    if (name) user->Append(static_cast<int>(IDSTAMPMENU_MIN + i), wxString::FromUTF8(name));
    free(name);
  }
  if (user->GetMenuItemCount() == 0) user->Append(static_cast<int>(IDSTAMPMENU_MIN + 1), "Set source folder...");
  menu->AppendSubMenu(user, "User Defined");
  auto* builtIn = new wxMenu;
  // The id is the first built-in id plus the index, so reordering kZPStampNames changes which
  // stamp a command means.
  for (size_t i = 0; i < sizeof kZPStampNames / sizeof kZPStampNames[0]; i++)
    builtIn->Append(static_cast<int>(ID_VIEW_STAMP_BUILTIN_FIRST + i), stampLabel(kZPStampNames[i]));
  menu->AppendSubMenu(builtIn, "Built In");
}

// A static inside the function is built on first use, so setting an observer does not depend on
// the order in which files initialize their globals. It is shared by all views.
ViewContextMenuObserver& observer() {
  static ViewContextMenuObserver watching;
  return watching;
}

// Shows the message recorded last, so it has to be called before another operation can record a
// different one. Without a host nothing is shown.
void reportFailure(COrvaloUnekView* view) {
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(wxString::FromUTF8(dvkErrorGetMessage()));
  (void)view;
}

}  // namespace

// No mode leads to VIEW_MENU_TEXT_CONNECT; a caller that wants that menu has to ask for it by its
// id.
int ViewContextMenuForMode(int mode) {
  switch (mode) {
    case MOUSE_MODE_ANNOT_LAST: return VIEW_MENU_STAMPS;
    case MOUSE_MODE_OBJECT: return VIEW_MENU_OBJECT;
    case MOUSE_MODE_TEXT_EDIT:
    case MOUSE_MODE_TEXT_PLUS: return VIEW_MENU_TEXT;
    case MOUSE_MODE_HAND: return VIEW_MENU_HAND;
    default: return VIEW_MENU_NONE;
  }
}

std::unique_ptr<wxMenu> BuildViewContextMenu(int menuId) {
  auto menu = std::make_unique<wxMenu>();
  switch (menuId) {
    case VIEW_MENU_TEXT_CONNECT: fill(menu.get(), kTextConnect); break;
    case VIEW_MENU_OBJECT: fill(menu.get(), kObjectTool); break;
    case VIEW_MENU_TEXT: fill(menu.get(), kTextPopup); break;
    case VIEW_MENU_HAND: fill(menu.get(), kHandPopup); break;
    case VIEW_MENU_STAMPS: fillStamps(menu.get()); break;
    // The empty menu made above is destroyed with its unique_ptr on this path.
    default: return nullptr;
  }
  return menu;
}

// Replaces the previous observer; an empty function turns the calls off, as the caller tests it
// first.
void SetViewContextMenuObserver(ViewContextMenuObserver watch) { observer() = std::move(watch); }

bool ShowViewContextMenu(COrvaloUnekView* view, int menuId, const ViewPoint& client) {
  wxWindow* canvas = view ? view->GetCanvas() : nullptr;
  std::unique_ptr<wxMenu> menu = canvas ? BuildViewContextMenu(menuId) : nullptr;
  if (!menu) return false;
  // Runs before the popup, which blocks until the user picks or dismisses, so the observer sees
  // the menu complete and not yet shown.
  if (observer()) observer()(menuId, *menu);
  // Returns the picked id instead of sending a menu event, which is why the command has to be
  // dispatched by hand below.
  const int chosen = canvas->GetPopupMenuSelectionFromUser(*menu, wxPoint(client.x, client.y));
  // Dismissing the menu still counts as having shown it.
  if (chosen == wxID_NONE) return true;
  // fill added the table commands under wx ids, so the choice is mapped back before it is compared
  // with a command id.
  const unsigned command = WxIdToCommand(chosen);
  if (command == ID_VIEW_LINKWEBADDRESSES) {
    int32_t made = 0;
    if (LinkPageWebAddresses(view, view->GetCurPageNum(), &made)) reportFailure(view);
    return true;
  }
  // As the menu bar's item would: the frame's command map, which hands the view its commands. One
  // that nothing answers (a stamp the frame does not offer yet) says so.
  ViewHost* host = ViewHost::Get();
  if (!host || !host->RunCommand(command)) {
    // Recorded first, because reportFailure takes its text from the error state.
    dvkErrorNotInVersion("the command of this menu item");
    reportFailure(view);
  }
  return true;
}

int LinkPageWebAddresses(COrvaloUnekView* view, int32_t pageIndex, int32_t* made) {
  // Cleared before any check, so an early return leaves 0 there and not the caller's old value.
  if (made) *made = 0;
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  // A null view, a view without a document and a document without a PDF all end up here.
  if (!pdf) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "LinkPageWebAddresses: no document");
    return DVK_ERR_INVALID_ARG;
  }
  ZPPage* page = zpDocGetPage(pdf, pageIndex);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  int rc = 0;
  ZPVisual* first = zpPageGetVisList(page, &rc);
  ZPPlainTextUnits units;
  if (rc == 0) zpPageGetPlainTextUnits(page, first, &units);
  // Released before rc is tested, so the failing path gives the page up too. The steps below use
  // the page index and the collected units instead.
  zpPageRelease(page);
  if (rc) return rc;
  std::vector<ZPTextLinkSource> sources;
  rc = zpPageFindTextLinkSources(pdf, pageIndex, units.text, units.boxes, &sources);
  std::vector<bool> had;
  // Noted before linking, because afterwards an old link and a new one look the same. If the links
  // are A, null, null before and A, B, null after, only the second source gets a new item: the
  // first had one already and the third has none.
  for (const ZPTextLinkSource& s : sources) had.push_back(s.link != nullptr);
  int32_t count = 0;
  if (!rc) rc = zpPageLinkTextSources(pdf, pageIndex, &sources, &count);
  // The editor document's items know the new links, as they know the links read from the file.
  DVKDoc* editor = doc->GetEditorDoc();
  // Runs even if linking reported an error, so that links made before the failure still get their
  // items.
  for (size_t i = 0; i < sources.size(); i++) {
    if (had[i] || !sources[i].link || !editor) continue;
    DVKAnnot* item = dvkAnnotNew(DVK_ANNOT_KIND_LINK, &sources[i].rect, pageIndex, pageIndex);
    if (!item) {
      // An error from the linking step is kept in preference to this later one.
      rc = rc ? rc : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      break;
    }
    dvkAnnotSet(item, "URI", nullptr, nullptr);
    item->pageNum = pageIndex;
    item->annot = sources[i].link;
    dvkDocAddAnnotItem(editor, item);
  }
  // Depends on the count and not on rc: links made before an error have already changed the
  // document, so it must be marked and redrawn all the same.
  if (count > 0) {
    doc->SetModifiedFlag(true);
    view->RebuildHitWindows(pageIndex);
    view->RedrawAll();
  }
  // Set on failure too, so a caller can get an error code together with a count above 0.
  if (made) *made = count;
  return rc;
}
