// The names Save As works with: the proposal, marked once after a redaction, and the extension a
// typed name without one is given.
#include <gtest/gtest.h>

#include "gui/view/savename.h"

namespace {

TEST(SaveName, TheProposalIsMarkedOnceAfterARedaction) {
  struct Case {
    const char* path;
    const char* title;
    bool redacted;
    const char* proposed;
  };
  const Case cases[] = {
      {"/Docs/report.pdf", "report.pdf", false, "/Docs/report.pdf"},
      {"/Docs/report.pdf", "report.pdf", true, "/Docs/report - Redacted.pdf"},
      {"/Docs/report - Redacted.pdf", "x", true, "/Docs/report - Redacted.pdf"},  // not doubled
      {"/Docs/scan.PDF", "scan", false, "/Docs/scan.pdf"},
      {"", "Untitled 1", false, "Untitled 1.pdf"},
      {"", "Untitled 1", true, "Untitled 1 - Redacted.pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProposedSaveName(c.path, c.title, c.redacted), c.proposed) << c.path;
}

TEST(SaveName, ANameWithoutExtensionGetsTheDefault) {
  struct Case {
    const char* chosen;
    const char* written;
  };
  const Case cases[] = {
      {"/Docs/x", "/Docs/x.pdf"},           {"/Docs/x.pdf", "/Docs/x.pdf"}, {"/Docs/x.PDF", "/Docs/x.PDF"},
      {"/Docs.v2/x", "/Docs.v2/x.pdf"},     {"/Docs/x.old", "/Docs/x.old"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithDefaultExtension(c.chosen, "pdf"), c.written) << c.chosen;
}

}  // namespace
