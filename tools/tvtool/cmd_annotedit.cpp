// tvtool annot-edit IN OUT PAGE INDEX STEP... [--password PW]
//
// Edits one parsed annotation (INDEX from 1 in the order parsed-annots prints for page PAGE) with
// the steps in order, saves OUT and prints the record as it stands ('deleted' when it is gone).
// INDEX "new:KIND:X0,Y0,X1,Y1" first creates an annotation of KIND (Text, FreeText, Square,
// Circle, Highlight, StrikeOut, Underline, Squiggly, Caret) at that rectangle, black (a text
// markup yellow), and edits it; a Text note takes its icon's box from the top-left corner.
// Steps (none is needed after new):
//   move DX DY           the rectangle (and its point lists) moved by DX, DY
//   resize X0,Y0,X1,Y1   a new rectangle
//   contents TEXT        new Contents (UTF-8); an empty TEXT removes it
//   title TEXT           new T (UTF-8); an empty TEXT removes it
//   colour R,G,B         the stroke colour (C), components 0 to 1
//   interior R,G,B       the interior colour (IC, or C of a text markup)
//   width W              the line width (BS W)
//   icon NAME            the icon of a Text note: Note, Comment, Help, Insert, Key, NewParagraph or
//                        Paragraph
//   text:STRING          the text of a FreeText (UTF-8) laid out again in its appearance, which
//                        then replaces Contents; rich text (RC) goes. A FreeText without an
//                        appearance gets one in the font, size and colour of its DA
//   delete               takes the annotation (and its popup) off the page
//   undo                 brings back the annotation the last delete took
// Numbers are read locale-free. A step the engine refuses ends the command with its error and OUT
// is not written.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/dvkpage.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_edit.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkbeginedit.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/realnum.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

bool numbers(const char* text, float* out, int count);

// What INDEX "new:KIND:X0,Y0,X1,Y1" asks for.
struct NewAnnot {
  uint8_t kind = 0;
  ZPRect rect{};
};

bool parseNew(const char* text, NewAnnot* out) {
  if (strncmp(text, "new:", 4) != 0) return false;
  const char* kind = text + 4;
  const char* colon = strchr(kind, ':');
  if (!colon) return false;
  const std::string name(kind, colon - kind);
  // Kinds whose geometry is the rectangle alone; Ink, Line and Polygon need their points drawn.
  for (const char* k : {"Text", "FreeText", "Square", "Circle", "Highlight", "StrikeOut", "Underline", "Squiggly",
                        "Caret"})
    if (name == k) out->kind = zpAnnotKindFromName(k);
  float v[4];
  if (!out->kind || !numbers(colon + 1, v, 4)) return false;
  out->rect = ZPRect{std::fmax(v[1], v[3]), std::fmin(v[0], v[2]), std::fmin(v[1], v[3]), std::fmax(v[0], v[2])};
  return true;
}

struct Step {
  std::string op;
  std::vector<const char*> words;
};

// "text:STRING" carries its text in the same word.
bool isTextStep(const char* word) { return strncmp(word, "text:", 5) == 0; }

int arity(const std::string& op) {
  if (isTextStep(op.c_str())) return 0;
  if (op == "move") return 2;
  if (op == "resize" || op == "contents" || op == "title" || op == "colour" || op == "interior" || op == "width" ||
      op == "icon")
    return 1;
  if (op == "delete" || op == "undo") return 0;
  return -1;
}

// A comma-separated list of exactly count finite numbers, read without the locale.
bool numbers(const char* text, float* out, int count) {
  const char* at = text;
  const char* end = text + strlen(text);
  for (int i = 0; i < count; i++) {
    auto [next, ec] = std::from_chars(at, end, out[i]);
    if (ec != std::errc() || !std::isfinite(out[i])) return false;
    at = next;
    if (i + 1 < count) {
      if (at == end || *at != ',') return false;
      at++;
    }
  }
  return at == end;
}

bool standardIcon(const char* name) {
  for (const char* icon : {"Note", "Comment", "Help", "Insert", "Key", "NewParagraph", "Paragraph"})
    if (strcmp(icon, name) == 0) return true;
  return false;
}

std::string number(float v) {
  char buffer[64];
  dvkFixedToChars(buffer, sizeof buffer, v, 3);
  return buffer;
}

// 16-bit text of a UTF-8 argument; NULL for an empty one.
ichar* textOf(const char* utf8, bool* failed) {
  if (!*utf8) return nullptr;
  ichar* text = utf8toistrAlloc(utf8);
  if (!text) *failed = true;
  return text;
}

}  // namespace

int tvtoolAnnotEdit(TvArgs& args) {
  int32_t pageNumber = 0, index = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  NewAnnot made;
  const bool create = strncmp(args.positional[3], "new:", 4) == 0;
  if (create && !parseNew(args.positional[3], &made))
    return tvtoolUsageError(args.command, "'%s' is not new:KIND:X0,Y0,X1,Y1 with a kind drawn from its rectangle",
                            args.positional[3]);
  if (!create && !tvtoolPageNumber(args, "INDEX", args.positional[3], &index)) return 2;
  std::vector<Step> steps;
  for (size_t i = 4; i < args.positional.size();) {
    Step step{args.positional[i], {}};
    int n = arity(step.op);
    if (n < 0)
      return tvtoolUsageError(args.command,
                              "'%s' is not a step (move, resize, contents, title, colour, interior, width, icon, "
                              "text:STRING, delete, undo)",
                              args.positional[i]);
    if (i + n >= args.positional.size())
      return tvtoolUsageError(args.command, "step '%s' needs %d more word%s", step.op.c_str(), n, n == 1 ? "" : "s");
    for (int k = 1; k <= n; k++) step.words.push_back(args.positional[i + k]);
    float v[4];
    const char* w = n ? step.words[0] : "";
    bool ok = true;
    if (step.op == "move") ok = numbers(step.words[0], &v[0], 1) && numbers(step.words[1], &v[1], 1);
    if (step.op == "resize") ok = numbers(w, v, 4);
    if (step.op == "colour" || step.op == "interior") ok = numbers(w, v, 3);
    if (step.op == "width") ok = numbers(w, v, 1);
    if (!ok) return tvtoolUsageError(args.command, "step '%s' takes numbers, not '%s'", step.op.c_str(), w);
    if (step.op == "icon" && !standardIcon(w))
      return tvtoolUsageError(args.command, "'%s' is not an icon (Note, Comment, Help, Insert, Key, NewParagraph, "
                                            "Paragraph)", w);
    i += n + 1;
    steps.push_back(step);
  }
  if (steps.empty() && !create) return tvtoolUsageError(args.command, "no step given");
  bool textSteps = false;
  for (const Step& step : steps) textSteps = textSteps || isTextStep(step.op.c_str());

  // The edit on the document; dvkdoc (the editor's document over doc) is given when a text step
  // needs it.
  auto run = [&](ZPDoc* doc, DVKDoc* dvkdoc) -> int {
    if (pageNumber > zpDocGetPageCount(doc)) {
      tvtoolUsageError(args.command, "PAGE %d is past the last page (%d)", pageNumber, zpDocGetPageCount(doc));
      return TVTOOL_USAGE_REFUSED;
    }
    // The page stays loaded while it is edited: it owns the records.
    ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    ZPAnnot* annot = zpPageGetAnnotList(page);
    for (int32_t i = 1; annot && i < index; i++) annot = annot->next;
    if (create) {
      annot = zpAnnotCreate(doc, pageNumber - 1, &made.rect, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                            1, 1, made.kind);
      if (!annot) {
        zpPageRelease(page);
        return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      }
      // Creation places notes and highlights; the other kinds take their rectangle from the caller.
      if (made.kind != ZPANNOT_TEXT && made.kind != ZPANNOT_HIGHLIGHT)
        if (int rc = zpAnnotUpdate(doc, annot, &made.rect, nullptr, 0, nullptr, nullptr, nullptr, nullptr)) {
          zpAnnotFree(annot);
          zpPageRelease(page);
          return rc;
        }
      zpPageAppendAnnot(page, annot);
    }
    if (!annot) {
      zpPageRelease(page);
      tvtoolUsageError(args.command, "page %d has no annotation %d", pageNumber, index);
      return TVTOOL_USAGE_REFUSED;
    }
    ZPAnnot* deleted = nullptr;
    DVKPage* editPage = nullptr;
    int rc = 0;
    for (const Step& step : steps) {
      if (deleted && step.op != "undo") {
        tvtoolUsageError(args.command, "step '%s' after delete: the annotation is gone until undo", step.op.c_str());
        rc = TVTOOL_USAGE_REFUSED;
        break;
      }
      float v[4] = {0, 0, 0, 0};
      bool failed = false;
      if (step.op == "move" || step.op == "resize") {
        ZPRect rect = annot->rect;
        if (step.op == "move") {
          numbers(step.words[0], &v[0], 1);
          numbers(step.words[1], &v[1], 1);
          rect.left += v[0], rect.right += v[0], rect.bottom += v[1], rect.top += v[1];
        } else {
          numbers(step.words[0], v, 4);
          rect = ZPRect{v[3], v[0], v[1], v[2]};
        }
        rc = zpAnnotUpdate(doc, annot, &rect, nullptr, annot->open, annot->title, annot->contents, annot->subject,
                           nullptr);
      } else if (step.op == "contents") {
        ichar* text = textOf(step.words[0], &failed);
        rc = failed ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : zpAnnotSetContents(doc, annot, text);
        free(text);
      } else if (step.op == "title") {
        ichar* text = textOf(step.words[0], &failed);
        rc = failed ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY)
                    : zpAnnotUpdate(doc, annot, &annot->rect, nullptr, annot->open, text, annot->contents,
                                    annot->subject, nullptr);
      } else if (step.op == "colour" || step.op == "interior") {
        numbers(step.words[0], v, 3);
        rc = step.op == "colour" ? zpAnnotSetStrokeColour(doc, annot, v) : zpAnnotSetInteriorColour(annot, v);
      } else if (step.op == "width") {
        numbers(step.words[0], v, 1);
        rc = zpAnnotSetLineWidth(doc, annot, v[0]);
      } else if (step.op == "icon") {
        rc = zpAnnotSetIcon(doc, annot, step.words[0], &annot->rect);
      } else if (isTextStep(step.op.c_str())) {
        if (annot->kind != ZPANNOT_FREETEXT) {
          tvtoolUsageError(args.command, "step text: is for a FreeText, not a %s", zpAnnotKindName(annot->kind));
          rc = TVTOOL_USAGE_REFUSED;
          break;
        }
        // The text is laid out on the editor's page over the same engine page.
        if (!editPage && (editPage = dvkDocGetPage(dvkdoc, pageNumber - 1)) != nullptr && editPage->corePage != page) {
          dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INTERNAL, "%s", "the editor's page is not the page edited");
          rc = DVK_ERR_INTERNAL;
          break;
        }
        std::unique_ptr<ichar, void (*)(void*)> text(utf8toistrAlloc(step.op.c_str() + 5), free);
        if (!editPage || !text) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        else if (annot->normal.list) rc = dvkFreeTextSetString(editPage, annot, text.get());
        else rc = dvkFreeTextCreateGalley(editPage, annot, text.get());
      } else if (step.op == "delete") {
        rc = zpAnnotDelete(page, annot);
        if (!rc) deleted = annot;
      } else if (step.op == "undo") {
        if (!deleted) {
          tvtoolUsageError(args.command, "undo without a delete before it");
          rc = TVTOOL_USAGE_REFUSED;
          break;
        }
        rc = zpPageInsertAnnot(page, deleted);
        if (!rc) deleted = nullptr;
      }
      if (rc) break;
    }
    if (!rc && deleted) {
      printf("deleted\n");
    } else if (!rc) {
      const ZPRect& r = annot->rect;
      printf("annotation: %s rect=[%s %s %s %s] colour=%s,%s,%s\n", zpAnnotKindName(annot->kind),
             number(r.left).c_str(), number(r.bottom).c_str(), number(r.right).c_str(), number(r.top).c_str(),
             number(annot->colour[0]).c_str(), number(annot->colour[1]).c_str(), number(annot->colour[2]).c_str());
    }
    // A record taken off the page belongs to this command now.
    if (deleted) zpAnnotFree(deleted);
    dvkPageFree(editPage);
    zpPageRelease(page);
    return rc;
  };
  if (!textSteps) return tvtoolEditAndSave(args, [&](ZPDoc* doc) { return run(doc, nullptr); });

  // As tvtoolEditAndSave, on the editor's document.
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPDoc* doc = edit.core();
  int rc = run(doc, edit.doc);
  if (!rc) {
    zpSetSavePDF14(1);
    rc = zpSerialise(args.positional[1], doc, 0, 0, 0, 0, 0, nullptr, 0);
  }
  if (rc == TVTOOL_USAGE_REFUSED) return 2;
  if (rc) return tvtoolError();
  printf("pages: %d\nsaved: %s\n", doc->pageCount, args.positional[1]);
  return 0;
}
