#include "gui/shell/mainfrm_translate_online.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>

#include "analysis/dvkcompare.h"
#include "analysis/dvkcomparedoc.h"
#include "document/zpdocapi.h"
#include "document/zpprivdict.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/webaccess.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/comparisonview.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/http.h"

namespace {

wxString withoutTrailingSlashes(wxString address) {
  address.Trim(true).Trim(false);
  while (address.EndsWith("/")) address.RemoveLast();
  return address;
}

// The original of a document is a PDF of at most this size.
constexpr size_t kMaxOriginal = size_t(1) << 30;

size_t writeToFile(void* user, const char* data, size_t length) {
  return fwrite(data, 1, length, static_cast<FILE*>(user));
}

}  // namespace

bool DocHasTranslationUid(ZPDoc* doc) {
  const char* uid = doc ? zpDocLoadDocUid(doc) : nullptr;
  return uid && *uid;
}

wxString GetTranslateServer(const TranslateAccount& account) {
  return withoutTrailingSlashes(account.automaticMode ? GetProfileString("AutoTrans", "AccountAddress")
                                                      : GetProfileString("GeneralInfo", "TranslateServer"));
}

bool IsSameTranslateServer(TranslateAccount& account, const wxString& server) {
  if (account.sessionId.empty()) return false;
  if (server == account.rememberedServer) return true;
  account.rememberedServer = server;
  return false;
}

bool ValidateDocUid(TranslateAccount& account, ZPDoc* doc, bool compare, bool showMessage) {
  const char* uid = doc ? zpDocLoadDocUid(doc) : nullptr;
  if (!uid || !*uid) return false;
  const std::string docUid = uid;
  const bool automatic = account.automaticMode;
  account.automaticMode = automatic || zpDocHasAutoTrans(doc);
  const wxString server = GetTranslateServer(account);
  account.automaticMode = automatic;
  if (server.empty() || !IsSameTranslateServer(account, server)) return false;
  const std::string body = FormUrlEncode({{"session_id", account.sessionId.utf8_string()},
                                          {"uid", docUid},
                                          {"edit_count", compare ? "0" : "1"},
                                          {"compare_count", compare ? "1" : "0"}});
  CWebAccess web;
  web.m_bStrictCertificates = server.StartsWith("https://");
  std::string reply;
  if (web.PostRequest(server + "/segments/validate_uid/", body.c_str(), &reply) != WEB_OK) {
    DVKERR(64, "%s", "Error occured trying to validate documents unique id");
    ShowLastError();
    dvkErrorClear();
    return false;
  }
  cJSON* json = cJSON_Parse(reply.c_str());
  if (!cJSON_IsObject(json)) {
    cJSON_Delete(json);
    DVKERR(DVK_ERR_INVALID_DATA, "%s", "Returned data from server invalid");
    ShowLastError();
    dvkErrorClear();
    return false;
  }
  const bool held = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(json, "result"));
  cJSON_Delete(json);
  if (!held && showMessage) {
    AfxMessageBox("Unable to locate original.\nThe document no longer exists on the Velmora server.\n"
                  "It may have been deleted since you last viewed it.",
                  MB_OK | MB_ICONERROR, "Document Comparison");
    dvkErrorClear();
  }
  return held;
}

int DownloadOriginal(TranslateAccount& account, ZPDoc* doc) {
  const char* uid = doc ? zpDocLoadDocUid(doc) : nullptr;
  if (!uid || !*uid) return 0;
  if (zpDocGetComparisonDoc(doc)) return 1;
  const std::string docUid = uid;
  const wxString server = GetTranslateServer(account);
  if (server.empty()) return 0;
  char target[512];
  if (dvkTmpName(target, sizeof target)) return 0;
  FILE* file = fopen(target, "wb");
  if (!file) return 0;
  const std::string url = (server + "/segments/remote_download_original/").utf8_string();
  const std::string body = FormUrlEncode({{"session_id", account.sessionId.utf8_string()}, {"uid", docUid}});
  DVKHttpRequest request;
  request.url = url.c_str();
  request.post = true;
  request.body = body.data();
  request.bodyLength = body.size();
  request.sink = writeToFile;
  request.sinkUser = file;
  request.maxReply = kMaxOriginal;
  request.failOnStatus = true;
  // The session is the account's: never for another host.
  request.stayOnHost = true;
  request.strict = server.StartsWith("https://");
  const int rc = dvkHttpRequest(&request);
  const bool written = fclose(file) == 0;
  if (rc || !written || request.received <= 0) {
    dvkErrorClear();
    remove(target);
    return 0;
  }
  // The file goes with the document; an original that does not open is said so.
  if (zpDocAddTempFile(doc, target) != 0) {
    dvkErrorClear();
    remove(target);
    return 0;
  }
  if (zpDocOpenComparison(doc, target, DVK_COMPARE_TEXT, nullptr, nullptr) != 0) {
    ShowLastError();
    dvkErrorClear();
  }
  return 1;
}

bool CanCompareWithOriginal(CMainFrame* frame, ZPDoc* doc) {
  if (!doc || (!zpDocHasComparisonDoc(doc) && !DocHasTranslationUid(doc))) return false;
  COrvaloUnekView* view = frame ? GetFrameView(frame) : nullptr;
  return view && !view->HasPermission(VIEW_PERM_MODIFY);
}

int CMainFrame::CompareWithOriginal(int kind) {
  COrvaloUnekView* view = GetFrameView(this);
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!pdf) return 0;
  const int open = GetComparisonSplit(view);
  if (open == kind) {
    CloseComparison(view);
    return 0;
  }
  if (!zpDocHasComparisonDoc(pdf) || DocHasTranslationUid(pdf)) {
    if (!ValidateDocUid(m_translateAccount, pdf, true, true)) return DVK_ERR_DOES_NOT_EXIST;
    if (!DownloadOriginal(m_translateAccount, pdf)) {
      DVKERR(64, "%s", "Unable to download comparison PDF");
      ShowLastError();
      dvkErrorClear();
      return 64;
    }
  }
  if (!zpDocHasComparisonDoc(pdf)) return DVK_ERR_OPEN_FAILED;
  if (open != COMPARE_LAYOUT_NONE) CloseComparison(view);
  if (!OpenComparisonSplit(view, kind)) {
    ShowLastError();
    dvkErrorClear();
    return DVK_ERR_NOT_READY;
  }
  return 0;
}
