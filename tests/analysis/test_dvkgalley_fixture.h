// A page of a bare document (run context, features, statistics) on which tests lay out words,
// lines, paragraph items and galleys by hand, as the text scan would hand them over.
#pragma once
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkwords.h"
#include "analysis_testutil.h"
#include "document/dvkdoc.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"

struct GalleyPage {
  BarePage bare;
  DVKPage* page = bare.page;
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = static_cast<DVKDoc*>(calloc(1, sizeof(DVKDoc)));
  std::deque<DVKWord> words;
  std::deque<std::u16string> texts;

  explicit GalleyPage(uint32_t features = 0) {
    doc->runway = runway;
    doc->features = features;
    doc->pageCount = 1;
    page->document = doc;
    page->mediaBox = ZPRect{800, 0, 0, 600};
    ginfoCreate(page);
    statsGet(doc)->bodySize = 10;
  }
  ~GalleyPage() {
    statsFree(doc);
    page->document = nullptr;
    free(doc);
    runwayFree(runway);
  }
  GalleyPage(const GalleyPage&) = delete;
  GalleyPage& operator=(const GalleyPage&) = delete;

  GalleyInfo* info() const { return page->galleyInfo; }
  DVKGalley* galley(int32_t i) const { return info()->galleys[i]; }

  DVKWord* word(const std::u16string& text, float size, float left, float baseline, const char* font = "Times") {
    texts.push_back(text);
    DVKWord& w = words.emplace_back();
    w.text = texts.back().data();
    w.size = size;
    w.fontKey = font;
    w.entity = 255;
    float right = left + size * 0.5f * float(text.size());
    w.box = ZPRect{baseline + size, left, baseline, right};
    w.quad = ZPQuad{{{left, baseline}, {left, baseline + size}, {right, baseline + size}, {right, baseline}}};
    return &w;
  }

  // A line of words spread over (left, right) with its baseline at baseline.
  DVKLine* line(float left, float right, float baseline, float size, std::initializer_list<const char16_t*> wordTexts,
                uint32_t flags = 0, const char* font = "Times") {
    DVKLine* l = lineAlloc(page);
    float top = baseline + size;
    l->quad = ZPQuad{{{left, baseline}, {left, top}, {right, top}, {right, baseline}}};
    l->flags = flags;
    float x = left;
    int32_t at = 0;
    for (const char16_t* t : wordTexts) {
      DVKWord* w = word(t, size, x, baseline, font);
      x = w->box.right + size * 0.3f;
      l->words[l->wordCount++] = w;
      for (const char16_t* c = t; *c; c++) l->text[at++] = *c;
      l->text[at++] = DVK_WORD_BREAK;
    }
    l->charCount = at;
    l->mainSize = l->currentSize = size;
    snprintf(l->mainFont, sizeof l->mainFont, "%s", font);
    snprintf(l->currentFont, sizeof l->currentFont, "%s", font);
    return l;
  }

  // A paragraph item of `lines` lines of body text, the first baseline at top - size.
  DVKParaInfo* para(float left, float right, float top, int lines, float size = 10, uint32_t flags = 0,
                    const char* font = "Times") {
    DVKLine* first = nullptr;
    DVKLine* last = nullptr;
    for (int i = 0; i < lines; i++) {
      DVKLine* l = line(left, right, top - size - float(i) * size * 1.2f, size, {u"lorem", u"ipsum", u"dolor"},
                        i == 0 ? flags : 0, font);
      if (last) last->next = l;
      else first = l;
      last = l;
    }
    return dvkPageAddParaInfo(page, first);
  }

  // What the text scan does with each finished paragraph.
  int feed(DVKParaInfo* p) {
    return isPartOfGalley(info(), p) ? galleyAppendPara(info(), p) : galleyNewFromPara(page, info(), p);
  }
  // A galley of its own for each paragraph.
  DVKGalley* alone(DVKParaInfo* p) {
    galleyNewFromPara(page, info(), p);
    return galley(info()->count - 1);
  }
};
