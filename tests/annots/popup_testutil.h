// A highlight and its Popup in a saved file as mutool lists them (one line per object): the two
// lines and whether each names the other.
#pragma once
#include <sstream>
#include <string>

#include "tool_testutil.h"

struct HighlightPopupLinks {
  std::string highlight, popup;  // mutool's lines; empty when there is none
  bool highlightNamesPopup = false, popupNamesHighlight = false;
};

// The first Highlight and Popup of the file. A restored object may have a generation of its own,
// which mutool's listing leaves out: references are matched by number.
inline HighlightPopupLinks mutoolHighlightPopup(const std::string& pdf) {
  HighlightPopupLinks out;
  std::istringstream lines(run("mutool show " + q(pdf) + " grep").out);
  std::string text;
  while (std::getline(lines, text)) {
    if (out.highlight.empty() && text.find("/Subtype/Highlight") != std::string::npos) out.highlight = text;
    if (out.popup.empty() && text.find("/Subtype/Popup") != std::string::npos) out.popup = text;
  }
  if (out.highlight.empty() || out.popup.empty()) return out;
  const std::string hl = out.highlight.substr(0, out.highlight.find(' '));
  const std::string pp = out.popup.substr(0, out.popup.find(' '));
  out.highlightNamesPopup = out.highlight.find("/Popup " + pp + " ") != std::string::npos;
  out.popupNamesHighlight = out.popup.find("/Parent " + hl + " ") != std::string::npos;
  return out;
}
