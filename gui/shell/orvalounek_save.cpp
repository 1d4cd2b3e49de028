// The application's saving commands beyond Save and Save As.

#include "document/zpdoc_restrict.h"
#include "gui/controls/filewindows.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekdoc.h"
#include "platform/gui/dialog.h"
#include "platform/gui/strings.h"

namespace {

// A save chooser for a template: path in is the proposed name, out the chosen path.
bool AskTemplateFileName(wxString& path, const wxString& extension) {
  wxString title;
  if (!LoadString(2496, title)) title = "Save as template";
  const wxString types = "PDF Template (*." + extension + ")|*." + extension + "|All Files (*.*)|*.*";
  CMvFileDialog chooser(false, wxString(), path, wxFD_OVERWRITE_PROMPT, types, nullptr, title);
  if (chooser.DoModal() != IDOK) return false;
  path = GetChosenPath(chooser);
  return !path.empty();
}

}  // namespace

void COrvaloUnekApp::OnFileSaveAsTemplate() {
  CMainFrame* frame = GetMainFrame();
  COrvaloUnekDoc* doc = frame ? GetFrameDoc(frame) : nullptr;
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!pdf) return;
  // The configurable name suffix and extension of templates come with the preference pages; these
  // are their defaults.
  const wxString suffix, extension = "pdf";
  std::string name = doc->GetPathName();
  if (name.empty()) name = LoadString(297).utf8_string();
  if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0 && name.find('/', dot) == std::string::npos)
    name.resize(dot);
  wxString path = wxString::FromUTF8(name) + suffix;
  // What users of the template may change is chosen in the User restrictions dialog, which comes
  // with the document dialogs; the template keeps the restrictions the document has.
  zpDocSetUserRestriction(pdf, "Template", 1);
  if (!AskTemplateFileName(path, extension)) return;
  doc->m_saveAsTemplate = 1;
  doc->DoSave(path.utf8_string(), true);
  doc->m_saveAsTemplate = 0;
}
