// Test PDFs drawn by reportlab at test time: a script of canvas calls on `c`, run by Debian's python.
#pragma once
#include <string>

#include "testutil.h"
#include "tool_testutil.h"

namespace reportlabtest {

// Registers DejaVu Sans as the canvas font 'DejaVu' (embedded as a subset where it is used).
inline constexpr const char* kDejaVu =
    "from reportlab.pdfbase import pdfmetrics\nfrom reportlab.pdfbase.ttfonts import TTFont\n"
    "pdfmetrics.registerFont(TTFont('DejaVu', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'))\n";

// The file `name` in dir drawn by body (python lines that use the canvas `c`; saved after them);
// "" when reportlab (or a font the body asks for) is missing.
inline std::string pdf(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.file(name), script = dir.file(name + ".py");
  writeFile(script, "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n" + body +
                        "c.save()\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(path)).status == 0 && exists(path) ? path : std::string();
}

}  // namespace reportlabtest
