// Files the document tests open: PDFs of numbered text pages made by reportlab, and their
// AES-256 copies made by qpdf.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "testutil.h"
#include "tool_testutil.h"

namespace doctest {

// A PDF of `pages` letter pages, each with "Page N" on it; empty when reportlab is missing.
inline std::string textPagesPdf(const TempDir& dir, const std::string& name, int pages) {
  std::string path = dir.file(name);
  std::string script = "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
                       "for i in range(int(sys.argv[2])):\n    c.drawString(72, 720, 'Page %d' % (i + 1))\n"
                       "    c.showPage()\nc.save()\n";
  writeFile(dir.file(name + ".py"), script);
  ToolRun r = run("/usr/bin/python3 " + q(dir.file(name + ".py")) + " " + q(path) + " " + std::to_string(pages));
  return r.status == 0 && exists(path) ? path : std::string();
}

// The file encrypted with AES-256, user password "user", owner password "owner".
inline std::string aes256Copy(const TempDir& dir, const std::string& file, const std::string& name) {
  std::string out = dir.file(name);
  ToolRun r = run("qpdf --encrypt user owner 256 -- " + q(file) + " " + q(out));
  return r.status == 0 ? out : std::string();
}

}  // namespace doctest
