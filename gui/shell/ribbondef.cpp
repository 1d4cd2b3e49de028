// Reading the ribbon's definition file and trimming it to the commands the frame permits.
#include "gui/shell/ribbondef.h"

#include <charconv>

namespace {

// The result is a view into the caller's text, which must outlive it. A carriage return is dropped
// at the end only, which lets files with CRLF line ends be read.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The first word of s, and s after it.
std::string_view takeWord(std::string_view& s) {
  // Both the word and what is left come out trimmed: "button 120 Open file" gives "button" and
  // leaves "120 Open file". A blank s gives an empty word, which the number checks below refuse.
  s = trimmed(s);
  size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t') end++;
  std::string_view word = s.substr(0, end);
  s = trimmed(s.substr(end));
  return word;
}

// It returns false so that a caller can set the error and leave in one statement.
bool fail(std::string& error, size_t line, const char* why) {
  error = "line " + std::to_string(line) + ": " + why;
  return false;
}

}  // namespace

// One pass over the lines, each appended to the last tab, panel or button read so far, so the
// order of lines is the structure. The work goes into the local def and reaches out only at the
// end; an early return therefore leaves out empty.
bool ParseRibbonDef(std::string_view text, RibbonDef& out, std::string& error) {
  out = RibbonDef{};
  RibbonDef def;
  size_t buttons = 0, lineNo = 0, panelButtons = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still read: substr with npos takes the rest, and text
    // becomes empty to end the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    lineNo++;
    // The length is measured before trimming, so blanks and a carriage return count towards it.
    if (line.size() > kRibbonMaxLine) return fail(error, lineNo, "the line is too long");
    line = trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    // The unsigned char matters: with a signed char the bytes of UTF-8 letters would be negative
    // and refused as control characters. Comment lines have been skipped by now and may hold
    // anything.
    for (unsigned char c : line)
      if (c < 0x20 && c != '\t') return fail(error, lineNo, "a control character");
    const std::string_view keyword = takeWord(line);
    if (keyword == "tab" || keyword == "panel") {
      if (line.empty()) return fail(error, lineNo, "a caption is missing");
      if (line.size() > kRibbonMaxLabel) return fail(error, lineNo, "the caption is too long");
      if (keyword == "tab") {
        RibbonTabDef tab;
        // The context is recognised only as the first word: "context=text Format" gives
        // RibbonContext::Text and the caption "Format". substr shortens its range on a short line,
        // so no length test is needed.
        if (line.substr(0, 8) == "context=") {
          const std::string_view context = takeWord(line).substr(8);
          if (context == "text") tab.context = RibbonContext::Text;
          else if (context == "image") tab.context = RibbonContext::Image;
          else if (context == "object") tab.context = RibbonContext::Object;
          else if (context == "drawing") tab.context = RibbonContext::Drawing;
          else return fail(error, lineNo, "context= is text, image, object or drawing");
          // The earlier test saw the context word as a caption, so the line is tested again once
          // that word is taken off.
          if (line.empty()) return fail(error, lineNo, "a caption is missing");
        }
        tab.caption = std::string(line);
        def.tabs.push_back(std::move(tab));
      } else {
        if (def.tabs.empty()) return fail(error, lineNo, "a panel before the first tab");
        def.tabs.back().panels.push_back(RibbonPanelDef{std::string(line), {}});
      }
    } else if (keyword == "button") {
      if (def.tabs.empty() || def.tabs.back().panels.empty()) return fail(error, lineNo, "a button outside a panel");
      // Buttons and items share this counter, so the limit covers both together.
      if (++buttons > kRibbonMaxButtons) return fail(error, lineNo, "too many buttons");
      RibbonButtonDef button;
      const std::string_view number = takeWord(line);
      // from_chars stops at the first character that is not a digit, so "12a" parses as 12 with at
      // short of the end; comparing at with the end refuses it. An empty word fails through ec.
      const auto [at, ec] = std::from_chars(number.data(), number.data() + number.size(), button.id);
      if (ec != std::errc() || at != number.data() + number.size() || button.id == 0 || button.id > 65535)
        return fail(error, lineNo, "the command id is not a number from 1 to 65535");
      if (IsRibbonPanelButton(button.id)) {
        if (button.id != kRibbonPanelFirst) return fail(error, lineNo, "a panel button is written as 49000");
        if (panelButtons >= kRibbonMaxPanelButtons) return fail(error, lineNo, "too many panel buttons");
        // The first panel button becomes 49000, the third 49002. The limit of 1000 tested above
        // keeps the last at 49999, within the range that IsRibbonPanelButton accepts.
        button.id = kRibbonPanelFirst + unsigned(panelButtons++);
      }
      // Each pass takes one option off the front, so the two may come in either order. For
      // "needs=edit menu=fonts Font" the first pass takes the need, the second the menu, and the
      // third finds neither and leaves "Font" as the label. An option already set is not taken
      // again: a second "needs=" stays in the label.
      for (bool more = true; more;) {
        more = false;
        if (line.substr(0, 6) == "needs=" && button.need == RibbonNeed::None) {
          const std::string_view need = takeWord(line).substr(6);
          if (need == "edit") button.need = RibbonNeed::Edit;
          else if (need == "assemble") button.need = RibbonNeed::Assemble;
          else if (need == "comment") button.need = RibbonNeed::Comment;
          else return fail(error, lineNo, "needs= is edit, assemble or comment");
          more = true;
        } else if (line.substr(0, 5) == "menu=" && button.menu == RibbonMenu::None) {
          const std::string_view menu = takeWord(line).substr(5);
          if (menu == "stamps") button.menu = RibbonMenu::Stamps;
          else if (menu == "signatures") button.menu = RibbonMenu::Signatures;
          else if (menu == "fonts") button.menu = RibbonMenu::Fonts;
          else if (menu == "help") button.menu = RibbonMenu::Help;
          else if (menu == "sizes") button.menu = RibbonMenu::Sizes;
          else if (menu == "zooms") button.menu = RibbonMenu::Zooms;
          else return fail(error, lineNo, "menu= is stamps, signatures, fonts, help, sizes or zooms");
          more = true;
        }
      }
      if (line.empty()) return fail(error, lineNo, "a label is missing");
      if (line.size() > kRibbonMaxLabel) return fail(error, lineNo, "the label is too long");
      button.label = std::string(line);
      def.tabs.back().panels.back().buttons.push_back(std::move(button));
    } else if (keyword == "item") {
      // Items belong to the last button of the last panel, so a new tab, a new panel or an
      // ordinary button ends the list. The pointer is used before anything else is added to that
      // vector, which could move the button.
      RibbonButtonDef* owner = def.tabs.empty() || def.tabs.back().panels.empty() || def.tabs.back().panels.back().buttons.empty()
                                   ? nullptr
                                   : &def.tabs.back().panels.back().buttons.back();
      if (!owner || !IsRibbonPanelButton(owner->id)) return fail(error, lineNo, "an item outside a panel button");
      if (++buttons > kRibbonMaxButtons) return fail(error, lineNo, "too many buttons");
      RibbonItemDef item;
      // A lone "-" leaves the item with id 0 and no label, the form the other functions read as a
      // separator.
      if (line != "-") {
        const std::string_view number = takeWord(line);
        const auto [at, ec] = std::from_chars(number.data(), number.data() + number.size(), item.id);
        // Ids of the panel button range are refused here, so a panel button's menu cannot hold
        // another panel button.
        if (ec != std::errc() || at != number.data() + number.size() || item.id == 0 || item.id > 65535 ||
            IsRibbonPanelButton(item.id))
          return fail(error, lineNo, "the command id is not a number from 1 to 65535");
        if (line.empty()) return fail(error, lineNo, "a label is missing");
        if (line.size() > kRibbonMaxLabel) return fail(error, lineNo, "the label is too long");
        item.label = std::string(line);
      }
      owner->items.push_back(std::move(item));
    } else {
      return fail(error, lineNo, "not tab, panel, button or item");
    }
  }
  out = std::move(def);
  error.clear();
  return true;
}

namespace {

// A panel button with its permitted items only and its separators tidied; false when no item is
// left.
bool trimPanelButton(RibbonButtonDef& button, const std::function<bool(unsigned id)>& permitted) {
  // A separator is kept only after a command, which drops leading and doubled ones. With the items
  // A, -, B, -, C and only A permitted, the second separator finds the first at the end of kept
  // and is dropped; the closing loop then removes the first, leaving A.
  std::vector<RibbonItemDef> kept;
  for (RibbonItemDef& item : button.items) {
    if (item.id == 0) {
      if (!kept.empty() && kept.back().id != 0) kept.push_back(std::move(item));
    } else if (permitted(item.id)) {
      kept.push_back(std::move(item));
    }
  }
  while (!kept.empty() && kept.back().id == 0) kept.pop_back();
  button.items = std::move(kept);
  return !button.items.empty();
}

}  // namespace

// It builds a new definition from the inside out: a panel is added only once it has a button, and
// a tab only once it has a panel. def itself stays unchanged.
RibbonDef TrimRibbonDef(const RibbonDef& def, const std::function<bool(unsigned id)>& permitted) {
  RibbonDef out;
  for (const RibbonTabDef& tab : def.tabs) {
    RibbonTabDef kept{tab.caption, tab.context, {}};
    for (const RibbonPanelDef& panel : tab.panels) {
      RibbonPanelDef p{panel.caption, {}};
      for (const RibbonButtonDef& button : panel.buttons) {
        // A panel button's own id is never passed to permitted; its items alone decide whether it
        // stays.
        if (IsRibbonPanelButton(button.id)) {
          // A copy is needed because trimPanelButton moves the items out of the button it is
          // given.
          RibbonButtonDef trimmed = button;
          if (trimPanelButton(trimmed, permitted)) p.buttons.push_back(std::move(trimmed));
        } else if (permitted(button.id)) {
          p.buttons.push_back(button);
        }
      }
      if (!p.buttons.empty()) kept.panels.push_back(std::move(p));
    }
    if (!kept.panels.empty()) out.tabs.push_back(std::move(kept));
  }
  return out;
}

bool RibbonPanelForbidden(const RibbonPanelDef& panel, const std::function<bool(RibbonNeed)>& forbids) {
  // Without this test the loop would find no objection in an empty panel and call it forbidden.
  if (panel.buttons.empty()) return false;
  for (const RibbonButtonDef& button : panel.buttons)
    if (button.need == RibbonNeed::None || !forbids(button.need)) return false;
  return true;
}

std::vector<unsigned> RibbonCommandIds(const RibbonDef& def) {
  std::vector<unsigned> ids;
  for (const RibbonTabDef& tab : def.tabs)
    for (const RibbonPanelDef& panel : tab.panels)
      for (const RibbonButtonDef& button : panel.buttons) {
        // A panel button's own number is listed too, and an id used in several places appears once
        // for each; separators are left out.
        ids.push_back(button.id);
        for (const RibbonItemDef& item : button.items)
          if (item.id) ids.push_back(item.id);
      }
  return ids;
}

RibbonPanelButtonState RibbonPanelButtonUpdate(const RibbonButtonDef& button,
                                               const std::function<bool(unsigned id)>& enabled,
                                               const std::function<bool(unsigned id)>& checked) {
  RibbonPanelButtonState state;
  for (const RibbonItemDef& item : button.items) {
    // Nothing further can change once both flags are set, so the remaining items are not asked
    // about. Each callback likewise stops being called when its own flag is set. A button without
    // items gives false for both.
    if (state.enable && state.check) break;
    if (item.id == 0) continue;
    if (!state.enable && enabled(item.id)) state.enable = true;
    if (!state.check && checked(item.id)) state.check = true;
  }
  return state;
}

// It matches ordinary buttons as well as panel buttons, and the first in file order wins when an
// id occurs twice. The pointer leads into def and holds only while def's vectors are unchanged.
const RibbonButtonDef* FindRibbonButton(const RibbonDef& def, unsigned id) {
  for (const RibbonTabDef& tab : def.tabs)
    for (const RibbonPanelDef& panel : tab.panels)
      for (const RibbonButtonDef& button : panel.buttons)
        if (button.id == id) return &button;
  return nullptr;
}
