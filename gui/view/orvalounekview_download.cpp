// Downloading a comparison document: the untranslated source of a translated document, fetched
// from the translation service into a temporary file beside its target.
#include <cstring>
#include <string>

#include "gui/controls/downloaddlg.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/strings.h"
#include "render/dvkunzip.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/utils.h"

namespace {
constexpr size_t kLongestAddress = 511;
constexpr unsigned kStatusReady = 57345;
// What the service is told about the asker.
constexpr const char* kProductIdentifier = "TaveloPDF";
constexpr int kServiceVersion = 5;
}  // namespace

int COrvaloUnekView::DownloadComparisonDocument(const char* target, const char* address) {
  CViewPresetBracket preset(this);
  if (!target || !address) {
    DVKERR(DVK_ERR_MISSING_ARGS, "DownloadComparisonDocument: no target or address");
    return DVK_ERR_MISSING_ARGS;
  }
  const std::string temporary = std::string(target) + ".t";
  dvkUnlink(temporary.c_str());
  if (strlen(address) > kLongestAddress) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "URL too long");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  std::string url = address;
  url += strchr(address, '?') ? "&" : "?";
  url.append("app=").append(kProductIdentifier).append("&ver=").append(std::to_string(kServiceVersion));

  CDownloadDialog::Hooks hooks;
  if (ViewHost* host = ViewHost::Get()) {
    hooks.productName = host->ProductName();
    hooks.savePosition = [host](const wxString& name, wxWindow* dialog) { host->SaveWindowPlace(name, dialog); };
    hooks.gone = [host] { host->ShowStatusText(LoadString(kStatusReady)); };
  }
  int result;
  {
    // The dialog reports through the view's progress object, its own callbacks in place while it runs.
    CDownloadDialog dialog(temporary.c_str(), url.c_str(), GetProgress(), GetCanvas(), hooks);
    dialog.m_strTitle = "Downloading Comparison Document";
    dialog.DoModal();
    result = dialog.GetResultCode();
  }
  if (result == 0) {
    std::string folder(strlen(target) + 1, '\0');
    dvkPathSplit(folder.data(), nullptr, target);
    folder.resize(strlen(folder.c_str()));
    // An archive expands next to the target; anything else becomes the target.
    if (folder.empty()) folder = target[0] == '/' ? "/" : ".";
    const int expanded = dvkUnzipFile(temporary.c_str(), folder.c_str());
    if (expanded == DVK_ERR_OPEN_FAILED) {
      dvkErrorClear();
      if (dvkRename(target, temporary.c_str()) != 0) result = DVK_ERR_OPEN_FAILED;
    } else {
      result = expanded;
    }
  }
  dvkUnlink(temporary.c_str());
  return result;
}
