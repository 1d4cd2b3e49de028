// Document comparison by pictures and by text. The pictures of both pages are drawn by the
// rasteriser into memory and compared there; the difference picture of a page becomes a page of
// the comparison document, which is written only when something differs. The text is compared as
// the editor reads it: both files are opened as editor documents, each page is prepared for text
// editing, and the paragraphs of their text boxes are compared pair by pair.
#include "analysis/dvkcompare.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/pictures/dvkwand.h"
#include "content/pictures/zpinsertimage.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "content/zpcolour.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_pagemap.h"
#include "document/dvkdoc.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontaudit.h"
#include "pdf/save/zpsave.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "platform/appfolders.h"
#include "platform/tempfiles.h"
#include "render/render.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

namespace {

struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  int32_t rows = 0;
};

int takeRows(void* user, const uint8_t* rows, int32_t rowCount, int32_t rowBytes) {
  auto* p = static_cast<Picture*>(user);
  const size_t bytes = static_cast<size_t>(p->width) * 3;
  if (rowBytes < static_cast<int32_t>(bytes) || rowCount > p->height - p->rows) {
    DVKERR(DVK_ERR_INTERNAL, "the run handed over %d rows of %d bytes", rowCount, rowBytes);
    return DVK_ERR_INTERNAL;
  }
  for (int32_t y = 0; y < rowCount; y++, p->rows++)
    memcpy(p->rgb.data() + static_cast<size_t>(p->rows) * bytes, rows + static_cast<size_t>(y) * rowBytes, bytes);
  return 0;
}

// The page as shown (its crop box turned by its rotation) drawn at the resolution into memory.
int renderPage(ZPDoc* doc, int32_t index, float resolution, const DVKCompareJob& job, Picture* out, ZPRect* shown) {
  ZPPage* page = zpDocGetPage(doc, index);
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  ZPRect area{};
  int rc = ripPageRunSize(page, resolution / 72.0, &area, &out->width, &out->height);
  if (!rc) {
    *shown = ripPageShownArea(page);
    out->rgb.assign(static_cast<size_t>(out->width) * out->height * 3, 255);
    out->rows = 0;
    Rip run{};
    run.doc = doc;
    run.page = page;
    run.area = &area;
    run.width = static_cast<float>(out->width);
    run.height = static_cast<float>(out->height);
    run.resolution = static_cast<uint32_t>(std::lround(resolution));
    run.outputFormat = RIP_FORMAT_RAW;
    run.colourDevice = RIP_DEVICE_RGB;
    run.outputMode = 1;
    run.glyphSizeLimit = 60;
    run.forceBands = 1;
    run.bandBudget = std::max<int32_t>(1, static_cast<int32_t>(std::min<int64_t>(16 << 10, out->rgb.size() / 1024 + 1)));
    run.bandSink = takeRows;
    run.bandSinkUser = out;
    // Left out through the run itself rather than the engine's switches, which every drawing of
    // the process reads (the window's pages are drawn meanwhile).
    run.omitText = job.ignoreText ? 1 : 0;
    run.omitImages = job.ignoreImages ? 1 : 0;
    rc = ripRenderFile(&run);
  }
  zpPageRelease(page);
  return rc;
}

// A PNG of the difference: differing pixels red, the others the second page's, faded.
int writeDifference(const Picture& a, const Picture& b, const char* path) {
  std::vector<uint8_t> out(static_cast<size_t>(b.width) * b.height * 3);
  for (int32_t y = 0; y < b.height; y++)
    for (int32_t x = 0; x < b.width; x++) {
      const uint8_t* q = &b.rgb[(static_cast<size_t>(y) * b.width + x) * 3];
      const uint8_t* p = x < a.width && y < a.height ? &a.rgb[(static_cast<size_t>(y) * a.width + x) * 3] : nullptr;
      uint8_t* o = &out[(static_cast<size_t>(y) * b.width + x) * 3];
      const bool differs = !p || p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
      for (int c = 0; c < 3; c++) o[c] = differs ? (c == 0 ? 255 : 0) : static_cast<uint8_t>(255 - (255 - q[c]) / 4);
    }
  MagickWand* wand = dvkWandFromSamples(b.width, b.height, 3, out.data(), 1);
  if (!wand) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = dvkWandWrite(wand, path, 0);
  dvkWandFree(wand, 1);
  return rc;
}

// The difference of two pictures over the larger of both sizes (what one lacks counts as white).
void measure(const Picture& a, const Picture& b, double* mae, int64_t* differing, int64_t* pixels) {
  const int32_t w = std::max(a.width, b.width), h = std::max(a.height, b.height);
  double sum = 0;
  int64_t count = 0;
  auto at = [](const Picture& p, int32_t x, int32_t y, int c) -> int {
    return x < p.width && y < p.height ? p.rgb[(static_cast<size_t>(y) * p.width + x) * 3 + c] : 255;
  };
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      bool differs = false;
      for (int c = 0; c < 3; c++) {
        const int d = std::abs(at(a, x, y, c) - at(b, x, y, c));
        sum += d;
        differs |= d != 0;
      }
      count += differs;
    }
  *pixels = static_cast<int64_t>(w) * h;
  *differing = count;
  *mae = *pixels > 0 ? sum / (255.0 * 3.0 * static_cast<double>(*pixels)) : 0;
}

int cancelled(DVKProgress* progress) {
  if (!progress || !dvkProgressCancelled(progress)) return 0;
  DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("User cancelled operation"));
  return DVK_ERR_CANCEL;
}

// The difference picture becomes page i of the comparison document, as large as the second
// document's page is shown.
int addDifferencePage(ZPDoc* base, int32_t i, const ZPRect& shown, const char* png) {
  if (i > 0) {
    if (int rc = zpDocInsertBlankPage(base, i - 1, 0, -1, shown.right - shown.left, shown.top - shown.bottom)) return rc;
  }
  ZPPage* page = zpDocGetPage(base, i);
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  ZPRect box = shown;
  int rc = zpPageSetAllBoxes(page, &box);
  zpPageRelease(page);
  if (rc) return rc;
  ZPImageInsert request{};
  request.doc = base;
  request.pageIndex = static_cast<uint32_t>(i);
  request.path = png;
  request.placementRect = &box;
  request.inRect = 1;
  request.scaleMode = 3;
  request.noUndo = 1;
  rc = zpImageInsert(&request);
  if (!rc) rc = zpDocAddTempFile(base, png);
  return rc;
}

int comparePixels(DVKCompareJob* job, ZPDoc* one, ZPDoc* two) {
  const int32_t n = std::min(zpDocGetPageCount(one), zpDocGetPageCount(two));
  job->compared = std::max(0, n);
  job->percentages.assign(job->compared, 0.0f);
  job->differingPixels.assign(job->compared, 0);
  job->pixels.assign(job->compared, 0);
  ZPDoc* base = nullptr;
  if (job->outputPath) {
    char templatePath[1024] = {0};
    const char* basePath = job->basePath ? job->basePath : GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, templatePath);
    base = basePath ? zpDocOpen(basePath) : nullptr;
    if (!base) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  }
  double sum = 0;
  int rc = 0;
  for (int32_t i = 0; i < job->compared && !rc; i++) {
    if (job->progress) {
      dvkProgressSetPosition(job->progress, 1, 8 * i, 8 * job->compared);
      dvkProgressMessage(job->progress, 1, zpGStrTr("Comparing page %d"), i + 1);
    }
    if ((rc = cancelled(job->progress)) != 0) break;
    Picture a, b;
    ZPRect shownA{}, shownB{};
    rc = renderPage(one, i, job->resolution, *job, &a, &shownA);
    if (!rc) rc = renderPage(two, i, job->resolution, *job, &b, &shownB);
    if (rc) break;
    double mae = 0;
    measure(a, b, &mae, &job->differingPixels[i], &job->pixels[i]);
    job->percentages[i] = static_cast<float>(mae * 100);
    sum += mae * 100;
    if (base) {
      char png[1024];
      int fd = -1;
      if (platTempFileCreate(".png", png, sizeof png, &fd) != 0) {
        rc = dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
        break;
      }
      close(fd);
      rc = writeDifference(a, b, png);
      if (!rc) rc = addDifferencePage(base, i, shownB, png);
      if (rc) unlink(png);
    }
  }
  // The average is over the pages compared: a page the other file lacks is no page of 0 %.
  job->average = job->compared > 0 ? static_cast<float>(sum / job->compared) : 0;
  if (!rc && base && job->average != 0) {
    if (job->progress) dvkProgressMessage(job->progress, 1, "%s", zpGStrTr("Saving comparison document..."));
    rc = zpSaveDocument(job->outputPath, base, 0, 0, 0, 0, 0, job->saveOptions, 0);
    job->written = rc ? 0 : 1;
  }
  if (base) zpDocClose(base);
  if (job->progress) dvkProgressMessage(job->progress, 1, "%s", "");
  return rc;
}

// ---- Text ---------------------------------------------------------------------------------

float sizeOf(const ZPText* text) {
  if (text->fontSizeOverride > 0) return text->fontSizeOverride;
  const ZPMatrix& m = text->matrix;
  const float size = std::sqrt(m.c * m.c + m.d * m.d);
  return std::isfinite(size) ? size : 0;
}

void widen(ZPRect* r, const ZPRect& by) {
  r->top = std::max(r->top, by.top);
  r->bottom = std::min(r->bottom, by.bottom);
  r->left = std::min(r->left, by.left);
  r->right = std::max(r->right, by.right);
}

// The items of one character of a text line: one per unit of what it stands for.
void addItems(ZPPage* page, ZPTLine* line, int32_t index, DVKCompareParagraph* para) {
  if (zpTLIsControlChar(line, index)) {
    // Paragraph marks are no text. The blank that ends a line which wraps, and a line break, read
    // as the space between the words they part, so that where a paragraph's lines break, and
    // whether the analysis took a break for a wrap, changes nothing.
    const ichar u = zpTLGetUnichar(line, index);
    if ((u == ZPTL_BLANK || u == ZPTL_LINE_BREAK) && !para->items.empty() && para->items.back().unit != u' ') {
      DVKCompareItem space = para->items.back();
      space.unit = u' ';
      space.code = 0;
      space.wrap = 1;
      para->items.push_back(space);
    }
    return;
  }
  ZPVisual* v = zpTLGetChar(line, index);
  ZPText* text = v ? zpVisualAsText(v) : nullptr;
  ichar* units = zpTLGetUnicharStr(line, index);
  if (!text || !units) {
    free(units);
    dvkErrorClear();
    return;
  }
  DVKCompareItem item;
  item.code = text->chars && text->chars->count ? text->chars->chars[0].code : 0;
  item.size = sizeOf(text);
  const int mode = text->renderMode & ZPTEXT_RENDER_MODE_MASK;
  item.fills = mode == 0 || mode == 2 || mode == 4 || mode == 6;
  item.strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
  if (item.fills) item.fill = zpColourGetRGBValue(page, &text->fillColour);
  if (item.strokes) item.stroke = zpColourGetRGBValue(page, &text->strokeColour);
  if (text->font) {
    char name[ZPFONT_NAME_WORK] = {0};
    zpFontGetName(text->font, name, sizeof name);
    item.font = name;
  }
  for (const ichar* u = units; *u; u++) {
    // The blank marker stands for a space between the words of the analysis.
    item.unit = *u == ZPTEXT_BLANK ? u' ' : static_cast<char16_t>(*u);
    para->items.push_back(item);
  }
  free(units);
}

// The paragraphs of one text box in reading order: its own lines (a story's chain runs on into
// other boxes), a paragraph ending at a line that ends with a paragraph mark. Paragraphs without
// text are left out.
std::vector<DVKCompareParagraph> boxParagraphs(ZPPage* page, ZPTextGalley* box) {
  std::vector<DVKCompareParagraph> paras;
  DVKCompareParagraph current;
  bool open = false;
  auto close = [&] {
    if (open && !current.items.empty()) paras.push_back(std::move(current));
    current = DVKCompareParagraph{};
    open = false;
  };
  int32_t guard = 0;
  for (ZPTLine* line = zpGalleyGetFirstLine(box); line && line->galley == box && guard < 10000000;
       line = line->next, guard++) {
    if (line->count <= 0) continue;
    if (!open) current.rect = line->box;
    else widen(&current.rect, line->box);
    open = true;
    for (int32_t i = 0; i < line->count; i++) addItems(page, line, i, &current);
    if (zpTLIsParaMarkAt(line, line->count - 1)) close();
  }
  close();
  return paras;
}

ZPDifference wholeParagraph(const DVKCompareParagraph& para, int32_t page) {
  ZPDifference d{};
  d.rect = para.rect;
  d.pageIndex = page;
  d.text = para.text();
  d.wholeParagraph = 1;
  return d;
}

// The page's text boxes as the editor builds them.
std::vector<ZPTextGalley*> pageBoxes(DVKPage* page) {
  std::vector<ZPTextGalley*> boxes;
  for (ZPTextGalley* g = page && page->corePage ? zpPageGetGalleyList(page->corePage) : nullptr;
       g && boxes.size() < 100000; g = g->nextGalley)
    if (!zpGalleyIsRemoved(g)) boxes.push_back(g);
  // The list holds the newest box first: in the order the analysis made them (their ids) the boxes
  // of two pages pair by their reading order, whatever box one side has more.
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const ZPTextGalley* x, const ZPTextGalley* y) { return x->galleyId < y->galleyId; });
  return boxes;
}

// An editor document holding the pages it prepared until it goes (a story's lines run from page
// to page); the pages go before it, the last first.
struct EditorDoc {
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  std::vector<DVKPage*> pages;
  explicit EditorDoc(const char* path) {
    runway = runwayCreate(nullptr);
    if (runway) doc = dvkDocOpen(runway, path, 0);
  }
  ~EditorDoc() {
    if (doc) {
      for (auto it = pages.rbegin(); it != pages.rend(); ++it) dvkPageFree(*it);
      statsFree(doc);
      dvkDocFree(doc);
    }
    if (runway) runwayFree(runway);
  }
  EditorDoc(const EditorDoc&) = delete;
  EditorDoc& operator=(const EditorDoc&) = delete;
  // The page prepared for text editing; NULL with the error.
  DVKPage* prepare(int32_t index) {
    DVKPage* page = dvkDocGetPage(doc, index);
    if (!page) {
      dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      return nullptr;
    }
    pages.push_back(page);
    int32_t boxes = 0;
    if (dvkPageBeginEdit(page, &boxes) != 0) return nullptr;
    return page;
  }
};

int openEditor(EditorDoc& e, const char* path) {
  if (e.doc) return 0;
  int rc = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  if (rc == DVK_ERR_OPEN_FAILED && !*dvkErrorGetMessage()) DVKERR(rc, "cannot open \"%s\"", path);
  return rc;
}

void comparePages(DVKPage* a, DVKPage* b, int32_t i, bool textOnly, std::vector<ZPDifference>* out) {
  const std::vector<ZPTextGalley*> boxesA = pageBoxes(a), boxesB = pageBoxes(b);
  const size_t common = std::min(boxesA.size(), boxesB.size());
  for (size_t k = 0; k < common; k++) {
    if (!zpGalleyHasLines(boxesA[k]) || !zpGalleyHasLines(boxesB[k])) continue;
    const std::vector<DVKCompareParagraph> pa = boxParagraphs(a->corePage, boxesA[k]);
    const std::vector<DVKCompareParagraph> pb = boxParagraphs(b->corePage, boxesB[k]);
    const size_t pairs = std::min(pa.size(), pb.size());
    for (size_t n = 0; n < pairs; n++) dvkCompareParagraphs(pa[n], pb[n], i, textOnly, out);
    for (size_t n = pairs; n < pa.size(); n++) out->push_back(wholeParagraph(pa[n], i));
    for (size_t n = pairs; n < pb.size(); n++) out->push_back(wholeParagraph(pb[n], i));
  }
  // A box only one side has is text only one side has: its paragraphs are left over as a whole
  // (passed over in silence, a box added or taken away would read as no change).
  for (size_t k = common; k < boxesA.size(); k++)
    for (const DVKCompareParagraph& p : boxParagraphs(a->corePage, boxesA[k])) out->push_back(wholeParagraph(p, i));
  for (size_t k = common; k < boxesB.size(); k++)
    for (const DVKCompareParagraph& p : boxParagraphs(b->corePage, boxesB[k])) out->push_back(wholeParagraph(p, i));
}

int compareTexts(DVKCompareJob* job) {
  // An editor document sets the thread's page complexity limit from its run context: the caller's
  // comes back when the comparison is done.
  struct KeepLimit {
    int32_t limit = zpGetComplexityLimit();
    ~KeepLimit() { zpSetComplexityLimit(limit); }
  } keep;
  EditorDoc one(job->path1);
  if (int rc = openEditor(one, job->path1)) return rc;
  EditorDoc two(job->path2);
  if (int rc = openEditor(two, job->path2)) return rc;
  const int32_t n = std::min(zpDocGetPageCount(dvkDocGetZPDoc(one.doc)), zpDocGetPageCount(dvkDocGetZPDoc(two.doc)));
  job->compared = std::max(0, n);
  job->differences.clear();
  int rc = 0;
  for (int32_t i = 0; i < job->compared && !rc; i++) {
    if (job->progress) {
      dvkProgressSetPosition(job->progress, 1, i, job->compared);
      dvkProgressMessage(job->progress, 1, zpGStrTr("Comparing page %d"), i + 1);
    }
    if ((rc = cancelled(job->progress)) != 0) break;
    DVKPage* a = one.prepare(i);
    DVKPage* b = a ? two.prepare(i) : nullptr;
    if (!a || !b) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      break;
    }
    comparePages(a, b, i, job->textOnly != 0, &job->differences);
  }
  if (job->progress) dvkProgressMessage(job->progress, 1, "%s", "");
  return rc;
}

bool sameFont(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::string la = a, lb = b;
  for (char& c : la) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : lb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return zpFontNameCompare(la.c_str(), lb.c_str()) == 1;
}

bool itemsDiffer(const DVKCompareItem& a, const DVKCompareItem& b, bool textOnly) {
  if (a.unit != b.unit || (!a.wrap && !b.wrap && a.code != b.code)) return true;
  if (textOnly) return false;
  return a.fills != b.fills || a.strokes != b.strokes || std::fabs(a.size - b.size) > 0.1f || !sameFont(a.font, b.font) ||
         (a.fills && a.fill != b.fill) || (a.strokes && a.stroke != b.stroke);
}

}  // namespace

std::u16string DVKCompareParagraph::text() const {
  std::u16string t;
  t.reserve(items.size());
  for (const DVKCompareItem& item : items) t.push_back(item.unit);
  return t;
}

void dvkCompareParagraphs(const DVKCompareParagraph& a, const DVKCompareParagraph& b, int32_t page, bool textOnly,
                          std::vector<ZPDifference>* out) {
  const size_t shorter = std::min(a.items.size(), b.items.size());
  ZPDifference d{};
  d.pageIndex = page;
  d.rect = b.rect;
  d.text = b.text().substr(0, shorter);
  d.lengthDiffers = a.items.size() != b.items.size();
  int32_t start = -1;
  for (size_t i = 0; i <= shorter; i++) {
    const bool differs = i < shorter && itemsDiffer(a.items[i], b.items[i], textOnly);
    if (differs && start < 0) start = static_cast<int32_t>(i);
    if (!differs && start >= 0) {
      d.ranges.emplace_back(start, static_cast<int32_t>(i) - start);
      start = -1;
    }
  }
  if (d.lengthDiffers && b.items.size() < a.items.size()) widen(&d.rect, a.rect);
  if (d.lengthDiffers || !d.ranges.empty()) out->push_back(std::move(d));
}

int dvkCompareRun(DVKCompareJob* job) {
  if (!job || !job->path1 || !job->path2) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkCompareRun: no job or paths");
    return DVK_ERR_INVALID_ARG;
  }
  if (job->mode != DVK_COMPARE_PIXELS && job->mode != DVK_COMPARE_TEXT) {
    DVKERR(DVK_COMPARE_ERR_MODE, "unknown comparison mode %d", job->mode);
    return DVK_COMPARE_ERR_MODE;
  }
  if (job->mode == DVK_COMPARE_TEXT) {
    int rc = compareTexts(job);
    if (rc) {
      // The documents' own close steps must not take the run's error with them.
      const std::string message = dvkErrorGetMessage();
      DVKERR(rc, "%s", message.c_str());
    }
    return rc;
  }
  ZPDoc* one = zpDocOpen(job->path1);
  if (!one) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  ZPDoc* two = zpDocOpen(job->path2);
  if (!two) {
    const int rc = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    const std::string message = dvkErrorGetMessage();
    zpDocClose(one);
    DVKERR(rc, "%s", message.c_str());
    return rc;
  }
  int rc = comparePixels(job, one, two);
  const std::string message = rc ? dvkErrorGetMessage() : "";
  zpDocClose(one);
  zpDocClose(two);
  if (rc) DVKERR(rc, "%s", message.c_str());
  return rc;
}
