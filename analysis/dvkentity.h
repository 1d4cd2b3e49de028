// The entity table of the run context: the named kinds of text and picture ("Text", "Headline",
// "Caption" ...) that the page analysis gives galleys, words and pictures and that the output
// writes around their items. An entity's id is its index in the run context's table; ids are
// kept in single bytes elsewhere, so 255 means no entity.
//
// Until the run context adds the standard entities when it is made, a run context whose table is
// empty (and a NULL one) answers every query as a fresh table of the standard entities would:
// "Text" 0, "Headline" 1, "BreakOut" 2, "SubHead" 3, "Byline" 4, "Caption" 5, "Photo" 6.
#pragma once
#include <cstdint>

#include "analysis/dvkmarkup.h"

struct DVKDoc;
struct Runway;

enum : int32_t { DVK_ENTITY_MAX = 999 };

// A font rule of an entity: galleys whose main font matches the pattern (wildcards * and ?) at
// the size (0: any) take the entity.
struct DVKEntityFontRule {
  char pattern[128];
  float size;
};

struct DVKEntity {
  int32_t id;
  char* name;         // owned, compared byte for byte
  DVKMarkupEntry markup;  // start and end texts written around the entity's items
  uint32_t colour;    // display colour 0xRRGGBB
  int32_t flow;       // galleys of the entity may be linked into chains
  int32_t body;       // body text: no entity markup around its paragraphs and galleys
  int32_t caption;    // caption mark
  DVKEntityFontRule* fontRules;  // owned
  int32_t fontRuleCount;
};

// The id of the entity of that name, added when missing (flags clear, colour 0); -1 on failure:
// DVK_ERR_LIMIT_CHECK "Too many entities" with 999 entities, DVK_ERR_NO_MEMORY "No memory for new
// section". A run context still without entities gets the standard ones first, so the new
// entity's id follows them.
int32_t entityAdd(Runway* runway, const char* name);
// Adds the standard entities in their order; the id of "Photo", or -1 on failure.
int32_t entityAddDefaults(Runway* runway);
// The id of the entity of that name, or 0 when missing (0 is also the id of "Text").
int32_t entityLookup(Runway* runway, const char* name);
// The entity's name, or NULL (DVK_ERR_OUT_OF_RANGE "Entity id out of range") for an id outside
// the table.
const char* entityGetName(Runway* runway, int32_t id);
int32_t entityGetCount(Runway* runway);

// Setters: 0, or DVK_ERR_OUT_OF_RANGE "Entity id out of range".
int entitySetColour(Runway* runway, int32_t id, uint32_t colour);
int entitySetFlow(Runway* runway, int32_t id, int32_t value);
int entitySetCaption(Runway* runway, int32_t id);
int entitySetBody(Runway* runway, int32_t id);

// The id itself, or the "Text" entity's for 255: galleys made before they are given an entity
// are text.
int32_t entityTextIfNone(Runway* runway, int32_t id);

// The flow flag (0 for 255 and any id outside the table) and the body flag (1 for 255, 0 for any
// other id outside the table).
int entityGetFlow(Runway* runway, int32_t id);
int entityIsBody(Runway* runway, int32_t id);
// The caption mark into out; 0 or DVK_ERR_OUT_OF_RANGE.
int entityGetCaption(Runway* runway, int32_t id, int32_t* out);

// Name tests, false for ids outside the table: "Photo" ignoring case; containing "head",
// "byline" ignoring case; "Text" or containing "body" ignoring case; the caption mark set.
int entityIsPhoto(Runway* runway, int32_t id);
int entityIsHeading(Runway* runway, int32_t id);
int entityIsByline(Runway* runway, int32_t id);
int entityIsBodyText(Runway* runway, int32_t id);
int entityIsCaption(Runway* runway, int32_t id);

// Adds a font rule to the entity: galleys whose main font matches pattern (wildcards, cut to 127
// bytes) at size (0: any; else within 0.2) take it. 0, DVK_ERR_OUT_OF_RANGE or DVK_ERR_NO_MEMORY.
int entityAddFontRule(Runway* runway, int32_t id, const char* pattern, float size);
// The entity whose font rule matches the font at that size: of all matching rules (entities in id
// order), longer patterns first and, for equal lengths, the entity with the higher caption mark;
// the one at position occurrence, or "Text" when fewer match; -1 when none matches.
int32_t findEntityForFont(Runway* runway, const char* fontName, float size, int32_t occurrence);

// The start and end texts (not copies; NULL until set); 0 or DVK_ERR_OUT_OF_RANGE.
int entityGetMarkup(Runway* runway, int32_t id, const ichar** start, const ichar** end);
// Start and end from UTF-8 texts, an empty prefix and nesting 0; 0, DVK_ERR_OUT_OF_RANGE or the
// allocation's code.
int entitySetMarkup(Runway* runway, int32_t id, const char* start, const char* end);
// Frees what the entity gathered for the output (nothing is kept between runs yet); 0 or
// DVK_ERR_OUT_OF_RANGE.
int entityClearParas(Runway* runway, int32_t id);

// Adds an entity for each name of the document's tag catalogue that the run context does not know
// yet, written between "<NAME>" and "</NAME>" (each followed by a line feed; NAME is the tag cut
// to 89 bytes, blanks and control bytes made '-'). Stops quietly at the first entity that cannot be
// added. 0 (also for a document without tags).
int entityAddDocumentTags(DVKDoc* doc);

// Frees the entity's name, markup and the record; NULL is accepted.
void entityFree(DVKEntity* entity);
// Frees every entity of the run context and empties its table.
void entityFreeAll(Runway* runway);
