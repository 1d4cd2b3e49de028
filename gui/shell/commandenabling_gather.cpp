// Fills the enabling rules' record from the running frame.
#include <wx/aui/auibook.h>

#include "analysis/dvkcomparedoc.h"
#include "document/zpdoc_state.h"
#include "document/zpdoccollection.h"
#include "document/zpresourcepages.h"
#include "gui/controls/commandenabling.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/controls/resource.h"
#include "gui/features/ui/classviewbar.h"
#include "gui/shell/childfrm.h"
#include "annots/zpacroform.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvaloarticlerect.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "pdf/zpsettings.h"
#include "security/zpsecurity_save.h"
#include "security/zpsignature_verify.h"

// Builds a new snapshot on each call, from the frame and its tabs, then the preferences and panes,
// then the active document and finally its view. Whatever has no source at the moment, such as the
// view fields when no document is open, keeps the default that CommandState gives it, so the rules
// must read those defaults as "not available".
CommandState GatherCommandState(CMainFrame& frame) {
  CommandState s;
  s.activeChild = frame.GetActiveMdiWindow() != nullptr;
  s.ribbon = UseRibbons();
  s.workMode = frame.m_nWorkMode;
  s.look = unsigned(frame.m_nLook);
  s.linkDialogVisible = frame.IsLinkDialogVisible();
  if (wxAuiNotebook* tabs = frame.GetNotebook()) {
    for (size_t page = 0; page < tabs->GetPageCount(); ++page) {
      // A notebook page of another window class, or one without a view or document, adds no entry,
      // so children can be shorter than the row of tabs and its indexes are not tab indexes.
      auto* window = dynamic_cast<COEMChildFrame*>(tabs->GetPage(page));
      COrvaloUnekView* view = window ? frame.GetMdiWindowView(window) : nullptr;
      COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
      if (doc) s.children.push_back({doc->GetPdfDoc() != nullptr, doc->IsModified()});
    }
  }
  if (const AppPrefs* prefs = GetAppPrefs()) {
    s.showFields = prefs->showFields != 0;
    s.showTextBoxes = prefs->showTextBoxes != 0;
    s.showInvisibles = prefs->showInvisibles != 0;
    s.outlinePreview = prefs->showOutlines != 0;
    s.rulerVisible = prefs->rulerVisible != 0;
    s.showChanges = prefs->showChanges != 0;
  }
  wxAuiManager& panes = frame.GetAuiManager();
  // For an unknown name wxAuiManager returns its null pane info instead of failing; IsOk catches
  // that, so a pane that was never added counts as hidden.
  auto shown = [&](const char* name) {
    wxAuiPaneInfo& info = panes.GetPane(name);
    return info.IsOk() && info.IsShown();
  };
  s.bookmarksPane = shown("Bookmarks");
  // Either ruler is enough, while rulerVisible above holds the preference and not what is on
  // screen.
  s.rulerShown = shown("Ruler") || shown("VRuler");
  s.layersPane = shown("Layers");
  s.commentsPane = shown("Comments");
  s.thumbnailsPane = shown("Thumbnails");
  s.signaturesPane = shown("Signatures");
  s.signatureCount = int(frame.GetSignatureImages().size());
  s.portfolioPane = shown("Portfolios");
  // The layers pane's selected layer names Send To Layer's destination.
  if (CClassViewBar* layers = LayersPaneOf(frame.FindPaneWindow("Layers")))
    if (ZPDict* layer = layers->GetCurrentLayer()) s.currentLayer = LayerDisplayName(layer);

  // The view is derived from the active document, so both halves below describe the same document
  // and not merely the front tab.
  COrvaloUnekDoc* doc = GetActiveDoc();
  COrvaloUnekView* view = GetDocView(doc);
  s.doc = doc != nullptr;
  if (doc) {
    s.docLoaded = doc->GetPdfDoc() != nullptr;
    // A document with a collection parent is judged by that parent, so a file opened out of a
    // portfolio still counts as portfolio. The parent is asked for only when a PDF is loaded.
    ZPDoc* parent = s.docLoaded ? zpDocGetCollectionParent(doc->GetPdfDoc()) : nullptr;
    s.portfolio = s.docLoaded && zpDocIsCollection(parent ? parent : doc->GetPdfDoc());
    // Typing into a form field counts: Save writes it in.
    s.modified = doc->IsModified() || (view && view->HasPendingFieldInput());
    s.hasPath = !doc->GetPathName().empty();
    s.pageCount = zpActiveDocGetPageCount();
    // A document can exist without a loaded PDF; these fields then keep their defaults.
    if (ZPDoc* pdf = doc->GetPdfDoc()) {
      s.showGuides = zpDocGetShowGuides(pdf) != 0;
      s.showGrid = zpDocGetShowGrid(pdf) != 0;
      s.snapToGrid = zpDocGetSnapToGrid(pdf) != 0;
      s.hasResourcePages = zpDocHasResourcePages(pdf) != 0;
      s.docHasFields = zpDocHasFields(pdf) != 0;
      s.hasSignatures = zpDocHasSignatures(pdf, nullptr);
      s.comparison = zpDocHasComparisonDoc(pdf);
    }
  }
  if (view) {
    s.pageView = true;
    s.comparisonSplit = frame.GetComparisonSplit(view);
    s.viewDocLoaded = GetViewPdfDoc(view) != nullptr;
    s.currentPage = view->GetCurPage() != nullptr;
    s.mouseMode = view->GetMouseMode();
    s.canComment = view->CanComment();
    static const unsigned kFlags[] = {VIEW_PERM_MODIFY, VIEW_PERM_COPY, VIEW_PERM_ANNOTATE, VIEW_PERM_FILL_FORMS,
                                      VIEW_PERM_ASSEMBLE};
    // The flags serve both as the question and as the bits of the mask: a view that grants only
    // copying and annotating yields VIEW_PERM_COPY | VIEW_PERM_ANNOTATE. A permission missing from
    // kFlags never reaches the rules through this mask.
    for (unsigned f : kFlags)
      if (view->HasPermission(f)) s.permissions |= f;
    // The page commands ask for owner rights or the right to assemble the document.
    if (ZPDoc* pdf = GetViewPdfDoc(view)) s.ownerAuthorised = zpDocIsOwnerAuthorised(pdf) != 0;
    // Read from the mask, so this has to stay after the loop that fills it.
    s.canAssemble = (s.permissions & VIEW_PERM_ASSEMBLE) != 0;
    // The callback holds the bare view pointer and asks the view when it is called, not now, so
    // the record must not be kept beyond the life of the view. Each call uses its own CCmdUIState,
    // which leaves the real menu or button untouched.
    s.viewCommandState = [view](unsigned id) {
      CCmdUIState state(id);
      return view->CommandState(&state);
    };
    s.textBlockEdited = view->IsTextBlockEdited();
    s.textConnectSelection = view->IsObjectSelected();
    s.articleHeld = view->GetArticleRect().HasObject() != 0;
    s.selectedObjects = view->GetSelectedObjectCount();
    s.objectToolHasSelection = view->ObjectToolHasSelection();
    s.canCopy = view->CanCopy();
    // The comment and form tools: not in the viewing work mode, and only where the permissions
    // allow comments.
    s.docAllowsComments = view->CanComment();
    s.canCopyText = view->TextClipboardCommandState(ID_EDIT_COPY);
    // Needs textBlockEdited from above: a selection in the editor counts only while a text block
    // is being edited. Without an editor the field keeps its default.
    if (const CTextEditor* editor = view->FindTextEditor()) s.textSelected = s.textBlockEdited && editor->HasSelection();
    s.clipboardHasText = view->TextClipboardCommandState(ID_EDIT_PASTEASPLAINTEXT);
    s.canImageProps = view->CanImageProps();
    s.canBringForward = view->CanBringForward();
    s.canSendBackward = view->CanSendBackward();
    s.canDistribute = view->CanDistribute();
    s.canAlign = view->CanAlign(nullptr);
    s.canPasteOriginal = view->CanPasteOriginal();
    s.imageTagMode = view->IsImageTagMode();
    s.textTagMode = view->IsTextTagMode();
    s.curPageHasWatermark = view->CurPageHasWatermark();
    s.curPageHasFields = view->CurPageHasFields();
    // This switch is not asked of the view, yet it is filled in only when there is one.
    s.showWidgets = zpGetShowWidgets() != 0;
    // The field tab-order command needs a page that lists its fields.
    s.curPageHasFIDArray = view->CurPageHasFIDArray();
    // The style commands' check marks: only asked while the tool holds a selection.
    if (s.objectToolHasSelection) {
      s.selectionHasTextBoxes = view->SelectionHasTextBoxes();
      s.textBackground = view->GetSelectionBackground();
      s.selectionHasLines = view->SelectionHasLines();
      s.selectionHasBorder = view->SelectionHasBorder();
      // Having no border is not enough; the selection must also be uniform in its border. The line
      // reads selectionHasBorder, so it must follow the line that sets it.
      s.selectionBorderless = view->SelectionBorderUniform() && !s.selectionHasBorder;
      s.borderWidth = view->SelectionBorderWidth();
      s.lineWidth = view->GetSelectionLineWidth();
      s.dashKind = view->GetLineDashKind();
      view->GetArrowStyles(&s.startArrow, &s.endArrow);
    }
  }
  return s;
}

// The whole state is gathered again for every command asked about, so anything slow added to the
// gathering is paid once per command and not once per refresh.
void UpdateFrameCommand(CMainFrame& frame, CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  // The gathered state is a temporary that lives until this statement ends, which covers any use
  // the rule makes of the view callback while it is evaluated.
  const CommandUpdate update = EvaluateCommandRule(pCmdUI->m_nID, GatherCommandState(frame));
  ApplyCommandUpdate(update, pCmdUI);
  // hidePane says only that a pane should go, not which one; the command id decides.
  // ID_VIEW_COLLECTIONS hides Portfolios and any other id hides Signatures, so a rule that sets
  // the flag for a third pane needs its own branch here.
  if (update.hidePane) {
    if (pCmdUI->m_nID == ID_VIEW_COLLECTIONS) frame.ShowBarOrPane("Portfolios", false);
    else frame.ShowBarOrPane("Signatures", false);
  }
}
