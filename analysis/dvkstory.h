// Stories: a text chain with its headlines, byline, break-outs, pictures and entity galleys. The
// story record itself is held in the page (DVKStory, analysis/dvkpage.h).
#pragma once
#include <cstdint>

#include "analysis/dvkpage.h"

struct DVKGalley;
struct DVKItemHeader;

// Called for each galley of a story; non-zero stops the walk.
typedef int (*DVKStoryVisitor)(DVKGalley* galley, void* user);

// Headline candidates of one galley, or of every galley. 0 or an error code.
int storyFindHeadlines(DVKGalley* galley);
int pageFindHeadlines(DVKPage* page);
// The whole story step after the candidates exist. 0 or an error code.
int storiesBuild(DVKPage* page);
// A new story of the page for chainHead (its candidates as headlines, its chain as galleys); NULL
// when the page already holds 79 stories.
DVKStory* storyCreate(DVKGalley* chainHead);
void storyDissolve(DVKStory* story);
void storyComputeBox(DVKStory* story);
// Gives each shared headline to one story. 0 or an error code.
int storiesResolveSharedHeadlines(DVKPage* page);
// The trace listing (writes nothing in this build).
void storiesTrace(DVKPage* page);
// Look-ups for the output driver; each makes the story current and returns 1 when found.
int galleyStoryAsFirstGalley(DVKGalley* galley, DVKStory** story);
int galleyStoryAsHeadline(DVKGalley* galley, DVKStory** story);
int itemIsStoryPicture(const DVKItemHeader* item);
int storyHasGalley(const DVKStory* story, const DVKGalley* galley);
DVKStory* galleyFindStory(DVKGalley* galley);
// 0 when every galley was visited, 1 when the visitor stopped the walk.
int storyForEachGalley(DVKStory* story, DVKStoryVisitor visitor, void* user);
// Frees (clears) the page's stories.
void storiesFree(DVKPage* page);
