// Saving a document: the checks before a save, the save itself with the backup of the old file,
// the reload of the written file, the title, and the question before a changed document closes.
//
// The engine's save writes a new file beside the target and puts it in the target's place only
// when it is complete and on the disk, so a failed save leaves the old file as it was; the
// document is reloaded from the written file only after that.
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "document/dvkdoc.h"
#include "document/zpdoccollection.h"
#include "document/zpdoc.h"
#include "document/zpdoc_restrict.h"
#include "document/zpdoc_state.h"
#include "text/zpflightcheck.h"
#include "edit/zpredactimage.h"
#include "edit/zpselect.h"
#include "gui/annots/usernamedlg.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/features/ui/thumbnailpane.h"
#include "gui/controls/resource.h"
#include "gui/controls/taskdialog.h"
#include "gui/dialogs/collectiondlg.h"
#include "gui/dialogs/flightcheckdialog.h"
#include "gui/dialogs/securitydlg.h"
#include "gui/view/docprogress.h"
#include "gui/view/savename.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/resampleoptions.h"
#include "gui/view/secrettext.h"
#include "gui/view/testructure.h"
#include "gui/view/viewhost.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "platform/appfolders.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "runtime/zpcrypto.h"
#include "pdf/save/zpsave.h"
#include "security/zpdocsecurity.h"
#include "security/zpsecurity.h"
#include "security/zpsignature_verify.h"
#include "security/zpsecurity_save.h"
#include "text/zpdoclayout.h"

namespace {

wxString textOf(unsigned id, const char* fallback) {
  wxString s;
  return LoadString(id, s) ? s : wxString::FromUTF8(fallback);
}

void status(const wxString& text) {
  if (ViewHost* frame = ViewHost::Get()) frame->ShowStatusText(text);
}

// The thread's save passwords for the length of a save: the written file is encrypted with them
// and reopened with them. Wiped when the save ends.
struct SavePasswords {
  ichar user[128] = {}, owner[128] = {};
  int64_t userLength = 0, ownerLength = 0;
  explicit SavePasswords(ZPDoc* pdf) {
    userLength = zpDocGetUserPassword(pdf, user);
    ownerLength = zpDocGetOwnerPassword(pdf, owner);
    zpSetUserPassword(user, userLength);
    zpSetOwnerPassword(owner, ownerLength);
  }
  // Into the reloaded document's save settings, without marking it changed.
  void GiveTo(ZPDoc* pdf) const {
    if (!pdf) return;
    zpDocSetUserPassword(pdf, user, userLength, 0);
    zpDocSetOwnerPassword(pdf, owner, ownerLength, 0);
  }
  ~SavePasswords() {
    zpSetUserPassword(nullptr, 0);
    zpSetOwnerPassword(nullptr, 0);
    zpSecWipe(user, sizeof user);
    zpSecWipe(owner, sizeof owner);
  }
};

// A 128-bit (or stronger) encryption with a user password of three characters is refused.
bool weakUserPassword(ZPDoc* pdf) {
  int32_t revision = 0;
  zpDocGetEncryption(pdf, &revision);
  if (revision < 3) return false;
  ichar user[128];
  const int64_t length = zpDocGetUserPassword(pdf, user);
  zpSecWipe(user, sizeof user);
  return length == 3;
}

// The message of string 2453: the engine's message and the system's reason.
wxString saveErrorText(const char* reason) {
  return wxString::Format(textOf(2453, "Error saving document: %s - %s"), wxString::FromUTF8(dvkErrorGetMessage()),
                          wxString::FromUTF8(reason));
}

// Burns the boxes of the Redact image tool into their images, in the redaction colour of the
// preferences, before anything is written: a save that cannot burn them writes nothing rather
// than the pixels they cover. False after telling the user why.
bool burnImageRedactions(ZPDoc* pdf) {
  AppPrefs* prefs = GetAppPrefs();
  const RedactColour colour = RedactColourAt(prefs ? prefs->redactColour : 0);
  zpSetRedactCol(colour.red, colour.green, colour.blue);
  if (zpDocBurnImageRedactions(pdf, nullptr) == 0) return true;
  ShowMessageUtf8(saveErrorText("the boxes of Redact image cannot be burnt into it").utf8_str(), false, true);
  dvkErrorClear();
  return false;
}

}  // namespace

int COrvaloUnekDoc::SaveEditorDocToFile(const char* path, DVKDoc* doc, int templateFlag) {
  ZPDoc* pdf = doc ? dvkDocGetZPDoc(doc) : nullptr;
  if (!pdf) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "SaveEditorDocToFile");
    return DVK_ERR_INVALID_ARG;
  }
  const int32_t pallex = zpGetAddPallexInfo();
  // The editor's private information costs about 30 bytes for each text galley made since the
  // load; where that would swell the file by more than 30% (and by more than 200 KB) it is left out.
  AppPrefs* prefs = GetAppPrefs();
  if (prefs && prefs->addProducerInfo == 1) {
    int32_t atLoad = 0, current = 0;
    zpDocGetMaxGalleyIds(pdf, &atLoad, &current);
    const int64_t estimate = int64_t(current - atLoad) * 30;
    const char* loaded = zpDocGetPath(pdf);
    const int64_t size = loaded && *loaded ? dvkFileSize(loaded) : 0;
    if (estimate > 0x32000 && size > 0 && double(estimate) / double(size) > 0.3) zpSetAddPallexInfo(0);
  }
  ZPSerialiser* serialiser = zpSerialiserCreate(path, pdf);
  if (!serialiser) {
    zpSetAddPallexInfo(pallex);
    return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  }
  zpSerialiseSetOptions(serialiser, 0, 0, 0, templateFlag, 0, 0);
  // The editor's text structure and PDF/A callbacks come with text layout and PDF/A saving.
  zpSerialiseSetCallbacks(serialiser, nullptr, nullptr, nullptr, nullptr, doc);
  int rc = zpSerialiseRun(serialiser);
  zpSetAddPallexInfo(pallex);
  return rc;
}

int COrvaloUnekDoc::SaveCopyTo(const std::string& path) {
  DVKDoc* editor = GetEditorDoc();
  if (!editor || path.empty()) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "COrvaloUnekDoc::SaveCopyTo");
    return DVK_ERR_INVALID_ARG;
  }
  // The copy holds what a save would write: what the tools still hold, and none of the pixels the
  // user redacted (the reason was shown when they cannot be burnt).
  if (COrvaloUnekView* view = GetPageView()) view->EndTools(true);
  if (!burnImageRedactions(dvkDocGetZPDoc(editor))) return DVK_ERR_CANCEL;
  SetEngineAuthorName();
  return SaveEditorDocToFile(path.c_str(), editor, 0);
}

bool COrvaloUnekDoc::OnSaveDocument(const wxString& given) {
  const std::string path = given.utf8_string();
  const bool otherTarget = m_saveAsTemplate || path != m_path;
  COrvaloUnekView* view = GetPageView();
  ZPDoc* pdf = GetPdfDoc();
  if (!view || !pdf || path.empty()) return false;
  // Save with reduced size: the open resample dialog's choices are applied to the pages first.
  if (ResampleSaveDialog* resample = std::exchange(m_resampleDialog, nullptr)) resample->ApplyToPages();
  const int page = view->GetCurPageNum();
  const double zoom = view->GetZoomFactor();
  const int zoomKind = view->GetZoomMode();
  view->EndTools(true);
  if (!burnImageRedactions(pdf)) return false;

  // A signature field drawn with the Sign Document dialog is signed as the file is written.
  const ZPDocPendingSignature* pending = zpDocGetPendingSignature(pdf);
  const std::string source = zpDocGetPath(pdf) ? zpDocGetPath(pdf) : "";
  const ZPSignSaveKind signing =
      zpSignSaveKindOf(pending != nullptr, zpDocPendingFieldExists(pdf), zpDocHasSignatures(pdf, nullptr),
                       pending && (pending->hadChanges || pending->changeMark != zpDocGetChangeCount(pdf)),
                       !source.empty() && dvkFileExists(source.c_str()));
  if (signing == ZPSIGNSAVE_REFUSED) {
    ShowMessageUtf8("This document is signed already. Its signatures stay valid only when a new signature is added "
                    "to the file as it was opened, without the other changes made since: undo them and add the "
                    "signature again.",
                    false, true);
    return false;
  }

  const bool oldFileThere = dvkFileExists(path.c_str()) != 0;
  AppPrefs* prefs = GetAppPrefs();
  if (!otherTarget && zpDocHasRedactions(pdf) && prefs && prefs->backupOnSave) {
    // The backup would keep what the redactions remove.
    std::string backup;
    MakeBackupName(backup, path.c_str(), false);
    switch (ShowRedactTaskDialog(view->GetCanvas(), wxString::FromUTF8(backup))) {
      case REDACT_CANCEL_SAVE:
        return false;
      case REDACT_DISABLE_BACKUPS:
        prefs->backupOnSave = 0;
        break;
      default:
        break;
    }
  }
  if (!otherTarget && oldFileThere) {
    int error = 0;
    if (MakeBackupCopy(path.c_str(), &error)) {
      ShowMessageUtf8(saveErrorText(strerror(error)).utf8_str(), false, false);
      dvkErrorClear();
    }
  }
  status(textOf(2526, "Saving..."));
  // The thumbnail worker reads the file from disk: it stops before the file is replaced, and starts
  // again on the file as saved.
  if (ThumbnailPane* thumbnails = FindThumbnailPane()) thumbnails->WaitForWorker();

  // A copy of the old file, private to the user, to put back should the written file not open.
  std::string fallback;
  if (!otherTarget && oldFileThere && !zpGetSaveRetainObjects()) {
    char name[512];
    if (dvkTmpName(name, sizeof name)) {
      ShowMessageUtf8(textOf(2349, "Cannot make fallback copy").utf8_str(), false, true);
      return false;
    }
    fallback = name;
    if (dvkCopyFile(path.c_str(), name, nullptr)) {
      ShowMessageUtf8(textOf(2350, "Cannot make backup of document").utf8_str(), false, true);
      dvkErrorClear();
      dvkUnlink(name);
      fallback.clear();
    }
  }

  SetEngineAuthorName();
  SavePasswords passwords(pdf);
  DVKLOG("Saving PDF to '%s'", path.c_str());
  dvkErrorClear();
  int rc;
  std::string signError;
  {
    // Stop in the progress window cancels the write: the engine then answers DVK_ERR_CANCEL.
    DocProgressScope progress(view->GetCanvas(), GetDocRunway(), textOf(520, "Saving document"));
    // A signed save writes the document beside the target first (or, beside earlier signatures,
    // not at all: the update goes onto the file as opened); the target is replaced only by the
    // whole signed file, and a signature that cannot be made fails the save.
    std::string written = path;
    if (signing == ZPSIGNSAVE_FULL) {
      char name[512];
      rc = dvkTmpName(name, sizeof name);
      written = rc ? std::string() : std::string(name);
    } else {
      rc = 0;
    }
    if (!rc) rc = progress.Error();
    if (!rc && signing != ZPSIGNSAVE_INCREMENTAL) rc = SaveEditorDocToFile(written.c_str(), m_dvkDoc, m_saveAsTemplate);
    if (!rc && signing != ZPSIGNSAVE_NONE) {
      DVKLOG("Signing the saved PDF into '%s'", path.c_str());
      rc = zpDocSignPending(pdf, signing, signing == ZPSIGNSAVE_FULL ? written.c_str() : source.c_str(), path.c_str());
      if (rc) signError = dvkErrorGetMessage();
    }
    if (signing == ZPSIGNSAVE_FULL && !written.empty()) dvkUnlink(written.c_str());
  }
  // The thumbnail and portfolio panes read no document on threads of their own in this version, so
  // nothing holds the document that the reload below frees.
  wxString errorText;
  if (rc) {
    // Nothing was replaced: the document stays as it is, modified.
    zpDocClearObjStates(pdf);
    RestoreViewAfterReload(page, zoom, zoomKind, 0);
  } else {
    view->ReleaseDocumentState();
    dvkDocFree(m_dvkDoc);
    m_dvkDoc = nullptr;
    pdDoc = nullptr;
    DVKLOG("Reloading doc after save from '%s'", path.c_str());
    const uint32_t features = dvkDocDefaultFeatures() & ~uint32_t(DVK_FEATURE_REMOVE_OVERPRINT);
    m_dvkDoc = dvkDocOpen(GetDocRunway(), path.c_str(), features);
    if (m_dvkDoc) {
      m_loadedPath = path;
      // The written file opens with the user password it was saved with, not the old one.
      AssignSecretUtf8(m_openPassword, passwords.user);
      dvkDocSetAutosaveName(m_dvkDoc, nullptr);
      char autosave[ZPDOC_AUTOSAVE_PATH_SIZE];
      if (zpDocMakeAutosavePath(autosave, path.c_str()) == 0) dvkDocSetAutosaveName(m_dvkDoc, autosave);
      RestoreViewAfterReload(page, zoom, zoomKind, 0);
    } else {
      rc = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
      errorText = wxString::Format(textOf(2454, "Error during save '%s: %s'."), LoadErrorText(rc),
                                   wxString::FromUTF8(dvkErrorGetMessage()));
      MarkClosing();
      m_loadState = 0;
      std::string reopen = otherTarget ? m_path : path;
      if (!otherTarget && !fallback.empty() && dvkCopyFile(fallback.c_str(), path.c_str(), nullptr) != 0)
        reopen.clear();
      if (!reopen.empty() && LoadFile(reopen) == 0) {
        m_closing = 0;
        if (otherTarget) Modify(false);
        RestoreViewAfterReload(page, zoom, zoomKind, 0);
      }
    }
  }
  if (!fallback.empty()) dvkUnlink(fallback.c_str());
  if (rc) {
    if (!signError.empty())
      errorText = wxString::Format(textOf(2453, "Error saving document: %s - %s"), wxString::FromUTF8(signError),
                                   wxString::FromUTF8("the document could not be signed"));
    if (!errorText.empty()) ShowMessageUtf8(errorText.utf8_str(), false, false);
    else if (rc != DVK_ERR_CANCEL) ShowMessageUtf8(textOf(2351, "Error while saving").utf8_str(), false, true);
    status(LoadString(57345));
    return false;
  }
  passwords.GiveTo(GetPdfDoc());
  // A portfolio loaded again shows its initial member again (the passwords are the portfolio's).
  OpenInitialCollectionMember();
  Modify(false);
  status(LoadString(57345));
  DVKLOG("OUT: Save Complete");
  return true;
}

void COrvaloUnekDoc::RestoreViewAfterReload(int page, double zoom, int zoomKind, int mode) {
  if (!m_dvkDoc) return;
  m_loadState = 1;
  SetPageCount(int(dvkDocGetPageCount(m_dvkDoc)));
  COrvaloUnekView* view = GetPageView();
  if (!view) return;
  if (page >= GetPageCount()) page = GetPageCount() - 1;
  view->ResetToolsForDocument(page < 0 ? -1 : page, mode);
  view->CalcPageLayout();
  view->SetZoom(zoom, zoomKind);
  if (page >= 0) view->GoToPage(page, 1);
  view->RedrawAll();
  // The panes that show this document show the one loaded now.
  if (ViewHost* frame = ViewHost::Get(); frame && frame->m_pPanesDocument == this) view->SyncPanesWithDocument();
}

void COrvaloUnekDoc::UpdateTitle() {
  ZPDoc* pdf = GetPdfDoc();
  // A portfolio member shown stands for its portfolio's file, under the member's own name.
  ZPDoc* portfolio = pdf ? zpDocGetCollectionParent(pdf) : nullptr;
  ZPDoc* file = portfolio ? portfolio : pdf;
  std::string path = file && zpDocGetPath(file) ? zpDocGetPath(file) : std::string();
  if (const char* name = portfolio ? zpDocGetCollectionFileName(pdf, portfolio) : nullptr; name && !path.empty()) {
    SetPathName(path, true);
    SetTitle(wxString::FromUTF8(name));
    return;
  }
  if (!m_wasTemplate && pdf) {
    m_wasTemplate = zpDocGetUserRestriction(pdf, "Template") ? 1 : 0;
    zpDocSetUserRestriction(pdf, "Template", 0);
  }
  char blank[APP_PATH_SIZE];
  const bool isBlankTemplate = GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, blank) && path == blank;
  if (m_wasTemplate || isBlankTemplate) {
    ViewAppState* app = GetViewAppState();
    const int number = app ? ++app->m_nUntitledCount : 1;
    m_path.clear();
    // The title first: the views' windows take the name when they are told of the new file.
    SetTitle(wxString::Format("%s %d", textOf(297, "Untitled"), number));
    SetFilename(wxString(), true);
    return;
  }
  SetTitle(wxFileName(wxString::FromUTF8(path)).GetFullName());
  SetPathName(path, true);
}

void COrvaloUnekDoc::MakeUntitled() {
  m_path.clear();
  SetFilename(wxString(), false);
  SetTitle(textOf(297, "Untitled"));
}

namespace {

// The preflight a document asks for before every save, over the pages edited since it was loaded:
// problems are shown in the problem report, whose "Save Anyway..." lets the save go on and whose
// "OK" stops it so that the user can mend them. A check this version cannot make is said, and the
// save goes on with what could be checked.
bool RunProblemReport(COrvaloUnekView* view, ZPDoc* pdf) {
  ZPFlightCheck* check = nullptr;
  {
    std::unique_ptr<wxBusyCursor> busy(OnGuiThread() ? new wxBusyCursor : nullptr);
    check = zpDocFlightCheck(pdf, 0, nullptr);
  }
  const wxString title = textOf(866, "Preparing Problem Report");
  if (!check || check->status) {
    const int code = check ? check->status : dvkErrorGetCode();
    const std::string why = check ? check->statusMessage : dvkErrorGetMessage();
    if (code) ShowMessageUtf8((title.utf8_string() + ": " + why).c_str());
    dvkErrorClear();
  }
  if (!zpFlightCheckGetCount(check)) {
    zpFlightCheckFree(check);
    return true;
  }
  CFlightCheckDialog report(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  report.SetResults(view, check, false);
  return RunModalOverView(report) == IDOK;
}

}  // namespace

bool COrvaloUnekDoc::CheckBeforeSave(ZPDoc* pdf) {
  wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  // What the file records as its author.
  if (!HasProfileUserName()) {
    CUserNameDlg name(parent);
    if (RunModalOverView(name) != IDOK) return false;
  }
  while (weakUserPassword(pdf)) {
    const wxString text = textOf(2460, "Cannot save a document encrypted with a 3-letter, 128-bit password.\n\n") +
                          textOf(2458, "Please choose a User Password longer than 3 characters\nor choose a different Security Level.");
    if (AfxMessageBox(text, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return false;
    SecurityDlg security(pdf, parent);
    if (RunModalOverView(security) != IDOK) return false;
    // The text editor's display would be refreshed here; in-place text editing comes with text layout.
  }
  ZPDoc* portfolio = zpDocGetCollectionParent(pdf) ? zpDocGetCollectionParent(pdf) : pdf;
  if (zpDocIsCollection(portfolio) && zpDocCollectionIsModified(portfolio)) {
    CollectionDlg members(portfolio, 0, parent);
    if (RunModalOverView(members) != IDOK) return false;
  }
  return true;
}

bool COrvaloUnekDoc::DoSave(const std::string& given, bool /*replace*/) {
  COrvaloUnekView* view = GetPageView();
  ZPDoc* pdf = GetPdfDoc();
  if (!view || !pdf) return false;
  if (!CheckBeforeSave(pdf)) {
    m_saveAsTemplate = 0;
    return false;
  }
  AppPrefs* prefs = GetAppPrefs();
  if (zpDocGetUserRestriction(pdf, "FlightCheckDocs") > 0 && !RunProblemReport(view, pdf)) {
    m_saveAsTemplate = 0;
    return false;
  }
  if (prefs && prefs->checkOverset && !zpGetSaveRetainObjects() && !view->PrepareForSave(pdf)) {
    m_saveAsTemplate = 0;
    return false;
  }
  if (!m_saveAsTemplate) {
    zpDocSetUserRestriction(pdf, "Template", 0);
    m_wasTemplate = 0;
  }
  std::string path = given;
  if (path.empty()) {
    const wxFileName proposal(ProposedSaveName(wxString::FromUTF8(m_path), GetTitle(), zpDocHasRedactions(pdf) != 0));
    wxString filter;
    if (!LoadString(2323, filter)) filter = "PDF Document (*.pdf)|*.pdf|";
    if (filter.EndsWith("|")) filter.RemoveLast();
    CMvFileDialog chooser(false, wxString(), proposal.GetFullName(), wxFD_OVERWRITE_PROMPT, filter,
                          wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxString(), proposal.GetPath());
    if (chooser.DoModal() == IDOK) path = WithDefaultExtension(GetChosenPath(chooser), "pdf").utf8_string();
  }
  bool saved = false;
  if (!path.empty()) {
    try {
      saved = OnSaveDocument(wxString::FromUTF8(path));
    } catch (const std::exception& e) {
      DVKLOG("save: %s", e.what());
      ShowMessageId(4632);
      saved = false;
    }
    if (saved) UpdateTitle();
  }
  if (ViewHost* frame = ViewHost::Get()) frame->ResetDrawAttributes();
  m_saveAsTemplate = 0;
  return saved;
}

void COrvaloUnekDoc::OnFileSave() {
  // What is being typed into a form field is the document's too.
  if (COrvaloUnekView* view = GetPageView()) view->CommitFieldInput();
  // An unchanged document that has its file needs nothing written.
  if (!IsModified() && !m_path.empty()) return;
  DoSave(m_path, true);
}

void COrvaloUnekDoc::OnFileSaveAs() { DoSave(std::string(), true); }

bool COrvaloUnekDoc::SaveModified() {
  m_canClose = 1;
  if (COrvaloUnekView* view = GetPageView()) view->CommitFieldInput();
  if (!IsModified() || !IsLoaded()) return true;
  wxString question = wxString::Format(textOf(61442, "Save changes to %s?"), GetTitle());
  switch (AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      // A save that fails or is cancelled keeps the window open.
      m_canClose = DoSave(m_path, true) ? 1 : 0;
      break;
    case IDNO:
      break;
    default:
      m_canClose = 0;
  }
  return m_canClose != 0;
}

bool COrvaloUnekDoc::OnSaveModified() { return SaveModified(); }
