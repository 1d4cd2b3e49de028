// Task dialogs on the toolkit's own windows: the instruction, the content, command-link buttons that
// end the dialog with their ids, the "don't ask again" box and the footer.
#include "gui/controls/taskdialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/collpane.h>
#include <wx/commandlinkbutton.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"

namespace {

// Shorthand for the helpers and dialogs below: the translated string for id, or the English
// fallback written at the call.
wxString text(unsigned id, const char* fallback) { return TaskDialogText(id, fallback); }

// A line of text with an optional icon before it, wrapped to the dialog's width.
// The large form is the main instruction's.
void addText(wxWindow* parent, wxSizer* column, const wxString& label, const wxArtID& icon, int width,
             bool large = false) {
  // An empty label adds no row, not even its icon, so a config may name a footerIcon without a
  // footer. Callers pass optional texts unconditionally and rely on this.
  if (label.empty()) return;
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  if (!icon.empty()) {
    const wxSize size = large ? wxSize(32, 32) : wxSize(16, 16);
    row->Add(new wxStaticBitmap(parent, wxID_ANY, wxArtProvider::GetBitmapBundle(icon, wxART_MESSAGE_BOX, size)), 0,
             wxRIGHT | wxALIGN_TOP, parent->FromDIP(8));
  }
  // The control starts empty so that the text goes in through SetLabelText, after the font is set.
  // Wrap must stay last of the three: it measures the label in the current font and puts the line
  // breaks into it, so a later change of font or text would leave the breaks in the wrong places.
  auto* line = new wxStaticText(parent, wxID_ANY, wxString());
  if (large) line->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Scaled(1.25f).Bold());
  // File names may hold '&': it is no access key here.
  line->SetLabelText(label);
  line->Wrap(width);
  row->Add(line, 1, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, parent->FromDIP(12));
}

// The one OK button of a hint.
void okOnly(TaskDialogConfig& config) {
  // Sets all three answer fields together: Return, the close box and Escape all give IDOK, so a
  // hint that was shown has a single answer.
  config.buttons = {{IDOK, "OK"}};
  config.defaultButton = IDOK;
  config.cancelButton = IDOK;
}

// A hint on first use with one OK button, silenced by valueName (none: never silenced).
int showHint(wxWindow* parent, const char* valueName, const wxString& instruction, const wxString& content) {
  // Builds the config for the hints. Without valueName the config's own stays empty, which has
  // three effects further on: no box is made, no stored value is read and none is written. The
  // valueName strings are the stored keys, so renaming one brings back a hint that the user has
  // silenced.
  TaskDialogConfig config;
  if (valueName) {
    config.valueName = valueName;
    config.verificationText = text(180, "Don't tell me again");
  }
  config.mainIcon = wxART_INFORMATION;
  config.mainInstruction = instruction;
  config.content = content;
  okOnly(config);
  return DoTaskDialog(parent, config);
}

// A number put into a translated text by hand: such a text is not trusted as a format.
wxString withNumber(wxString format, int n) {
  // Replaces the first "%d" only, and a text without one comes back unchanged. With n = 5, "Page
  // %d already contains editable text." becomes "Page 5 already contains editable text."
  format.Replace("%d", wxString::Format("%d", n), false);
  return format;
}

// False when there is no application object, when the object is a console one (the cast to wxApp
// gives null), and on a thread other than the main one, since wxWidgets windows belong to the main
// thread.
bool canShowWindows() { return dynamic_cast<wxApp*>(wxApp::GetInstance()) && wxIsMainThread(); }

}  // namespace

// Builds the whole window from its own copy of config, so the caller's may go away and the
// handlers can read m_config later. Rows appear in the order they are added: instruction, content,
// details, buttons, box, footer. Without an application object the title is empty.
CTaskDialog::CTaskDialog(wxWindow* parent, const TaskDialogConfig& config)
    : CBCGPDialogStyled(parent, wxID_ANY, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()), m_config(config) {
  // Already in device pixels, as Wrap expects; it is passed on to the texts, which must not scale
  // it again.
  const int width = FromDIP(440);
  auto* column = new wxBoxSizer(wxVERTICAL);
  addText(this, column, m_config.mainInstruction, m_config.mainIcon, width, true);
  addText(this, column, m_config.content, wxArtID(), width);
  AddDetails(column, width);
  AddButtons(column);
  // The box depends on valueName, not on verificationText: a box text without a value to keep it
  // under shows nothing. m_pVerify stays null then, and IsVerificationChecked answers false.
  if (!m_config.valueName.empty()) {
    m_pVerify = new wxCheckBox(this, wxID_ANY, m_config.verificationText);
    column->Add(m_pVerify, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
  }
  addText(this, column, m_config.footer, m_config.footerIcon, width);
  column->AddSpacer(FromDIP(12));
  // Runs once every row is in the column, because it takes the dialog's size from them. Centring
  // comes after it, since the position depends on that size.
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();
  CentreOnParent();
}

// Makes one command-link button for each entry, in the order of the config, and records which
// answer each one gives. It must run before GetButton is used, as that searches the list filled
// here.
void CTaskDialog::AddButtons(wxSizer* column) {
  for (const TaskDialogButton& b : m_config.buttons) {
    // Only the first line break separates title from note; later ones stay in the note. In "Save
    // Anyway\nIgnore the problems for now and save the PDF.\nAny overflowing..." the cut is at 11:
    // Left(11) gives "Save Anyway" and Mid(12) gives the rest with its own break. A text without a
    // break is all title.
    const int cut = b.text.Find('\n');
    const wxString title = cut == wxNOT_FOUND ? b.text : b.text.Left(size_t(cut));
    const wxString note = cut == wxNOT_FOUND ? wxString() : b.text.Mid(size_t(cut) + 1);
    auto* button = new wxCommandLinkButton(this, wxID_ANY, title, note, wxDefaultPosition, wxDefaultSize, wxBU_LEFT);
    // Copied into the handler by value, because the handler runs when b, the loop's reference, no
    // longer exists.
    const int id = b.id;
    button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); });
    column->Add(button, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, FromDIP(12));
    // Pairs the button with its answer. The window itself has an id picked by the toolkit, so the
    // answer cannot be read back from the window.
    m_buttons.emplace_back(button, b.id);
    // A defaultButton that matches no entry leaves the dialog without an explicit default and
    // without focus set here. The focus goes to the button as well, so that Return and Space both
    // act on it from the start.
    if (b.id == m_config.defaultButton) {
      button->SetDefault();
      button->SetFocus();
    }
  }
  // The close box and Escape press the cancelling button; without one they close the dialog with an
  // answer that DoModal turns into cancelButton.
  wxButton* cancel = GetButton(m_config.cancelButton);
  // The toolkit wants a window id here, not an answer, hence the detour through the button: for
  // cancelButton 40146 it gets the id generated for that button, whose handler then ends the
  // dialog with 40146.
  SetEscapeId(cancel ? cancel->GetId() : wxID_CANCEL);
}

// Adds the folding details between content and buttons, or nothing when there are none. The text
// is wrapped narrower than the other rows to leave room for the pane's own indent and border.
void CTaskDialog::AddDetails(wxSizer* column, int width) {
  if (m_config.expandedInformation.empty()) return;
  // wxCP_NO_TLW_RESIZE keeps the pane from resizing the dialog by itself; the handler below calls
  // Fit once the new label is set, so the size fits both the label and the opened or closed text.
  auto* pane = new wxCollapsiblePane(this, wxID_ANY, m_config.collapsedControlText, wxDefaultPosition, wxDefaultSize,
                                     wxCP_DEFAULT_STYLE | wxCP_NO_TLW_RESIZE);
  m_strDetailsControl = m_config.collapsedControlText;
  auto* details = new wxStaticText(pane->GetPane(), wxID_ANY, wxString());
  details->SetLabelText(m_config.expandedInformation);
  details->Wrap(width - FromDIP(24));
  auto* inner = new wxBoxSizer(wxVERTICAL);
  inner->Add(details, 0, wxALL, FromDIP(4));
  pane->GetPane()->SetSizer(inner);
  // IsExpanded already tells the new state when this event arrives, so the label follows it
  // directly. m_strDetailsControl is kept in step because GetDetailsControlText answers from it,
  // not from the pane.
  pane->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, [this, pane](wxCollapsiblePaneEvent&) {
    m_strDetailsControl = pane->IsExpanded() ? m_config.expandedControlText : m_config.collapsedControlText;
    pane->SetLabel(m_strDetailsControl);
    Fit();
  });
  column->Add(pane, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, FromDIP(12));
}

// Searches by answer, not by window id. If two entries share an answer the first one wins. DoModal
// also uses it to test whether an answer belongs to a button.
wxButton* CTaskDialog::GetButton(int id) const {
  for (const auto& [button, answer] : m_buttons)
    if (answer == id) return button;
  return nullptr;
}

// Keeps the raw value that EndModal was given, before the base class's DoModal reduces it.
// m_bShown tells DoModal that a window really ran and that m_nShownResult is from this run.
int CTaskDialog::ShowModal() {
  m_bShown = true;
  m_nShownResult = CBCGPDialogStyled::ShowModal();
  return m_nShownResult;
}

int CTaskDialog::DoModal() {
  // Cleared on each run, so that a result left from an earlier run is not taken for this one when
  // the base class answers without calling ShowModal.
  m_bShown = false;
  // The modal run maps every ending to IDOK or IDCANCEL; the button's own id is what it ended with.
  int answer = CBCGPDialogStyled::DoModal();
  if (m_bShown) answer = m_nShownResult;
  // Turns an answer that is no button's into cancelButton. Closing a dialog that has no cancelling
  // button ends it with wxID_CANCEL, which GetButton does not find; pressing a button with id
  // 40146 gives 40146, which it does.
  return GetButton(answer) ? answer : m_config.cancelButton;
}

bool CTaskDialog::IsVerificationChecked() const { return m_pVerify && m_pVerify->GetValue(); }

// Falls back both when the table has no such string and when the string is empty, so a blank entry
// in a translation cannot leave a button or a question without text. The fallback is read as
// UTF-8.
wxString TaskDialogText(unsigned id, const char* fallback) {
  wxString s;
  return LoadString(id, s) && !s.empty() ? s : wxString::FromUTF8(fallback);
}

// Fills the details and both control labels together, as AddDetails needs all three. Call it
// before DoTaskDialog, since the dialog works on a copy of the config.
void SetTaskDialogDetails(TaskDialogConfig& config, const wxString& details) {
  config.expandedInformation = details;
  config.collapsedControlText = text(226, "See details");
  config.expandedControlText = text(227, "Hide details");
}

// The way through for the dialogs here that ask something: stored value first, then the check that
// a window can be shown, then the modal run, then the box written back. Only the last stage
// changes the profile.
int DoTaskDialog(wxWindow* parent, const TaskDialogConfig& config) {
  const bool hasValue = !config.valueName.empty();
  // Comes before the check for a display, so a silenced question is answered even where no window
  // could be shown. A value never written reads as 0 and the question is asked.
  if (hasValue && config.readValue && GetProfileInt(kTaskDialogSection, config.valueName, 0) != 0)
    return config.suppressedResult;
  if (!canShowWindows()) {
    AfxMessageBox(wxString::Format("The TaskDialog returned an error, Error Code:%X", unsigned(DVK_ERR_NOT_READY)),
                  MB_ICONEXCLAMATION);
    // 0 is no button's id in the dialogs below, so callers can tell "not asked" from a choice. The
    // stored value is left as it was.
    return 0;
  }
  CTaskDialog dialog(parent, config);
  const int answer = dialog.DoModal();
  const bool checked = dialog.IsVerificationChecked();
  // Records the state of the box, not the button that was pressed. Normally an unchecked box
  // writes nothing. With writeValueAlways it writes 0, which matters when readValue is false: a
  // stored 1 did not stop the dialog, and leaving the box clear makes the question come back on
  // later runs.
  if (hasValue && (checked || config.writeValueAlways))
    WriteProfileInt(kTaskDialogSection, config.valueName, checked ? 1 : 0);
  return answer;
}

// Has no valueName, so it is asked on every call. Default and cancelling button are the same, so
// Return and Escape both keep the form.
int ShowXfaFormTaskDialog(wxWindow* parent) {
  TaskDialogConfig config;
  config.mainIcon = wxART_INFORMATION;
  config.footerIcon = wxART_INFORMATION;
  config.mainInstruction = text(641, "LiveCycle interactive form");
  config.content = text(642,
                        "This document contains a form generated using XML data stored inside the PDF.\nThis software "
                        "does not interpret this XML data but just shows the PDF as it is.");
  config.footer = text(164, "Other, free PDF viewers can be used to fill-in interactive forms");
  config.buttons = {
      {XFA_KEEP_FORM,
       text(6501, "&Do not load the form components.\nThe form will remain in the PDF after saving. Any edits you make "
                  "may not show up when viewed in a LiveCycle-compatible viewer (which rebuilds the display based upon "
                  "the XML data stored inside the PDF).")},
      {XFA_LOAD_FORM,
       text(4696, "&Load the form components.\nThis form may not display correctly and any LiveCycle definition will be "
                  "removed on saving. Do this if you do not care about the LiveCycle data and just want to print the "
                  "PDF or use with a viewer without LiveCycle capability. Changes you make will be visible in all "
                  "viewers.")}};
  config.defaultButton = XFA_KEEP_FORM;
  config.cancelButton = XFA_KEEP_FORM;
  return DoTaskDialog(parent, config);
}

// Opens no window, so it works without a display and on any thread; the parent is unnamed because
// nothing uses it.
int AskTextOverflowAction(wxWindow*) { return TEXT_OVERFLOW_ENLARGE; }

// The dictionary flag changes only the wording of the instruction and of the first button; the ids
// stay the same, so the caller has to remember which kind of download it offered.
int ShowSpellLanguageTaskDialog(wxWindow* parent, const wxString& language, bool dictionary) {
  TaskDialogConfig config;
  config.mainIcon = wxART_INFORMATION;
  config.mainInstruction = dictionary ? text(4873, "Change Spellcheck Language")
                                      : text(165, "Change spellcheck Language [GNU ASpell]");
  config.content = text(166, "The language you have chosen is not currently installed");
  wxString download = dictionary ? text(4874, "&Download the %s dictionary")
                                 : text(167, "&Download the %s language installer");
  // Done before the text goes into the button list, which takes a copy. With "French" the title
  // reads "&Download the French dictionary"; only the first "%s" is filled.
  download.Replace("%s", language, false);
  config.buttons = {{1, download},
                    {SPELL_LANGUAGE_CANCEL,
                     text(223, "&Cancel\nGo back to the Preferences dialogue box and choose an alternative language")}};
  config.defaultButton = 1;
  config.cancelButton = SPELL_LANGUAGE_CANCEL;
  return DoTaskDialog(parent, config);
}

// The longer explanation goes into the folding details, closed at first. Without a valueName it is
// shown each time.
int ShowOcrCorrectionTaskDialog(wxWindow* parent) {
  TaskDialogConfig config;
  config.mainIcon = wxART_INFORMATION;
  config.mainInstruction = text(175, "OCR Corrections Mode");
  config.content = text(177, "Make corrections to hidden text in scanned PDFs produced by OCR applications.");
  SetTaskDialogDetails(config, text(176,
                          "In this mode images are locked and made semi-transparent while hidden (OCR) text is made "
                          "visible to make editing easier. When you finish, all text will become invisible (even if it "
                          "was visible before you started your corrections)."));
  config.buttons = {{1, text(178, "Start &OCR mode\nOnly use this mode for documents made from scanned images.")},
                    {10, text(179, "&Cancel")}};
  config.defaultButton = 1;
  config.cancelButton = 10;
  return DoTaskDialog(parent, config);
}

// An '&' in backupName is displayed as it is, because addText sets the content with SetLabelText.
// The three button texts have no line break in their fallbacks, so they show as titles without
// notes.
int ShowRedactTaskDialog(wxWindow* parent, const wxString& backupName) {
  TaskDialogConfig config;
  config.valueName = "redactTaskDlg";
  config.verificationText = text(659, "Don't ask me again");
  // Equal to the config's default of 1, but written out because a silenced run goes ahead with the
  // save and leaves backups on.
  config.suppressedResult = REDACT_SAVE_ANYWAY;
  config.mainIcon = wxART_WARNING;
  config.footerIcon = wxART_INFORMATION;
  config.mainInstruction = text(653, "Saving with redactions - security warning");
  // The name is put in by hand: a translated text is not trusted as a format.
  config.content = text(654, "Saving now will also save a backup copy of the document called '%s'.\n\nWhat do want to do?");
  config.content.Replace("%s", backupName, false);
  config.footer = text(660, "Note that there may already be backups of this file on your system.");
  config.buttons = {{REDACT_SAVE_ANYWAY, text(655, "Save anyway - I don't care about the backup file.")},
                    {REDACT_DISABLE_BACKUPS, text(656, "Disable backups for me then save.")},
                    {REDACT_CANCEL_SAVE, text(657, "Cancel the save.")}};
  // Return pressed without reading, or the window closed, keeps the unredacted backup from being
  // written.
  config.defaultButton = REDACT_CANCEL_SAVE;
  config.cancelButton = REDACT_CANCEL_SAVE;
  return DoTaskDialog(parent, config);
}

// The field tab-order mode starts: what a click does and how the mode ends.
int ShowOrderFieldsTaskDialog(wxWindow* parent) {
  return showHint(parent, "orderFieldsTaskDlg", text(183, "First time ordering text tags?"),
                  text(184,
                       "* Click on each text field to assign it an order\n* The order number is shown as you click\n"
                       "* Restarting the process, resets all order numbers\n* Finish by choosing the "
                       "\"Text->Fields->Ordering...\" menu again"));
}

int ShowFormFillOnlyTaskDialog(wxWindow* parent) {
  return showHint(parent, "formFillOnlyTaskDlg", text(185, "Editing this document is restricted."),
                  text(186, "You may fill-in forms using the Text-Plus tool and add annotations."));
}

// Send to layer without a destination layer chosen in the layers pane: where to choose one.
int ShowChooseLayerTaskDialog(wxWindow* parent) {
  // The null value name means no "don't tell me again" box, so this hint appears on every call.
  return showHint(parent, nullptr, text(187, "Want to send an object to a different layer?"),
                  text(188,
                       "Please choose a destination layer in the layers window first. Then choose 'Send To Layer' "
                       "again.\nYou can open the Layers window from the View menu or by pressing Shift+F9"));
}

int ShowCropTaskDialog(wxWindow* parent) {
  return showHint(parent, "cropTaskDlg", text(189, "First time using the Crop Tool?"),
                  text(190,
                       "* Resize by dragging the handles\n* Move by dragging the middle of the crop box\n* Finish by "
                       "pressing Return\n* Delete by pressing Escape"));
}

int ShowSaveFinalTaskDialog(wxWindow* parent) {
  return showHint(parent, "saveFinalTaskDlg", text(647, "Save Final Version"),
                  text(648,
                       "This will produce a smaller PDF with all edit-related information removed.\nAll text fielding, "
                       "change history, grids and guide settings etc. will \nbe omitted though all your edits will "
                       "remain.\n\nThis is useful when you intend to publish a PDF after editing or translation."));
}

int ShowSavePdfaTaskDialog(wxWindow* parent) {
  return showHint(parent, "savePDFATaskDlg", text(868, "Save As PDF/A"),
                  text(869,
                       "This will save the PDF so that it conforms with the PDF/A document standard.\n\nThis is useful "
                       "when archiving a PDF file."));
}

int ShowLineWidthTaskDialog(wxWindow* parent) {
  return showHint(parent, "lineWidthTaskDlg", text(698, "Change Line Width."),
                  text(699,
                       "No outline/stroke colour is set.\nYou will not see your line width change until a line colour "
                       "is chosen."));
}

int ShowAddSignatureSaveTaskDialog(wxWindow* parent) {
  return showHint(parent, "addSignatureSaveTaskDlg",
                  text(892, "Now that your document has had a digital signature added to it\nplease ensure that you "
                            "save the PDF."),
                  text(893, "Saving now will ensure the intergrity of the digital signature just added."));
}

int ShowAddSignatureDragTaskDialog(wxWindow* parent) {
  return showHint(parent, "addSignatureDragTaskDlg",
                  text(902, "Please drag out the area where you would like your digital signature to appear."),
                  text(903, "After doing so you will be taken to the next step of the digital signing process."));
}

// There is no content text, so the buttons follow the instruction directly. Once silenced it
// answers the config's default suppressedResult, 1, which is also the id of the OK button.
int ShowBookmarkDeleteTaskDialog(wxWindow* parent) {
  TaskDialogConfig config;
  config.valueName = "bookmarkDeleteTaskDlg";
  config.verificationText = text(180, "Don't tell me again");
  config.mainIcon = wxART_INFORMATION;
  config.mainInstruction = text(2354, "Are you sure you want to delete the bookmark(s) from the document?");
  config.buttons = {{1, text(361, "OK")}, {40146, text(544, "Cancel")}};
  config.defaultButton = 1;
  config.cancelButton = 40146;
  return DoTaskDialog(parent, config);
}

// IDYES and IDNO do not match the captions here: IDYES saves, IDNO goes to the problems. Swapping
// the order of the buttons is harmless, swapping their ids is not.
int ShowTextOverflowTaskDialog(wxWindow* parent) {
  TaskDialogConfig config;
  config.mainIcon = wxART_WARNING;
  config.footerIcon = wxART_INFORMATION;
  config.mainInstruction = text(731, "Text problems found");
  config.content = text(732, "There is too much text to fit in some text boxes.");
  config.footer = text(733, "You can disable this check in File->Preferences... in the Saving tab.");
  config.buttons = {
      {IDNO, text(2569, "View the problems\nMost problems can be fixed by resizing overflowing text boxes or by using "
                        "text-fitting.")},
      {IDYES, text(730, "Save Anyway\nIgnore the problems for now and save the PDF.\nAny overflowing text will be "
                        "invisible.")}};
  config.defaultButton = IDNO;
  config.cancelButton = IDNO;
  return DoTaskDialog(parent, config);
}

int ShowOcrTaskDialog(wxWindow* parent, bool force, int pageIndex) {
  TaskDialogConfig config;
  config.valueName = "ocrTaskDlg";
  config.verificationText = text(180, "Don't tell me again");
  // With force the dialog opens even when the stored value is 1. The next line then makes this
  // run's box decide the value anew: left clear, it puts the 1 back to 0.
  config.readValue = !force;
  config.writeValueAlways = true;
  config.mainIcon = wxART_INFORMATION;
  // The text counts pages from 1: pageIndex 0 is shown as "Page 1".
  config.mainInstruction = withNumber(text(769, "Page %d already contains editable text."), pageIndex + 1);
  config.content = text(766,
                        "This text would be lost if OCR is performed on it.\n\nDo you wish to OCR this page?\n\nPress "
                        "Cancel to stop OCR.");
  config.buttons = {{IDNO, text(296, "No")}, {IDYES, text(295, "Yes")}, {40146, text(544, "Cancel")}};
  // Default and cancel differ here: Return skips this one page, while Escape or the close box
  // gives 40146 and stops the whole run.
  config.defaultButton = IDNO;
  config.cancelButton = 40146;
  return DoTaskDialog(parent, config);
}

int ShowMissingCharsTaskDialog(wxWindow* parent) {
  TaskDialogConfig config;
  config.valueName = "missCharTaskDlg";
  config.verificationText = text(750, "Skip all problems for this search only.");
  // Differs from both button ids and from the 0 of a dialog that could not be shown, so the caller
  // can recognise a problem skipped without asking.
  config.suppressedResult = 2;
  config.mainIcon = wxART_WARNING;
  config.mainInstruction = text(746, "Some characters are not available in this font.");
  config.content = text(749,
                        "The original text is written using a font that doesn't contain all the characters in your "
                        "replacement text. ");
  config.buttons = {{IDNO, text(748, "Stop now\nSort out the font issues and try again.")},
                    {IDYES, text(765, "Skip this problem and continue\nThis particular text will be unchanged.")}};
  config.defaultButton = IDNO;
  config.cancelButton = IDNO;
  return DoTaskDialog(parent, config);
}

// The value lives in the profile and outlasts a search, so this has to run at the start of each
// one; otherwise a box checked earlier would go on silencing the question. The key must stay the
// same as in ShowMissingCharsTaskDialog.
void ResetMissingCharsTaskDialog() { WriteProfileInt(kTaskDialogSection, "missCharTaskDlg", 0); }

// Keeping the clip is both default and cancelling answer, so Return or Escape changes nothing in
// the document.
int ShowDeleteTextClipTaskDialog(wxWindow* parent) {
  TaskDialogConfig config;
  config.valueName = "delTextClipTaskDlg";
  config.verificationText = text(774, "Perform this operation for all clipped text in this document.");
  config.mainIcon = wxART_WARNING;
  config.mainInstruction = text(775, "Clipped Text");
  config.content = text(2455,
                        "Some of the text has become invisible due to a clip region.\nDo you want to delete the clip "
                        "region now to make it visible again?\n\nPress \"Remove the Clip\" and use the Object Select "
                        "tool to reshape or move the clip mask, then you can resume editing.");
  config.buttons = {{IDNO, text(777, "Keep the Clip.")}, {IDYES, text(776, "Remove the Clip.")}};
  config.defaultButton = IDNO;
  config.cancelButton = IDNO;
  return DoTaskDialog(parent, config);
}

// Continuing is the default, so Return starts the correction, while Escape and the close box give
// 40146.
int ShowAutoCorrectTaskDialog(wxWindow* parent) {
  TaskDialogConfig config;
  config.valueName = "autoCorrectTaskDlg";
  config.verificationText = text(180, "Don't tell me again");
  config.mainIcon = wxART_INFORMATION;
  config.mainInstruction = text(844, "Auto Correct Encoding");
  config.content = text(845,
                        "Auto Correcting a whole font's encoding can take a long time.\n\nAre you sure you want to "
                        "continue?");
  config.buttons = {{1, text(846, "Continue with Auto Correct")}, {40146, text(544, "Cancel")}};
  config.defaultButton = 1;
  config.cancelButton = 40146;
  return DoTaskDialog(parent, config);
}

// Return and Escape lead to opposite answers: the default reverts the document, closing the window
// keeps the edited one. It has no valueName and asks each time.
int ShowSignatureInvalidatedTaskDialog(wxWindow* parent) {
  TaskDialogConfig config;
  config.mainIcon = wxART_WARNING;
  config.mainInstruction = text(886, "Signature Invalidated");
  config.content = text(887,
                        "Editing this document will invalidate it's signature.\nDo you wish to revert to the original "
                        "unedited version of this document?");
  config.buttons = {{IDYES, text(295, "Yes")}, {IDNO, text(296, "No")}};
  config.defaultButton = IDYES;
  config.cancelButton = IDNO;
  return DoTaskDialog(parent, config);
}

// Has neither instruction nor icon, so the content is the first row. Only the file name is shown,
// not its folder: for "docs/report.pdf" the question names "report.pdf".
int ShowSaveBeforeCompareTaskDialog(wxWindow* parent, const wxString& path) {
  TaskDialogConfig config;
  config.content = text(911, "Do you want to Save %ls before refreshing the comparison?");
  // The placeholder in this text is "%ls", unlike the "%s" of the other dialogs, and a translation
  // has to keep it for the name to appear.
  config.content.Replace("%ls", wxFileName(path).GetFullName(), false);
  config.buttons = {{IDYES, text(295, "Yes")}, {IDNO, text(296, "No")}};
  config.defaultButton = IDYES;
  config.cancelButton = IDNO;
  return DoTaskDialog(parent, config);
}
