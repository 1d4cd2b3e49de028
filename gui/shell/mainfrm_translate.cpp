// Auto-translate: the current page's text sent to the translation service and its translation put
// back in place, after the consent and the choice of the target language.
#include "gui/shell/mainfrm_translate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/utils.h>

#include "analysis/dvkdocpages.h"
#include "analysis/dvkpage.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "document/zpprivdict.h"
#include "export/zpmtclient.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/progressdialog.h"
#include "gui/controls/resource.h"
#include "gui/controls/webaccess.h"
#include "gui/dialogs/translatedlgs.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "platform/datafiles.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/http.h"
#include "runtime/version.h"
#include "text/zppageflip.h"

namespace {

wxString uiLanguage() {
  const ViewAppState* app = GetViewAppState();
  return app && !app->m_strGuiLanguageCode.empty() ? app->m_strGuiLanguageCode : wxString("en");
}

// https, or http to this machine: the key would otherwise travel in the clear.
bool safeAddress(const std::string& address) {
  if (address.rfind("https://", 0) == 0) return address.size() > 8;
  if (address.rfind("http://", 0) != 0) return false;
  const std::string origin = dvkHttpOrigin(address.c_str());
  return origin.rfind("http://127.0.0.1:", 0) == 0 || origin.rfind("http://localhost:", 0) == 0 ||
         origin.rfind("http://[::1]:", 0) == 0;
}

std::string profileAddress(const char* key) {
  std::string value = GetProfileString("AutoTrans", key).Strip(wxString::both).utf8_string();
  while (!value.empty() && value.back() == '/' && key[0] == 'A') value.pop_back();
  return value;
}

struct TranslateWork {
  ZPMTSettings* settings;
  ZPPage* page;
  uint8_t flip;
};

int32_t TranslatePageWork(void* data) {
  auto* work = static_cast<TranslateWork*>(data);
  const int32_t invisibles = zpSetShowInvisibles(0);
  int32_t rc = 0;
  if (work->flip) rc = zpPageFlipHorizontal(work->page);
  if (!rc) rc = zpMTTranslatePage(work->settings, work->page);
  zpSetShowInvisibles(invisibles);
  return rc;
}

bool TranslatePageWithProgress(CMainFrame* frame, ZPMTSettings* settings, ZPPage* page, uint8_t flip) {
  COrvaloProgress dialog(nullptr, frame);
  DVKProgress* progress = dvkProgressCreate(100);
  if (!progress) {
    ShowLastError();
    return false;
  }
  SetProgressDialogBridge(progress, &dialog);
  DVKProgress* previous = zpGetTLocalProgress();
  zpSetTLocalProgress(progress);
  TranslateWork work{settings, page, flip};
  dialog.SetWork(TranslatePageWork, &work);
  // The client reports the detected source language as the dialog's detail, in place of the "?".
  const std::u16string caption =
      IstrFromWxString("Automatic Translation [?] -> " + wxString::FromUTF8(settings->target.nativeName));
  dialog.SetText(reinterpret_cast<const ichar*>(caption.c_str()));
  dvkErrorClear();
  SkipActiveViewPaints(1);
  dialog.DoModal();
  // A dialog answered without being shown (a test's answer) never painted: its work is still to do.
  if (dialog.m_bWorkPending) {
    dialog.m_bWorkPending = 0;
    dialog.m_nResult = TranslatePageWork(&work);
  }
  SkipActiveViewPaints(1);
  dvkProgressMessage(progress, 0, "%s", "");
  zpSetTLocalProgress(previous);
  const int32_t result = dialog.m_nResult;
  const bool cancelled = dvkProgressCancelled(progress) || result == DVK_ERR_CANCEL;
  dvkProgressFree(progress);
  // Stopping is the user's choice, never an error to report.
  if (result == DVK_ERR_CANCEL || (result == 0 && cancelled)) return false;
  if (result == 46) {
    AfxMessageBox("Your system fonts do not have all the characters required for this translation.\n\n"
                  "Please install the 'Noto Fonts' pack and try again.",
                  MB_OK | MB_ICONERROR);
  } else if (result) {
    const wxString text = settings->lastError[0] ? wxString::FromUTF8(settings->lastError)
                                                 : wxString::FromUTF8(dvkErrorGetMessage());
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
  }
  return result == 0;
}

}  // namespace

std::string BuildApiKeyQuery(int plang, int slang) {
  char version[64];
  snprintf(version, sizeof version, "%d.%d.%s", kProductVersionMajor, kProductVersionMinor, kProductVersionBuild);
  char machine[256] = "";
  dvkGetMachineId(machine);
  return "?" + FormUrlEncode({{"version", version},
                              {"build", kProductVersionBuild},
                              {"product", "TaveloPDF"},
                              {"plang", std::to_string(plang & 0x3FF)},
                              {"slang", std::to_string(slang & 0x3F)},
                              {"type", GetProfileString("AutoTrans", "ProductType", "desktop").utf8_string()},
                              {"platform", "linux"},
                              {"mac", machine}});
}

bool ReadApiKeyReply(const std::string& reply, ZPMTSettings* settings) {
  std::string key = reply.substr(0, sizeof settings->key - 1);
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
  settings->usageId = 0;
  if (const size_t colon = key.find(':'); colon != std::string::npos) {
    settings->usageId = atoi(key.c_str() + colon + 1);
    key.resize(colon);
  }
  snprintf(settings->key, sizeof settings->key, "%s", key.c_str());
  return !key.empty();
}

// The primary language identifier the account expects for the user-interface language (English
// when the code is not one of these), with the default sub-language 1.
int PrimaryLanguageId(const wxString& code) {
  static const struct {
    const char* code;
    int id;
  } kIds[] = {{"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
              {"el", 0x08}, {"en", 0x09}, {"es", 0x0a}, {"fi", 0x0b}, {"fr", 0x0c}, {"he", 0x0d}, {"hu", 0x0e},
              {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16},
              {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1a}, {"sk", 0x1b}, {"sv", 0x1d}, {"th", 0x1e}, {"tr", 0x1f}};
  const wxString primary = code.BeforeFirst('-').BeforeFirst('_').Lower();
  for (const auto& entry : kIds)
    if (primary == entry.code) return entry.id;
  return 0x09;
}

bool RequestTranslationApiKey(ZPMTSettings* settings) {
  const std::string url = std::string(settings->accountAddress) + "/auto_trans_apikey" +
                          BuildApiKeyQuery(PrimaryLanguageId(uiLanguage()), 1);
  CWebAccess web;
  web.m_bStrictCertificates = settings->accountRequest && std::string(settings->accountAddress).rfind("https://", 0) == 0;
  std::string reply;
  const int answer = web.PostRequest(wxString::FromUTF8(url), "", &reply);
  if (answer == WEB_OK && ReadApiKeyReply(reply, settings)) return true;
  // The reply of a refusal may be long: the message keeps its start.
  DVKERR(66, "Cannot start auto-translate\n%.300s", answer == WEB_OK ? "The translation account gave no key" : reply.c_str());
  return false;
}

bool TranslationServiceSetUp() {
  const std::string service = profileAddress("ServiceAddress"), account = profileAddress("AccountAddress");
  if (service.empty() || account.empty()) {
    DVKERR(DVK_ERR_NOT_READY, "%s",
           "Auto-translate needs a translation service, and none is set up for this installation.");
    return false;
  }
  return true;
}

bool PrepareTranslation(ZPMTSettings* settings) {
  zpMTInitSettings(settings);
  const std::string service = profileAddress("ServiceAddress"), account = profileAddress("AccountAddress");
  if (service.empty() || account.empty()) {
    DVKERR(DVK_ERR_NOT_READY, "%s",
           "Auto-translate needs a translation service, and none is set up for this installation.");
    return false;
  }
  if (!safeAddress(service.rfind("http", 0) == 0 ? service : "https://" + service) || !safeAddress(account)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "The translation service must be reached over https.");
    return false;
  }
  snprintf(settings->serviceAddress, sizeof settings->serviceAddress, "%s", service.c_str());
  snprintf(settings->accountAddress, sizeof settings->accountAddress, "%s", account.c_str());
  settings->separator = strchr(settings->serviceAddress, '?') ? '&' : '?';
  if (!RequestTranslationApiKey(settings)) return false;
  if (platFindDataFile("autotransXML.cfg", settings->configPath, sizeof settings->configPath) != 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", "The translation configuration autotransXML.cfg is not installed");
    return false;
  }
  return true;
}

void CMainFrame::OnAutoTranslate() {
  COrvaloUnekView* view = GetFrameView(this);
  COrvaloUnekDoc* document = GetFrameDoc(this);
  DVKDoc* editorDoc = document ? document->GetEditorDoc() : nullptr;
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  const int pageIndex = view ? view->GetCurPageNum() : -1;
  if (!view || !editorDoc || !pdf || pageIndex < 0) return;
  // Nothing is asked without a service to send to, and nothing is sent before the consent.
  if (!TranslationServiceSetUp()) {
    ShowLastError();
    dvkErrorClear();
    return;
  }
  if (GetProfileInt("Settings", "AutoTransConfirmed", 0) == 0) {
    CAutoTransConfirmDlg consent(this, uiLanguage());
    SkipActiveViewPaints(1);
    if (consent.DoModal() != IDOK) {
      SkipActiveViewPaints(1);
      return;
    }
    WriteProfileInt("Settings", "AutoTransConfirmed", consent.m_bDoNotDisplay);
  }
  ZPMTSettings settings;
  if (!PrepareTranslation(&settings)) {
    ShowLastError();
    dvkErrorClear();
    return;
  }
  const bool modified = zpDocIsModified(pdf) != 0;
  // A document translated before carries AutoTrans: its next translation asks no backup question and
  // keeps its language.
  const bool sameDocument = zpDocHasAutoTrans(pdf) != 0;
  DVKPage* page = dvkDocGetPage(editorDoc, pageIndex);
  if (!page) {
    ShowLastError();
    return;
  }
  const uint8_t tables = zpSetDetectTables(1);
  int32_t boxes = 0;
  {
    wxBusyCursor wait;
    if (dvkPageBeginEdit(page, &boxes) != 0) dvkErrorClear();
  }
  ZPPage* core = page->corePage;
  if (core && zpPageHasGalleys(core)) {
    TargetLangDlg target(this, &settings, pageIndex + 1, sameDocument);
    SkipActiveViewPaints(1);
    const int answer = target.DoModal();
    if (answer != IDOK || !target.m_bChosen) {
      SkipActiveViewPaints(1);
      zpSetDetectTables(tables);
      return;
    }
    if (modified && !sameDocument &&
        AfxMessageBox("Please ensure you have a backup of this document \nsince you will not be able to Undo these "
                      "changes.\n\nAre you sure you want to continue?",
                      MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
      zpSetDetectTables(tables);
      return;
    }
    settings.target = target.m_Language;
    settings.flipPages = target.m_bFlip;
    if (TranslatePageWithProgress(this, &settings, core, settings.flipPages)) {
      SetMouseTool(ID_OBJECTSELECT);
      SetMouseTool(ID_MOUSE_HAND);
      document->SetModifiedFlag();
      view->FreePageLayout();
      view->CalcPageLayout();
      view->RedrawAll();
      if (zpDocSetPrivateString(pdf, "AutoTrans", "1")) dvkErrorClear();
    }
  } else if (ShowMessageUtf8("There is no editable text on this page. \nIf you can see text it may be a scanned "
                             "image\nor text outlines (drawings).\n\nWould you like to convert to editable text (OCR)?",
                             true)) {
    PostCommand(ID_DOCUMENT_OCR);
  }
  zpSetDetectTables(tables);
}
