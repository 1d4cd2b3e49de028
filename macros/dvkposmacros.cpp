/*
 * Measures the zone being written and the page's crop box for templates, and notices when the
 * page's boxes change. Two targets are registered, each with its own heap record that points to
 * the run context. The match step notes in that record which name was found and the handler reads
 * it, so a handler must run before its target matches another name. A position passes through
 * modifier parsing, the box lookup, an optional width adjustment and unit conversion before it is
 * written. The media record also keeps its boxes from one call to the next.
 */
#include "macros/dvkposmacros.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparajoin.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// The values index kNames, so the two lists must keep the same order: posMatch stores the place of
// the name it found and posWrite switches on it.
enum Which { kHeight, kWidth, kPosX, kPosY, kPagePosY, kPagePosX, kPageWidth, kPageHeight, kPosYR };
constexpr const char* kNames[] = {"HEIGHT", "WIDTH", "POSX", "POSY", "PAGEPOSY", "PAGEPOSX", "PAGEWIDTH", "PAGEHEIGHT", "POSYR"};

// User data of the position target. The value of which is that of the latest match.
struct PosMacros {
  int32_t which;
  Runway* runway;
};

// User data of the media target. While reset is 1, the next call with arguments takes the page's
// boxes as the new baseline and writes nothing.
struct MediaChange {
  ZPRect crop, media;  // remembered boxes
  int32_t reset;
  Runway* runway;
};

// Null for a missing document, page list or page index, and also for a valid index whose page has
// not been made, so callers need a single test.
DVKPage* currentPage(Runway* runway) {
  DVKDoc* doc = runwayGetDoc(runway);
  if (!doc || !doc->pages || !dvkDocHasPage(doc, doc->currentPage)) return nullptr;
  return doc->pages[doc->currentPage];
}

int posNoRoom() {
  DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "");
  return DVK_ERR_BUFFER_TOO_SMALL;
}

// The width grows with the size of the galley's type over the body size: (s - b) / 75, at most a
// quarter. The galley is the one that holds the paragraph being written.
int adjustWidth(DVKPage* page, double* width) {
  const auto* para = static_cast<const DVKLine*>(page->currentParagraph);
  DVKGalley* galley = para ? paraFindGalley(para, nullptr) : nullptr;
  if (!galley) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Bad usage of 'adjust' in macro"));
    return DVK_ERR_SYNTAX;
  }
  float size = 0;
  galleyGetMainFont(galley, &size);
  DVKDocStats* stats = page->document ? statsGet(page->document) : nullptr;
  const double body = stats ? stats->bodySize : 0;
  // With a body of 12 and a size of 24 the factor is 1 + 12 / 75, so a width of 100 becomes 116.
  // The quarter is reached at 18.75 points over the body. Without statistics body is 0 and the
  // width stays as it is.
  if (body > 0 && size > body) *width *= 1 + std::clamp((size - body) / 75.0, 0.0, 0.25);
  return 0;
}

int posWrite(PosMacros* data, ichar** pos, ichar* end, int32_t argc, ichar** argv) {
  const char* name = kNames[data->which];
  DVKDoc* doc = runwayGetDoc(data->runway);
  if (!doc || doc->currentPage == -1) {
    DVKERR(DVK_ERR_NOT_IN_SCOPE, "%s", name);
    return DVK_ERR_NOT_IN_SCOPE;
  }
  DVKPage* page = currentPage(data->runway);
  if (!page) {
    DVKERR(DVK_ERR_NOT_IN_SCOPE, "%s", name);
    return DVK_ERR_NOT_IN_SCOPE;
  }
  int32_t flags = 0;
  double scale = 0;
  // Parsed before anything is measured or written, so a bad argument leaves the output untouched.
  if (int rc = posParseModifiers(argc, argv, &flags, &scale)) return rc;
  // No picture is being written by this build's output, so the box is the current zone box
  // (with clip as well).
  const ZPRect box = page->currentZoneBox;
  const ZPRect crop = page->cropBox;
  double value = 0;
  // POSY runs downwards from the top of the crop box: a crop top of 792 and a box top of 720 give
  // 72. POSX and POSYR are the box's own page coordinates, without regard to the crop box.
  switch (data->which) {
    case kPosX: value = box.left; break;
    case kPosYR: value = box.bottom; break;
    case kPosY: value = crop.top - box.top; break;
    case kWidth: value = box.right - box.left; break;
    case kHeight: value = box.top - box.bottom; break;
    case kPagePosX: value = crop.left; break;
    case kPagePosY: value = crop.bottom; break;
    case kPageWidth: value = crop.right - crop.left; break;
    case kPageHeight: value = crop.top - crop.bottom; break;
    default: break;
  }
  // Only WIDTH heeds adjust; the other names accept the word without effect. The factor is applied
  // in points, before scaling and conversion.
  if (data->which == kWidth && (flags & POS_ADJUST))
    if (int rc = adjustWidth(page, &value)) return rc;
  value = posConvertUnits(value, flags, scale);
  // At least 21 free units are wanted whatever the value. The clamps below keep the text to 20
  // characters at most: a sign, 16 digits, the point and two decimals.
  if (end - *pos <= 20) return posNoRoom();
  char text[64];
  std::to_chars_result r{};
  if (flags & POS_TW) {
    // Twips are written as whole numbers: 1439.7 + 0.5 is cut to 1440. The clamp keeps the cast
    // within the range of long long.
    r = std::to_chars(text, text + sizeof text - 1, static_cast<long long>(std::clamp(value + 0.5, -1e15, 1e15)));
  } else {
    r = std::to_chars(text, text + sizeof text - 1, std::clamp(value, -1e15, 1e15), std::chars_format::fixed, 2);
  }
  *r.ptr = 0;
  if (static_cast<int64_t>(r.ptr - text) >= end - *pos) return posNoRoom();
  *pos += istrcpyc(*pos, text);
  return 0;
}

int posMatch(const ichar* name, void* user) {
  auto* data = static_cast<PosMacros*>(user);
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof kNames / sizeof kNames[0]); i++) {
    if (istrcmpc(name, kNames[i]) == 0) {
      data->which = i;
      return 1;
    }
  }
  return 0;
}

int posPlain(ichar** pos, ichar* end, void* user) { return posWrite(static_cast<PosMacros*>(user), pos, end, 0, nullptr); }
int posArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  return posWrite(static_cast<PosMacros*>(user), pos, end, argc, argv);
}

// Unchanged unless one of the remembered values exceeds the current one, both taken absolute,
// by more than 5 points: a box that grows counts as unchanged.
bool rectSimilar(const ZPRect& remembered, const ZPRect& current) {
  // Both arrays must list the sides in the same order. A right edge remembered as 612 and now 500
  // differs by 112 and counts as a change; 500 remembered and now 612 gives -112 and does not.
  const float a[] = {remembered.top, remembered.left, remembered.bottom, remembered.right};
  const float b[] = {current.top, current.left, current.bottom, current.right};
  for (int i = 0; i < 4; i++)
    if (std::fabs(a[i]) - std::fabs(b[i]) > 5) return false;
  return true;
}

// Both names lead to the same handlers, so MEDIARESET is known there only by the flag raised here.
// The flag stays up until mediaArgs has taken the boxes.
int mediaMatch(const ichar* name, void* user) {
  auto* data = static_cast<MediaChange*>(user);
  if (istrcmpc(name, "MEDIARESET") == 0) {
    data->reset = 1;
    return 1;
  }
  return istrcmpc(name, "MEDIACHANGE") == 0;
}

// MEDIARESET without arguments ends here with the flag still up, and the next call with arguments
// records the boxes.
int mediaPlain(ichar**, ichar*, void* user) {
  if (static_cast<MediaChange*>(user)->reset) return 0;
  DVKERR(DVK_ERR_MISSING_ARGS, "%s", "MEDIACHANGE");
  return DVK_ERR_MISSING_ARGS;
}

// Copies without looking at the room: the caller must have made sure that the text fits. A lone *
// stands for no text.
int putArg(ichar** pos, ichar* end, const ichar* text) {
  if (istrcmpc(text, "*") == 0) return 0;
  const size_t n = istrlen(text);
  memcpy(*pos, text, n * sizeof(ichar));
  *pos += n;
  return 0;
}

int mediaArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* data = static_cast<MediaChange*>(user);
  if (argc > 2) {
    DVKERR(DVK_ERR_TOO_MANY_ARGS, "%s", zpGStrTr("Too many arguments for MEDIACHANGE macro"));
    return DVK_ERR_TOO_MANY_ARGS;
  }
  DVKPage* page = currentPage(data->runway);
  if (!page) {
    DVKERR(DVK_ERR_NOT_IN_SCOPE, "%s", zpGStrTr("Out of scope for MEDIACHANGE macro"));
    return DVK_ERR_NOT_IN_SCOPE;
  }
  if (data->reset) {
    data->crop = page->cropBox;
    data->media = page->mediaBox;
    data->reset = 0;
    return 0;
  }
  // Every argument is measured before the remembered boxes are touched, though at most one is
  // written. A call that fails for lack of room can thus be repeated and still sees the change.
  for (int32_t i = 0; i < argc; i++)
    if (static_cast<int64_t>(istrlen(argv[i])) >= end - *pos) return posNoRoom();
  // A change in either box renews both. Without a change the old boxes stay, so small steps add
  // up: a right edge going from 612 to 609 and then 606 is unchanged at first (3) and changed at
  // the second step (6).
  if (!rectSimilar(data->crop, page->cropBox) || !rectSimilar(data->media, page->mediaBox)) {
    data->crop = page->cropBox;
    data->media = page->mediaBox;
    return putArg(pos, end, argv[0]);
  }
  return argc == 2 ? putArg(pos, end, argv[1]) : 0;
}

// Callers must have checked that there is an engine. On failure the target is freed here, while
// user stays with the caller, who frees it.
int addTarget(Runway* runway, DVKMacroMatchFn match, DVKMacroPlainFn plain, DVKMacroArgsFn args, void* user) {
  Srep* engine = runwayGetSrep(runway);
  DVKMacroTarget* target = CreatTarget(match, plain, args, user);
  if (!target) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  target->buffered = 0;
  if (int rc = srepAddTarget(engine, target)) {
    free(target);
    return rc;
  }
  return 0;
}

}  // namespace

int posParseModifiers(int32_t argc, ichar** argv, int32_t* flags, double* scale) {
  *flags = 0;
  *scale = 0;
  static const struct {
    const char* word;
    int32_t flag;
  } kWords[] = {{"clip", POS_CLIP}, {"adjust", POS_ADJUST}, {"cm", POS_CM}, {"mm", POS_MM}, {"tw", POS_TW}, {"in", POS_IN}};
  // Flags add up over the arguments, and an argument that is none of the words has to be a number.
  for (int32_t i = 0; i < argc; i++) {
    bool word = false;
    for (const auto& w : kWords) {
      if (istrcmpc(argv[i], w.word) == 0) {
        *flags |= w.flag;
        word = true;
      }
    }
    if (word) continue;
    char number[50];
    if (istrtoc(number, sizeof number, argv[i]) != 0) dvkErrorClear();
    char* stop = nullptr;
    const double value = strtod(number, &stop);
    // strtod also reads inf and nan, hence the finite test. Text after the number is ignored: 1.5x
    // gives a scale of 1.5.
    if (stop == number || value == 0 || !std::isfinite(value)) {
      DVKERR(DVK_ERR_SYNTAX, zpGStrTr("Invalid argument: %s"), number);
      return DVK_ERR_SYNTAX;
    }
    *scale = value;
  }
  return 0;
}

// Scaling comes first, so the twips cap applies to the scaled value. A scale of 0 means that none
// was given. If several units are set, cm wins, then mm, in and tw. 72 points give 2.54, 25.4, 1
// or 1440; the cap is reached at 1580 points.
double posConvertUnits(double value, int32_t flags, double scale) {
  if (std::fabs(scale) >= 5e-4) value *= scale;
  if (flags & POS_CM) return value / 72 * 2.54;
  if (flags & POS_MM) return value / 72 * 25.4;
  if (flags & POS_IN) return value / 72;
  if (flags & POS_TW) return std::min(value * 20, 31600.0);
  return value;
}

int addPosMacros(Runway* runway) {
  if (!runwayGetSrep(runway)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "addPosMacros");
    return DVK_ERR_INVALID_ARG;
  }
  auto* data = static_cast<PosMacros*>(dvkCalloc(sizeof(PosMacros), "POS macro"));
  if (!data) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "POS macro");
    return DVK_ERR_NO_MEMORY;
  }
  data->runway = runway;
  // The record is freed here only when registration fails; afterwards the target's handlers go on
  // using it.
  if (int rc = addTarget(runway, posMatch, posPlain, posArgs, data)) {
    free(data);
    return rc;
  }
  return 0;
}

int addMediaChangeMacros(Runway* runway) {
  if (!runwayGetSrep(runway)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "addMediaChangeMacros");
    return DVK_ERR_INVALID_ARG;
  }
  auto* data = static_cast<MediaChange*>(dvkCalloc(sizeof(MediaChange), "MEDIACHANGE macro"));
  if (!data) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "MEDIACHANGE macro");
    return DVK_ERR_NO_MEMORY;
  }
  data->crop = ZPRect{-10000.0f, -10000.0f, -10000.0f, -10000.0f};
  data->media = data->crop;
  // Starts as a pending reset: the first call with arguments only records the boxes of its page.
  data->reset = 1;
  data->runway = runway;
  if (int rc = addTarget(runway, mediaMatch, mediaPlain, mediaArgs, data)) {
    free(data);
    return rc;
  }
  return 0;
}
