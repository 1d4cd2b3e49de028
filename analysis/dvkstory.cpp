#include "analysis/dvkstory.h"

#include "document/dvkdoc.h"
#include "runtime/diag.h"

void storiesFree(DVKPage* page) {
  if (!page) return;
  // The stories only point at galleys, which the GalleyInfo owns.
  dvkPageClearStories(page);
  page->currentStory = 0;
}

// ---- Not built yet -------------------------------------------------------------------------

int storyFindHeadlines(DVKGalley* /*galley*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int pageFindHeadlines(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int storiesBuild(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

DVKStory* storyCreate(DVKGalley* /*chainHead*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

void storyDissolve(DVKStory* /*story*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

void storyComputeBox(DVKStory* /*story*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int storiesResolveSharedHeadlines(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

void storiesTrace(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int galleyStoryAsFirstGalley(DVKGalley* /*galley*/, DVKStory** /*story*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyStoryAsHeadline(DVKGalley* /*galley*/, DVKStory** /*story*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int itemIsStoryPicture(const DVKItemHeader* /*item*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int storyHasGalley(const DVKStory* /*story*/, const DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

DVKStory* galleyFindStory(DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int storyForEachGalley(DVKStory* /*story*/, DVKStoryVisitor /*visitor*/, void* /*user*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}
