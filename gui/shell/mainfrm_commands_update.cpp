// The frame's update handlers. Each id's rule lives in the enabling rules (commandenabling.h),
// keyed by the command id the state object carries, so a handler that serves many ids, or is
// called by a pane with its own state object, gives every id its own rule.
#include "gui/controls/commandenabling.h"
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/text/textformatboxes.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textattribs.h"
#include "platform/gui/strings.h"

// ---- The text attribute commands: their rules are the text attribute rules (textattribs.h);
// the ids of a shared handler that those rules do not name keep the frame's rules.
namespace {

// The text handlers below all run through here. It first decides by id whose rule applies, then
// works in two steps: GatherTextCommandState collects what is known of the frame and the edited
// text, and EvaluateTextCommandRule turns that into a TextCommandUpdate. The rule step gets only
// the id and the gathered state, not the frame, so a rule that needs a new fact must have it
// gathered first.
void UpdateTextCommand(CMainFrame& frame, CCmdUI* pCmdUI) {
  // Callers pass their pointer on untested; with null, nothing is gathered and no rule runs.
  if (!pCmdUI) return;
  // Returning after the frame's rule keeps the two rule sets apart: for one id just one of them
  // writes to the state object. An id added to a shared handler therefore gets the frame's rule
  // until IsTextAttributeCommand names it.
  if (!IsTextAttributeCommand(pCmdUI->m_nID)) {
    UpdateFrameCommand(frame, pCmdUI);
    return;
  }
  // The id goes into both calls, so the gathered state may depend on it. A state gathered for one
  // id must not be used again for another.
  const TextCommandUpdate u = EvaluateTextCommandRule(pCmdUI->m_nID, GatherTextCommandState(frame, pCmdUI->m_nID));
  // The test asks whether the rule gave an answer, not whether the answer is yes. An answer of
  // false still calls Enable(false) and greys the command; with no answer at all the state object
  // stays as it came in.
  if (u.enable) pCmdUI->Enable(*u.enable);
  // Works like the enable answer: a check answer of 0 is present and clears the tick, while a
  // missing answer leaves the tick alone.
  if (u.check) pCmdUI->SetCheck(*u.check);
}

}  // namespace

// Does more than enable a command: each update of the size command also brings the format boxes up
// to date. The order matters at the end, since the fit-text test must have the last word over the
// rule applied first.
void CMainFrame::OnUpdateFontSize(CCmdUI* pCmdUI) {
  UpdateTextCommand(*this, pCmdUI);
  // Runs before the size box is asked whether it shows fit text, and runs even when there is no
  // state object. Dropping this call would stop the boxes being refreshed from here.
  ShowTextFormatBoxes(*this);
  // A size cannot be typed over text that auto-fit scales.
  const TextSizeBox* box = FindTextSizeBox(this);
  // Can only take the enabling away. If the rule gave Enable(true) and the box shows fit text,
  // this later call leaves the command disabled; if the rule gave false, a box without fit text
  // does not turn it on again. The pointer is tested once more because the calls above accept
  // null.
  if (pCmdUI && box && box->ShowsFitText()) pCmdUI->Enable(false);
}
// Serves several style commands with one body; the id in the state object alone picks the rule, so
// nothing here tells one style from another.
void CMainFrame::OnUpdateTextStyle(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFonts(CCmdUI* pCmdUI) {
  // The font browser (40113) keeps the frame's rule; the font box is a text attribute command.
  UpdateTextCommand(*this, pCmdUI);
}
void CMainFrame::OnUpdateLineSpacing(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateParagraphAlign(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFontSizePreset(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateTextSelectionCommand(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateTextFlowCommand(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateIndent(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateChangeFont(CCmdUI* pCmdUI) {
  // A font entry: the font box's rule; checked when it is the name the box shows.
  if (!pCmdUI) return;
  // The font box's id stands in for the entry's own id, so the entries of the font list are
  // enabled or disabled together, and always in step with the box.
  TextCommandState s = GatherTextCommandState(*this, IDC_FONTNAME);
  // Only the enable answer of this result is used. A check answer would speak for the box as a
  // whole, whereas the tick here belongs to one entry and comes from comparing names.
  const TextCommandUpdate u = EvaluateTextCommandRule(IDC_FONTNAME, s);
  // A missing answer counts as no here, unlike in UpdateTextCommand, where it leaves the state
  // alone. The loaded document is a further condition: an answer of true with docLoaded false
  // still gives a disabled entry.
  pCmdUI->Enable(u.enable.value_or(false) && s.docLoaded);
  const TextFontBox* box = FindTextFontBox(this);
  // The tests run from left to right and each protects the next: first that there is a box, then
  // that the id is not below the list, since the subtraction would otherwise give no valid index.
  // Id ID_FONT_LIST_FIRST + 3 asks for entry 3. The last test keeps an entry with an empty name
  // from being ticked when the box shows no name.
  const bool current = box && pCmdUI->m_nID >= ID_FONT_LIST_FIRST &&
                       box->EntryName(pCmdUI->m_nID - ID_FONT_LIST_FIRST) == box->CurrentName() &&
                       !box->CurrentName().empty();
  // Set on each update, also to 0, so the entry that was ticked before loses its tick once the box
  // shows another font.
  pCmdUI->SetCheck(current ? 1 : 0);
}

// From here on most handlers only pass the state object to the frame's rules. They hold no state
// and decide nothing, so a change in when such a command is enabled belongs in the rule for its
// id, not in the method.
void CMainFrame::OnUpdateRotatePages(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateOpenFillPalette(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateZoomInOut(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdatePageBox(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateSwatches(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateToggleLockedObjects(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateUserConfig(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateDocFonts(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateShortcuts(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateWindowCommand(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateRulers(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateRotateObject(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateScaleObject(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdatePageAttributes(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateLockSelection(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateUnlockAll(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFlightCheck(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateHideUnhide(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateGroupUngroup(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// Uses the frame's rules although a text selection can matter: OnRemapSelection also works without
// an editor and then passes null to the encoding dialog, so text editing is not a condition for
// the command.
void CMainFrame::OnUpdateRemapSelection(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateArrangeForward(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateArrangeBackward(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateClipMask(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateInsertObject(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateViewCommand(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateAutoBookmarks(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateReplaceObject(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// One of the text rule handlers that stand among the frame ones. Its commands set the runaround
// through EditingTextEditor and do nothing when no text is being edited.
void CMainFrame::OnUpdateFixLineWidth(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateDocCommand(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// Goes by the text rules, as does its strike-through twin; both commands open RunDecorationDialog,
// which returns at once without an edited text.
void CMainFrame::OnUpdateUnderlineOptions(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateStrikethroughOptions(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateViewChangeLog(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateInsertPages(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateDeletePages(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateExtractPages(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateResizePages(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateDocProperties(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateSecurity(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// The rule does not replace the tests in SetMouseTool, which looks again for a document and
// reports a tool that is not built, whatever the state shown here.
void CMainFrame::OnUpdateMouseTool(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateMouseSelect(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateReorderPages(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdatePlacePage(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateInsertNewPage(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateExtractSelection(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateRemoveCrop(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateViewBookmarks(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateRevertToSaved(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateObjectAlign(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// OnSplitText itself tests only for an active view, so finer conditions have to come from this
// rule or from the view.
void CMainFrame::OnUpdateSplitText(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateJoinGalleys(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateSimplePickers(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateNameImages(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateCreateTextOutlines(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFlightCheckReport(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateWordCount(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateOrderFields(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// The text rules decide here, but OnFindRepFont makes its own test for a view with a PDF document
// before it shows the dialog.
void CMainFrame::OnUpdateFindRepFont(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateViewLayers(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateTextReplaceInFiles(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateShowFindResults(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// OnTextBlockAlign also carries out the fitting command, while the updates have separate handlers.
// This makes no difference to the result, because the rule is found by id.
void CMainFrame::OnUpdateTextBlockAlign(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateTextFitting(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateEncryptXml(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateCheckForUpdates(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateToggleTextFields(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateHorizontalScale(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateGoToField(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFieldAttributes(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// OnToggleOutlines returns without an active MDI window, whereas the switches for invisible
// characters and shown changes flip their preference even when no view is open.
void CMainFrame::OnUpdateToggleOutlines(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateToggleTextFrames(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateStartOCRCorrection(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateEndOCRCorrection(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateTextPlus(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateAddResourcePage(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateResourcePage(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateGrabUnderlying(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateToggleShowInvisibles(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateDrawTools(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateExtractImages(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateAnnotTools(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateOutlinesPane(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// OnRebuildFromSelection needs an editor with a caret line in one of the text modes; without it
// the command does nothing even if it is enabled.
void CMainFrame::OnUpdateRebuildFromSelection(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateAddWatermark(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateRemoveWatermark(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateSendToLayer(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateCreateSignature(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateOpacity(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateSnapToGrid(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateShowGrid(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdatePageMargins(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateShowGuides(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateUpdateFields(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateAcrossPages(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateInsertPageNumber(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateRange4402(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateMouseArticle(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateEditArticles(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateExportAs(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateExportArticles(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// A text rule handler again: OnTextRise opens its dialog only while text is edited.
void CMainFrame::OnUpdateTextRise(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
// Highlight Text toggles: it reads "Remove Highlight" (and is ticked) while the edited selection
// lies under highlights; the other highlight commands need such highlights.
void CMainFrame::OnUpdateTextHighlight(CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  COrvaloUnekView* v = ActiveView();
  // False without a view, which makes the tests that build on it safe to evaluate for a null view.
  const bool can = v && v->CanHighlightText();
  // The selection is searched for highlights only if it can be highlighted at all; otherwise the
  // answer is no without a call.
  const bool under = can && v->TextSelectionHasHighlights(nullptr);
  // Follows can and not under, since the command must work both for adding and for removing. A
  // selection without highlights gives enabled and unticked, one under highlights enabled and
  // ticked, and no view gives disabled and unticked.
  pCmdUI->Enable(can);
  pCmdUI->SetCheck(under ? 1 : 0);
  // The view picks the caption itself rather than taking it from the tick, so
  // HighlightCommandCaption and TextSelectionHasHighlights have to agree. String 465 serves when
  // there is no view. Setting the text on each update lets the caption change back.
  pCmdUI->SetText(LoadString(v ? v->HighlightCommandCaption() : 465u));
}
void CMainFrame::OnUpdateHighlightOptions(CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  COrvaloUnekView* v = ActiveView();
  // Asks for existing highlights as well, so on a plain selection Highlight Text is enabled while
  // these commands are not. The view is tested first, then the selection, then its highlights;
  // tick and caption are left untouched.
  pCmdUI->Enable(v && v->CanHighlightText() && v->TextSelectionHasHighlights(nullptr));
}
void CMainFrame::OnUpdateViewAnnotations(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateJoinPDFs(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateGridSpacing(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdatePageLabelIndicator(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateBookLayout(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdatePageScroll(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdatePageLabels(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateToggleBorder(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateBackgroundNone(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateBackgroundWhite(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateBackgroundBlack(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateBorderWidth(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateRedactText(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateDownsampleImages(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateHideAllText(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateTransform(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateInsertImage(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateRedactImage(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdatePasteAsPlainText(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateDocOCR(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFileCreateFromScanner(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateInsertFromScanner(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// Differs in its needs from the redact text command: OnRedactStyle opens its dialog without any
// edited text and only after OK looks for an editor to redact in.
void CMainFrame::OnUpdateRedactStyle(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateWorkMode(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateShowWidgets(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateImageProps(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// One command with two meanings: while text is edited it opens the tag dialog, otherwise it acts
// on the picked picture. A change to its rule has to allow for both.
void CMainFrame::OnUpdateImageAttributes(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// OnUnlinkGalleys has two sources as well: the chain chosen with the link tool comes first, then
// the block being edited.
void CMainFrame::OnUpdateUnlinkGalleys(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateDeleteSignature(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateDistribute(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// Hyphenation is a text attribute command, so it takes the text rules, unlike its neighbours.
void CMainFrame::OnUpdateNoHyphenate(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
// Takes the frame's rules in spite of its subject: the command shows a modeless palette for the
// active view and does not ask for an edited text.
void CMainFrame::OnUpdateTextSpacing(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateCompareHorizontal(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateCompareVertical(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateSummarise(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateWindowList(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateInsertSignature(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateCollections(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateAddBatesNumbering(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateAutoCrop(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFileSaveFinal(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateReplacePages(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// OnPasteOriginalPos runs the ordinary paste with one preference switched on for the time of the
// call, so it can do no more than OnEditPaste can.
void CMainFrame::OnUpdatePasteOriginalPos(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateEditImage(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFileNew(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateSplitDocument(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// The permission to modify is tested by the command too: without it OnFindRepFontSize shows a
// message instead of the dialog.
void CMainFrame::OnUpdateFindRepFontSize(CCmdUI* pCmdUI) { UpdateTextCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFormTools(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFormData(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateThumbnails(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateSaveReduceFileSize(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateAutoTranslate(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
// One handler for the letter case commands, under the frame's rules. OnChangeTextCase checks for
// itself that text is edited and that the id gives a kind of at most 2.
void CMainFrame::OnUpdateChangeTextCase(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateCropExact(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateShowChanges(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateViewSignatures(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateSignatureTool(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateManageTrustedCerts(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateSavePDFA(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateSolidExport(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateSolidOCR(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdatePanelRange(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFileSave(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFileSaveAs(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateEditCopy(CCmdUI* pCmdUI) { UpdateFrameCommand(*this, pCmdUI); }
