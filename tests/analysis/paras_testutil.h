// Hand-made words, lines, paragraph items and galleys for the paragraph passes.
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkwords.h"
#include "analysis_testutil.h"
#include "document/dvkdoc.h"
#include "analysis/dvkstats.h"

struct WordAt {
  std::u16string text;
  float left, right;
};

// A page with a bare document whose feature bits the test sets. Words are made first (the word
// array moves while it grows), then lines point at them.
struct ParaPage {
  BarePage bare;
  DVKDoc* doc;
  DVKPage* page;
  ParaPage(uint32_t features = 0, uint32_t xfeatures = 0) {
    doc = static_cast<DVKDoc*>(calloc(1, sizeof(DVKDoc)));
    doc->features = features;
    doc->xfeatures = xfeatures;
    page = bare.page;
    page->document = doc;
  }
  std::vector<DVKLine*> loose;  // lines in no paragraph item, freed with the page
  ~ParaPage() {
    for (DVKLine* l : loose) free(l);
    statsFree(doc);
    free(doc);
  }

  DVKWord* word(const std::u16string& text, float left, float right, float top, float bottom,
                const char* font = "Serif", float size = 10) {
    DVKWord* w = wordsAppend(page);
    w->text = wordsPoolText(page, reinterpret_cast<const ichar*>(text.c_str()), static_cast<int32_t>(text.size()));
    w->box = ZPRect{top, left, bottom, right};
    dvkRectToQuad(&w->quad, &w->box);
    w->fontKey = font;
    w->size = size;
    return w;
  }

  // A line of words laid left to right on one baseline (bottom), each entry a word of the line.
  // Makes the words; call before any line points into the word array.
  std::vector<int64_t> words(const std::vector<WordAt>& entries, float bottom, float height = 10,
                             const char* font = "Serif") {
    std::vector<int64_t> indexes;
    for (const WordAt& s : entries) {
      word(s.text, s.left, s.right, bottom + height, bottom, font);
      indexes.push_back(page->wordCount - 1);
    }
    return indexes;
  }

  DVKLine* line(const std::vector<int64_t>& indexes, uint32_t flags = 0, const char* font = "Serif",
                float size = 10) {
    DVKLine* l = lineAlloc(page);
    l->page = page;
    l->flags = flags;
    int32_t pos = 0;
    ZPRect box{};
    for (size_t i = 0; i < indexes.size(); i++) {
      DVKWord* w = &page->words[indexes[i]];
      for (const ichar* t = w->text; *t; t++) l->text[pos++] = *t;
      l->text[pos++] = DVK_WORD_BREAK;
      l->words[i] = w;
      if (i == 0) box = w->box;
      else {
        dvkRectUnion(&box, &box, &w->box);
        l->gaps[i] = w->box.left - page->words[indexes[i - 1]].box.right;
        l->offsets[i] = w->box.left - box.left;
      }
    }
    l->text[pos] = 0;
    l->charCount = pos;
    l->wordCount = static_cast<int32_t>(indexes.size());
    dvkRectToQuad(&l->quad, &box);
    l->mainSize = l->currentSize = size;
    strncpy(l->mainFont, font, sizeof l->mainFont - 1);
    strncpy(l->currentFont, font, sizeof l->currentFont - 1);
    return l;
  }

  // A line that no paragraph item will own.
  DVKLine* looseLine(const std::vector<int64_t>& indexes, uint32_t flags = 0) {
    loose.push_back(line(indexes, flags));
    return loose.back();
  }

  // A paragraph item owning the chain of lines.
  DVKParaInfo* para(const std::vector<DVKLine*>& lines) {
    for (size_t i = 0; i + 1 < lines.size(); i++) lines[i]->next = lines[i + 1];
    return dvkPageAddParaInfo(page, lines[0]);
  }

  DVKGalley* galley(const std::vector<DVKParaInfo*>& paras) {
    if (!page->galleyInfo) ginfoCreate(page);
    DVKGalley* g = galleyCreate(page, page->galleyInfo);
    for (DVKParaInfo* p : paras) galleyAddPara(g, p);
    return g;
  }
};

inline std::u16string lineText(const DVKLine* line) {
  std::u16string out;
  for (const ichar* t = line->text; *t; t++) out += *t == DVK_WORD_BREAK ? u'|' : static_cast<char16_t>(*t);
  return out;
}

inline int32_t chainLength(const DVKLine* line) {
  int32_t n = 0;
  for (; line; line = line->next) n++;
  return n;
}
