// tvtool edit steps forward, backward, hide and show-all, and the style steps: lock, unlock-all,
// clip-add, clip-remove, border, background, arrows, no-fill and no-line.
#include "tools/tvtool/cmd_edit_objcmds.h"

#include <charconv>
#include <cstdio>

#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_arrange.h"
#include "edit/zpselect_border.h"
#include "edit/zpselect_common.h"
#include "edit/zpselect_style.h"
#include "runtime/diag.h"

// Passes the stacking and hiding steps straight to the engine, and parses and runs the style
// steps. A style step goes through the parser first, which turns its words into numbers with -1 as
// the special case, and the run relies on those numbers without checking them again. After success
// the run prints either the value read back or the number of selected objects.
int tvtoolObjCmdRun(ZPSelect* select, int32_t page, TvObjCmd cmd) {
  switch (cmd) {
    case TvObjCmd::Forward: return zpSelectBringForward(select, page, nullptr);
    case TvObjCmd::Backward: return zpSelectSendBackward(select, page, nullptr);
    case TvObjCmd::Hide: return zpSelectHide(select, page);
    case TvObjCmd::ShowAll: return zpPageShowAll(select, page);
  }
  return 0;
}

namespace {

// The whole word must be a number: "12pt" stops at the p and is refused, as is an empty word. The
// range is tested after out is written, so out may hold a refused number when this returns false.
bool parseNumber(const std::string& word, float low, float high, float* out) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *out);
  return ec == std::errc() && end == word.data() + word.size() && *out >= low && *out <= high;
}

// The range test comes first and keeps the cast to int within bounds. 2.5 becomes 2, differs from
// the word's value and is refused; "3.0" passes.
bool arrowKind(const std::string& word, float* out) {
  return parseNumber(word, -1, 10, out) && *out == static_cast<float>(static_cast<int>(*out));
}

}  // namespace

bool tvtoolObjStyleParse(TvObjStyle style, const std::vector<std::string>& words, float* values, std::string* why) {
  switch (style) {
    case TvObjStyle::Border:
      if (words.size() == 1 && words[0] == "none") {
        // No typed width can be mistaken for this mark, since widths start at 0.
        values[0] = -1;
        return true;
      }
      if (words.size() == 1 && parseNumber(words[0], 0, 1000, &values[0])) return true;
      *why = "border takes a width from 0 to 1000 points or none";
      return false;
    case TvObjStyle::Background:
      if (words.size() == 1 && (words[0] == "white" || words[0] == "black" || words[0] == "none")) {
        values[0] = words[0] == "white" ? 1.0f : words[0] == "black" ? 0.0f : -1.0f;
        return true;
      }
      *why = "background takes white, black or none";
      return false;
    case TvObjStyle::Arrows:
      // A bad second word leaves the first kind already stored, so values mean nothing after
      // false.
      if (words.size() == 2 && arrowKind(words[0], &values[0]) && arrowKind(words[1], &values[1])) return true;
      *why = "arrows takes START END, each a kind from 0 to 10 or -1 to leave that end";
      return false;
    default:
      if (words.empty()) return true;
      *why = "the step takes nothing";
      return false;
  }
}

int tvtoolObjStyleRun(ZPDoc* doc, ZPSelect* select, int32_t page, TvObjStyle style, const float* values) {
  int rc = 0;
  switch (style) {
    case TvObjStyle::Lock: rc = zpSelectLock(select, page); break;
    case TvObjStyle::UnlockAll: {
      ZPPage* loaded = zpDocGetLoadedPage(doc, page);
      // Unlocking needs the page object itself, not its index.
      if (!loaded) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      rc = zpPageUnlockAll(select, loaded);
      break;
    }
    case TvObjStyle::ClipAdd: rc = zpSelectAddToClip(select, page); break;
    case TvObjStyle::ClipRemove: rc = zpSelectRemoveFromClip(select, page, nullptr); break;
    case TvObjStyle::Border: {
      // A width of 0 still adds a border; only a negative one removes it.
      if (values[0] < 0) {
        rc = zpSelectRemoveBorder(select, page, ZP_BORDER_KIND_BORDER);
        break;
      }
      ZPGState state;
      zpvGStateReset(&state);
      zpvGStateSetLineWidth(&state, values[0]);
      rc = zpSelectAddBorder(select, page, &state);
      if (!rc) printf("border width: %g\n", static_cast<double>(zpSelectGetBorderWidth(select)));
      // Returns here so that the width printed takes the place of the selected count.
      return rc;
    }
    case TvObjStyle::Background:
      rc = values[0] < 0 ? zpSelectRemoveBorder(select, page, ZP_BORDER_KIND_BACKGROUND)
                         : zpSelectAddBackground(select, page, values[0] > 0 ? 1 : 0);
      break;
    case TvObjStyle::Arrows: {
      // The casts lose nothing, as the parser lets only whole numbers through.
      rc = zpSelectSetArrows(select, page, static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1]));
      if (rc) return rc;
      int32_t start = -1, end = -1;
      zpSelectGetCommonArrows(select, &start, &end, page);
      printf("arrows: %d %d\n", start, end);
      return 0;
    }
    case TvObjStyle::NoFill: rc = zpSelectRemoveFill(select, page); break;
    case TvObjStyle::NoLine: rc = zpSelectRemoveStroke(select, page); break;
  }
  // Counted after the step, so it shows what is still selected then.
  if (!rc) printf("selected: %u\n", zpSelectCount(select));
  return rc;
}
