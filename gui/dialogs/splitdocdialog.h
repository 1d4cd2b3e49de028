// The split-document dialog: cuts the whole document into new PDF files of a given number of
// pages each, written into a folder; the open document is not changed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gui/dialogs/insertpagedialogs.h"

class COrvaloUnekView;
struct ZPDoc;

// The files the engine's split of pageCount pages into parts of pagesPerFile pages writes (zpDocSplit):
// "FOLDER/BASE-FFF-LLL.pdf" with the 1-based first and last page of each part (the last part takes
// what remains). Empty for a pagesPerFile below 1.
std::vector<std::string> SplitDocumentFileNames(const std::string& folder, const std::string& base, int32_t pageCount,
                                                int32_t pagesPerFile);

class CSplitDoc : public PageFormDialog {
 public:
  // Proposes the stored number of pages per file ("SplitDocDialog"/"splitNum", 2 when none is
  // stored or the document is shorter) and the document's folder.
  CSplitDoc(wxWindow* parent, COrvaloUnekView* view);
  // On OK: stores the number, asks before replacing files that exist, writes the parts and says how
  // many files were made. IDCANCEL when nothing was written.
  int DoModal() override;

  int32_t GetSplitNum() const { return static_cast<int32_t>(Number(0)); }
  wxString GetFolder() const { return Text(1); }
  // The files written by the last run.
  const std::vector<std::string>& GetWrittenFiles() const { return m_written; }

 protected:
  bool CheckForm() override;

 private:
  COrvaloUnekView* m_pView;
  int32_t m_nPageCount = 0;
  std::vector<std::string> m_written;
};
