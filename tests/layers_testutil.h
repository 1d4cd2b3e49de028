// A one-page PDF with layers, written by hand: the configuration's Order is a label "Map" holding
// Roads, which holds Rivers and Towns; Towns is off. The page (612 x 792) has a red box in Roads at
// (100, 500)-(200, 580), a blue box in Rivers at (300, 500)-(400, 580) and a green box on no layer at
// (100, 200)-(200, 280). catalogExtras go into the catalog ("/PageMode /UseOC").
#pragma once
#include <string>

#include "pdf_bytes_testutil.h"

inline std::string layeredPdf(const std::string& catalogExtras = "") {
  const std::string content =
      "/OC /L1 BDC 1 0 0 rg 100 500 100 80 re f EMC /OC /L2 BDC 0 0 1 rg 300 500 100 80 re f EMC "
      "0 1 0 rg 100 200 100 80 re f";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R " + catalogExtras + " /OCProperties << /OCGs [5 0 R 6 0 R 7 0 R] "
                  "/D << /Order [[(Map) 5 0 R [6 0 R 7 0 R]]] /OFF [7 0 R] >> >> >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                  "/Resources << /Properties << /L1 5 0 R /L2 6 0 R /L3 7 0 R >> >> >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                  "<< /Type /OCG /Name (Roads) >>", "<< /Type /OCG /Name (Rivers) >>",
                  "<< /Type /OCG /Name (Towns) >>"});
}
