// Files with text boxes that tvtool's text steps make at test time, for the window tests of the
// text-block commands, and what the editor saves of them as pdftotext reads it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "pdf_testutil.h"
#include "pdftotext_words_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace textboxfile {

// A blank A4 page in the folder with the boxes the steps (tvtool edit script lines) make; "" on
// failure.
inline std::string make(const TempDir& dir, const std::string& name, const std::string& steps) {
  const std::string blank = dir.file("blank.pdf"), out = dir.file(name), script = dir.file(name + ".txt");
  writeFile(blank, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"}));
  writeFile(script, steps);
  ToolRun r = run("XDG_RUNTIME_DIR=" + q(dir.path) + " " + taveloBinDir() + "/tvtool edit " + q(blank) + " " +
                  q(out) + " --script " + q(script));
  EXPECT_EQ(r.status, 0) << r.out;
  return r.status == 0 ? out : "";
}

// The opened document saved as the named file of the folder.
inline std::string save(const TempDir& dir, doctest::OpenedFile& opened, const std::string& name) {
  const std::string out = dir.file(name);
  EXPECT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(out.c_str(), opened.doc->GetEditorDoc(), 0), 0)
      << dvkErrorGetMessage();
  return out;
}

// The first word of the file with the text.
inline pdftotextwords::Word word(const std::string& pdf, const std::string& text) {
  for (const pdftotextwords::Word& w : pdftotextwords::read(pdf))
    if (w.text == text) return w;
  ADD_FAILURE() << text << " is not in " << pdf;
  return {};
}

}  // namespace textboxfile
