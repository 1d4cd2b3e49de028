/*
 * Plans the frame's bars as plain data and picks the image command of a split button.
 * PlanBarLayout parses each list into rows of names, docks the top rows, then the bottom rows, and
 * applies the hidden list last, since it alters or extends what the rows gave. Separately, a
 * command is looked up in a fixed table, and the entry found there decides the image.
 */
#include "gui/shell/framebars.h"

#include <algorithm>

const char* const kDefaultTopRows =
    "MenuBar\nAnnotBar,RedactBar,FormBar,SignatureBar,PagesBar,ToolBar,StdBar\nAlignBar,TextFormatBar\nTransBar";
const char* const kDefaultBottomRows = "DrawBar,CompareBar,NavBar";
const char* const kDefaultHiddenBars =
    "CompareBar,DrawBar,AlignBar,TransBar,AnnotBar,FormBar,RedactBar,SignatureBar,BulletBar";

// Empty text gives one empty row, and a final line break gives an empty last row. Blanks inside a
// name go too.
std::vector<std::vector<std::string>> ParseBarLayoutList(std::string_view text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string name;
  auto endName = [&] {
    if (!name.empty()) rows.back().push_back(std::move(name));
    // A moved-from string has no guaranteed content, so it is emptied before the next name.
    name.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r') continue;
    if (c == ',') {
      endName();
    } else if (c == '\n') {
      endName();
      rows.emplace_back();
    } else {
      name += c;
    }
  }
  endName();
  return rows;
}

std::vector<BarPlacement> PlanBarLayout(std::string_view topRows, std::string_view bottomRows,
                                        std::string_view hiddenBars,
                                        const std::function<bool(std::string_view)>& exists) {
  std::vector<BarPlacement> plan;
  auto place = [&](const BarPlacement& p) {
    auto old = std::find_if(plan.begin(), plan.end(), [&](const BarPlacement& q) { return q.name == p.name; });
    // The neighbours keep their numbers: in "A,B,A" B stays at position 1 and A ends at 2.
    if (old != plan.end()) plan.erase(old);
    plan.push_back(p);
  };
  int topRowCount = 0;
  auto dock = [&](std::string_view list, bool top) {
    int row = 0;
    for (const auto& names : ParseBarLayoutList(list)) {
      int position = 0;
      for (const auto& name : names)
        if (exists(name)) place({name, top, row, position++, true});
      if (position > 0) ++row;
    }
    // The bottom pass must not overwrite this count, which places the spare hidden bars.
    if (top) topRowCount = row;
  };
  dock(topRows, true);
  dock(bottomRows, false);
  // A hidden bar that no row names still gets a place (a row of its own kind below the top rows),
  // so that showing it later puts it somewhere.
  int spare = 0;
  for (const auto& names : ParseBarLayoutList(hiddenBars)) {
    for (const auto& name : names) {
      auto p = std::find_if(plan.begin(), plan.end(), [&](const BarPlacement& q) { return q.name == name; });
      if (p != plan.end()) {
        p->shown = false;
      } else if (exists(name)) {
        // With all default bars present the top rows are 0 to 3, so BulletBar goes to row 4,
        // position 0.
        plan.push_back({name, true, topRowCount, spare++, false});
      }
    }
  }
  return plan;
}

// ---- Split buttons of the drawing bar

namespace {

// Line dash, line width, start and end arrows (the arrow palettes stand where 4424 and 4425 are).
constexpr SplitButtonDef kSplitButtons[] = {
    {"DrawBar", 40371, 40365, 40368, 40372},
    {"DrawBar", 40377, 40378, 40383, 40385},
    {"DrawBar", 4424, 4299, 4309, 4449},
    {"DrawBar", 4425, 4199, 4209, 4450},
};

}  // namespace

const SplitButtonDef* FindSplitButton(unsigned command) {
  for (const SplitButtonDef& def : kSplitButtons)
    if (command == def.button || (command >= def.first && command <= def.last)) return &def;
  return nullptr;
}

// For the range 40365 to 40368, current 2 gives 40367, while -1 or 4 gives the mixed command
// 40372.
unsigned SplitButtonImage(const SplitButtonDef& def, bool selected, int current) {
  if (!selected) return def.first;
  if (current < 0 || current > int(def.last - def.first)) return def.mixed;
  return def.first + unsigned(current);
}
