// Display items: the pieces of an analysed page that the output driver writes (galleys, tables,
// pictures, paragraph information). Every kind starts with the common header, so an item pointer
// of any kind is also a DVKItemHeader pointer.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct DVKGalley;
struct DVKLine;
struct DVKPage;
struct DVKStyle;
struct ZPDict;
struct ZPVisual;

// Item kinds.
enum : int32_t {
  DITEM_GALLEY = 1,
  DITEM_TABLE = 2,
  DITEM_PICTURE = 3,
  DITEM_PARAINFO = 4,
  DITEM_EXTRA = 6,  // further items of a page; written as nothing
};

// Header flags common to every kind.
enum : uint32_t {
  DITEM_FLAG_IN_CELL = 0x100000,      // the item sits in a table cell
  DITEM_FLAG_CHAIN_FIXED = 0x800000,  // linked by ditemLinkChain; the analysis never relinks it
};

// Entity id meaning none.
enum : int32_t { DVK_ENTITY_NONE = 255 };

struct DVKItemHeader {
  uint32_t flags;
  int32_t kind;
  int32_t entity;           // entity id of the run context; DVK_ENTITY_NONE for none
  uint8_t entityFixed;      // chosen from tags, a pro-forma or a font rule
  ZPRect box;               // bounds on the page
  int32_t zone;             // zone id
  int32_t written;          // written mark of the current pass
  DVKPage* page;            // owning page
  DVKItemHeader* next;      // next item of a display-item chain
  DVKItemHeader* cellNext;  // next item of a table cell's item list
  int32_t pageIndex;        // index of page, for the users of the display list
};

// A node of a simple list hanging off an item (freed with itemNodeListFree).
struct DVKListNode {
  void* data;
  DVKListNode* next;
};

// A paragraph: the item that owns one chain of lines.
struct DVKParaInfo {
  DVKItemHeader hdr;
  DVKLine* lines;           // first line of the chain; every line points back at the item
  DVKListNode* nodes;       // owned list nodes, freed with the item
  DVKParaInfo* nextPara;    // the page's list of paragraph items, newest first
};

// A caption of a picture.
struct DVKCaptionNode {
  DVKGalley* galley;
  float score;
  int32_t side;             // 16 inside, 8 below, 2 right, 1 left, 4 small text at the top edge
  DVKCaptionNode* next;
};

// Picture flags, in the header's flags.
enum : uint32_t {
  DVK_IMAGE_FLAG_DROPPED = 0x2,   // dropped by the picture passes of the text scan
  DVK_IMAGE_FLAG_USER_BOX = 0x4,  // came from a user-drawn image box
};

// A picture of the page (an image or a render zone).
struct DVKImage {
  DVKItemHeader hdr;
  ZPRect region;            // picture region on the page
  ZPVisual* visual;         // the image visual; NULL once the picture is dropped
  int32_t pixelWidth;
  int32_t pixelHeight;
  int32_t bitsPerComponent;
  int32_t components;
  int32_t colourFamily;     // colour-space family code
  ZPMatrix placement;       // image placement matrix
  int32_t index;            // number on the page after sorting (from 1)
  int32_t foundNumber;      // number in the order the pictures were found (page's next item)
  int32_t pictureNumber;    // the document's running picture number (wraps at 1000000)
  ZPDict* label;            // the annotation that labels the picture, or NULL
  int32_t fullPage;         // rendered as the whole page
  DVKCaptionNode* captions; // owned
  int32_t captionCount;
  DVKImage* nextImage;      // the page's picture list
};

// ---- Life cycle -----------------------------------------------------------------------------
// A zeroed item of kind 1 to 4 with its page stored and no entity (see ditemTakeEntity). NULL for another kind (no error) or when memory
// runs out (error 4).
DVKItemHeader* ditemCreate(int32_t kind, DVKPage* page);
// Gives an item without entity the entity of its kind from its page's run context ("Photo" for
// pictures, "Text" for galleys and tables; paragraph items keep none) and its page's index.
void ditemTakeEntity(DVKItemHeader* item);
// Frees an item of any kind with what it owns (lines of a paragraph, rows of a table, captions of
// a picture); not the items a table cell lists. NULL is accepted.
void ditemFree(DVKItemHeader* item);

// ---- Output ---------------------------------------------------------------------------------
// Writes the item through style; marks it written in every case. 0 or an error code (14 for an
// unknown kind).
int ditemOutput(DVKItemHeader* item, DVKStyle* style, int noEntityMarkup);
// Links a set of items for output; returns the galley that ends the set, or NULL.
DVKGalley* ditemLinkChain(DVKItemHeader** items, int32_t n, DVKGalley* previousGalley);
// 1 when more than 98 per cent of box lies inside region.
int ditemMostlyInside(const ZPRect* box, const ZPRect* region);
// Append the page's galleys, tables or pictures inside rect to buffer (an array of item
// pointers); return how many were appended.
int32_t ditemCollectGalleysInRect(DVKBuffer* buffer, DVKPage* page, const ZPRect* rect);
int32_t ditemCollectTablesInRect(DVKBuffer* buffer, DVKPage* page, const ZPRect* rect);
int32_t ditemCollectPicturesInRect(DVKBuffer* buffer, DVKPage* page, const ZPRect* rect);
// Clears the written marks along n chains (and along each galley's linked successors).
void ditemClearMarks(DVKItemHeader** chains, int32_t n);
