// Hand-filled pages for the story tests: a bare page with a document that carries the features
// and a run context, and galleys of one line each made with the real record functions.
#pragma once
#include <cstdlib>
#include <cstring>
#include <deque>

#include "analysis/analysis_testutil.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkstats.h"
#include "analysis/dvkstory.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkentity.h"
#include "document/dvkdoc.h"
#include "analysis/runway.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "testutil.h"

// Standard entity ids of a fresh run context.
enum : int32_t { kText = 0, kHeadline = 1, kBreakOut = 2, kByline = 4, kCaption = 5 };

struct StoryPage {
  ScopedGlobal global;
  BarePage bare;
  DVKDoc* doc;
  Runway* runway;
  std::deque<DVKWord> words;  // stable addresses
  DVKPage* page;

  explicit StoryPage(uint32_t features = DVK_FEATURE_ARTICLE_SORTING) {
    page = bare.page;
    doc = static_cast<DVKDoc*>(calloc(1, sizeof(DVKDoc)));
    doc->features = features;
    statsGet(doc)->bodySize = 10;
    runway = runwayCreate(nullptr);
    doc->runway = runway;
    page->document = doc;
    ginfoCreate(page);
  }
  ~StoryPage() {
    statsFree(doc);
    page->document = nullptr;
    free(doc);
    runwayFree(runway);
  }

  DVKWord* word(const char16_t* text, ZPRect box, float size = 10) {
    DVKWord& w = words.emplace_back();
    w.entity = 255;
    w.size = size;
    w.box = box;
    dvkRectToQuad(&w.quad, &box);
    w.text = wordsPoolText(page, text, static_cast<int32_t>(std::char_traits<char16_t>::length(text)));
    return &w;
  }

  // A line of the words, its text the words each followed by U+E000.
  DVKLine* line(std::initializer_list<DVKWord*> lineWords) {
    DVKLine* l = lineAlloc(page);
    int32_t at = 0;
    bool first = true;
    for (DVKWord* w : lineWords) {
      if (first) {
        l->quad = w->quad;
        first = false;
      } else {
        dvkQuadUnion(&l->quad, &l->quad, &w->quad);
      }
      l->words[l->wordCount++] = w;
      for (const char16_t* p = w->text; *p; p++) l->text[at++] = *p;
      l->text[at++] = DVK_WORD_BREAK;
    }
    l->text[at] = 0;
    l->charCount = at;
    ZPRect box;
    dvkQuadBounds(&box, &l->quad);
    for (int32_t i = 1; i < l->wordCount; i++) {
      l->offsets[i] = l->words[i]->box.left - box.left;
      l->gaps[i] = l->words[i]->box.left - l->words[i - 1]->box.right;
    }
    return l;
  }

  // A galley of one paragraph of one line holding one word of text over box.
  DVKGalley* galley(const char16_t* text, ZPRect box, int32_t zone = 1, int32_t entity = kText) {
    return galleyOfLine(line({word(text, box)}), zone, entity);
  }

  DVKGalley* galleyOfLine(DVKLine* l, int32_t zone = 1, int32_t entity = kText) {
    DVKParaInfo* para = dvkPageAddParaInfo(page, l);
    para->hdr.box = linesGetBox(l);
    DVKGalley* g = galleyCreate(page, page->galleyInfo);
    galleyAddPara(g, para);
    g->hdr.zone = zone;
    g->hdr.entity = entity;
    return g;
  }

  // Makes galleys the chain heads, in order.
  void heads(std::initializer_list<DVKGalley*> list) {
    GalleyInfo* info = page->galleyInfo;
    free(info->heads);
    info->heads = static_cast<DVKGalley**>(dvkCalloc(sizeof(DVKGalley*) * (list.size() + 1), "Sorted Galleys"));
    info->headCount = 0;
    for (DVKGalley* g : list) info->heads[info->headCount++] = g;
  }

  DVKImage* picture(ZPRect box, DVKGalley* caption = nullptr) {
    auto* p = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, page));
    p->hdr.box = box;
    p->region = box;
    if (caption) {
      p->captions = static_cast<DVKCaptionNode*>(dvkCalloc(sizeof(DVKCaptionNode), "Caption"));
      p->captions->galley = caption;
      p->captionCount = 1;
    }
    DVKImage** tail = &page->images;
    while (*tail) tail = &(*tail)->nextImage;
    *tail = p;
    page->imageCount++;
    return p;
  }

  DVKStory* story(std::initializer_list<DVKGalley*> galleys, std::initializer_list<DVKGalley*> headlines = {}) {
    DVKStory* s = &page->stories[page->storyCount++];
    for (DVKGalley* g : galleys) s->galleys[s->galleyCount++] = g;
    for (DVKGalley* g : headlines) s->headlines[s->headlineCount++] = g;
    storyComputeBox(s);
    return s;
  }
};
