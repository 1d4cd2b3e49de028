// A one-page letter-size file whose content draws with F1, Helvetica in WinAnsiEncoding: a page
// written by hand as the window tests need it.
#pragma once
#include <string>

#include "pdf_testutil.h"

inline std::string helveticaPagePdf(const std::string& content) {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
                  "/Contents 4 0 R >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}
