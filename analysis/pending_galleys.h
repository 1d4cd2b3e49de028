// Least forms of the entity table's queries and of the heading test, until the run context's
// entity table and the galley macros exist. Galleys are made with entity DVK_ENTITY_NONE, which
// stands for "Text" until then; the other ids are those a fresh entity table gives its standard
// entities ("Text" 0, "Headline" 1, "BreakOut" 2, "SubHead" 3, "Byline" 4, "Caption" 5,
// "Photo" 6).
#pragma once
#include <cstdint>

struct DVKGalley;
struct Runway;

// The id of a standard entity by name; 0 when it is not one.
int32_t entityLookup(Runway* runway, const char* name);
int entityGetFlow(Runway* runway, int32_t id);
int entityIsHeading(Runway* runway, int32_t id);
int entityIsBodyText(Runway* runway, int32_t id);
int entityIsCaption(Runway* runway, int32_t id);
int entityIsByline(Runway* runway, int32_t id);
// 1 when the galley counts as a heading: a heading entity, or a galley that is not body text,
// whose words all use one font and whose main size exceeds 1.05 times the body size.
int galleyIsHeading(DVKGalley* galley);
