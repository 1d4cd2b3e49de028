// The dialog in which the user lists files and saves them as a new portfolio (the multi-file
// dialog's portfolio twin of the join dialog).
#pragma once
#include <string>
#include <vector>

#include "gui/dialogs/multifiledlg.h"

// The output name of a new portfolio: the chosen path, with ".pdf" added unless it ends so (case
// ignored).
std::string CreateCollectionOutputPath(const std::string& chosen);

// Lists PDF documents and the other files a portfolio takes; OK asks for the output file, makes
// the portfolio of the rows in list order on the new-document template and saves it, then offers
// to open it.
class CreateCollectionDlg : public CMultiFileDialog {
 public:
  CreateCollectionDlg(wxWindow* parent, const std::vector<std::string>& files = {});
  bool IsAcceptedFile(const std::string& name, const std::string& path) override;
  void SetDefaultFilter() override { m_strFolderFilter = "*.*"; }

 protected:
  void OnOK() override;
};

// Runs the dialog with files listed first; the new portfolio is opened as a document when the
// user asks for it. The path opened, or empty.
std::string RunCreateCollectionDialog(wxWindow* parent, const std::vector<std::string>& files);
