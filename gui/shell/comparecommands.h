// The enabling rules of the comparison commands, as plain functions of what the frame shows.
#pragma once

struct CompareCommandState {
  bool comparisonActive = false;  // the active document has a comparison document attached
  bool comparisonView = false;    // a comparison view stands beside the active page view
  bool showDifferences = false;   // that view shows the differences
  bool paneVisible = false;       // the differences pane is shown
};

struct CompareCommandUpdate {
  bool enable = true;
  bool check = false;
  bool hidePane = false;  // the differences pane is to be hidden (no comparison left to list)
};

// Compare PDFs (40419) always; Refresh comparison (40425) with a comparison view; Highlight
// differences (40421) while a comparison is active, checked while shown; the differences pane
// (40426) while a comparison is active, checked while visible, else disabled and hidden.
CompareCommandUpdate CompareCommandRule(unsigned id, const CompareCommandState& s);
