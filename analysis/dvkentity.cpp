/*
 * Keeps the entity table of a run context and answers questions about its entries. Queries go
 * through view, which reads the run context's record or, while the table is empty, a row of the
 * built-in standard table, so asking does not fill the table. Setters and the markup getter go
 * through record, which first turns the standard rows into real records. New entries pass through
 * append, and an entry's id is the slot it lands in. Font rules and document tags build on the
 * same table: the first choose an entity for a font, the second add entities with markup made from
 * tag names.
 */
#include "analysis/dvkentity.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "document/zpdoc_state.h"
#include "document/zptag.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

namespace {

// Tested before the table in entityGetFlow, entityIsBody and entityTextIfNone, which give it
// answers of their own.
constexpr int32_t kNoEntity = 255;

struct Standard {
  const char* name;
  uint32_t colour;
  int32_t flow;
  int32_t body;
  int32_t caption;
};

// The row number is the id that an empty table reports, so the order is fixed. "Photo" has to stay
// last, because entityAddDefaults returns the id of the last row it handles.
constexpr Standard kStandard[] = {
    {"Text", 0x0000A0, 1, 1, 0},     {"Headline", 0xD00000, 0, 0, 0}, {"BreakOut", 0xD05000, 0, 0, 0},
    {"SubHead", 0xD05000, 0, 0, 0},  {"Byline", 0x00D000, 0, 0, 0},   {"Caption", 0xD030D0, 0, 0, 1},
    {"Photo", 0, 0, 0, 0},
};
constexpr int32_t kStandardCount = sizeof(kStandard) / sizeof(kStandard[0]);

// A read-only view of one entity: the run context's record, or the standard one while the table
// is empty.
struct View {
  // Borrowed from the record or from the standard table; the view must not free it or outlive the
  // record.
  const char* name = nullptr;
  int32_t flow = 0;
  int32_t body = 0;
  int32_t caption = 0;
};

bool usesStandard(const Runway* runway) { return !runway || runway->entityCount <= 0; }

int32_t count(const Runway* runway) { return usesStandard(runway) ? kStandardCount : runway->entityCount; }

// Gives false for an id outside the table or an empty slot, and then leaves out as it was.
bool view(const Runway* runway, int32_t id, View* out) {
  if (id < 0 || id >= count(runway)) return false;
  if (usesStandard(runway)) {
    *out = View{kStandard[id].name, kStandard[id].flow, kStandard[id].body, kStandard[id].caption};
    return true;
  }
  const DVKEntity* e = runway->entities[id];
  if (!e) return false;
  *out = View{e->name, e->flow, e->body, e->caption};
  return true;
}

// Raises the error and returns its code, so that a setter can end with one return statement.
int outOfRange() {
  DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Entity id out of range"));
  return DVK_ERR_OUT_OF_RANGE;
}

// The run context's own record for a setter; the standard entities are made real first.
DVKEntity* record(Runway* runway, int32_t id) {
  // With no run context, or when the standard entities cannot be added, the result is NULL and the
  // callers report it as an id out of range.
  if (!runway) return nullptr;
  if (runway->entityCount <= 0 && entityAddDefaults(runway) < 0) return nullptr;
  return id >= 0 && id < runway->entityCount ? runway->entities[id] : nullptr;
}

// Gives -1 when the name is missing, unlike entityLookup, whose 0 is also a real id. While the
// table is empty the ids found are rows of kStandard, with no record behind them.
int32_t find(const Runway* runway, const char* name) {
  if (!name) return -1;
  const int32_t n = count(runway);
  for (int32_t i = 0; i < n; i++) {
    View v;
    if (view(runway, i, &v) && v.name && strcmp(v.name, name) == 0) return i;
  }
  return -1;
}

bool containsNoCase(const char* text, const char* part) { return text && strcasestr(text, part) != nullptr; }

// Does not look for duplicates; both callers run find first.
int32_t append(Runway* runway, const char* name) {
  if (runway->entityCount >= DVK_ENTITY_MAX) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", zpGStrTr("Too many entities"));
    return -1;
  }
  auto* e = static_cast<DVKEntity*>(dvkCalloc(sizeof(DVKEntity), "Entity"));
  // The name is copied only if the record was made, so the one test on copy covers both failures.
  char* copy = e ? strdup(name) : nullptr;
  if (!copy) {
    free(e);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No memory for new section"));
    return -1;
  }
  e->id = runway->entityCount;
  e->name = copy;
  runway->entities[runway->entityCount++] = e;
  return e->id;
}

}  // namespace

// Entities already present keep their ids but get the standard colour and flags again. A table
// holding just "Caption" at 0 ends with "Text" 1, "Headline" 2, "BreakOut" 3, "SubHead" 4,
// "Byline" 5 and "Photo" 6.
int32_t entityAddDefaults(Runway* runway) {
  if (!runway) return -1;
  int32_t photo = -1;
  for (const Standard& s : kStandard) {
    // With an empty table find would answer from kStandard, and the id would lead to a slot that
    // holds no record yet. The count test makes append run instead.
    int32_t id = runway->entityCount > 0 ? find(runway, s.name) : -1;
    if (id < 0) id = append(runway, s.name);
    if (id < 0) return -1;
    DVKEntity* e = runway->entities[id];
    e->colour = s.colour;
    e->flow = s.flow;
    e->body = s.body;
    e->caption = s.caption;
    photo = id;
  }
  return photo;
}

int32_t entityAdd(Runway* runway, const char* name) {
  if (!runway || !name) return -1;
  // Must come before find, for the same reason: on an empty table a name such as "Sidebar" then
  // gets id 7.
  if (runway->entityCount <= 0 && entityAddDefaults(runway) < 0) return -1;
  const int32_t found = find(runway, name);
  if (found >= 0) return found;
  return append(runway, name);
}

int32_t entityLookup(Runway* runway, const char* name) {
  const int32_t found = find(runway, name);
  return found < 0 ? 0 : found;
}

const char* entityGetName(Runway* runway, int32_t id) {
  View v;
  if (!view(runway, id, &v)) {
    outOfRange();
    return nullptr;
  }
  return v.name;
}

int32_t entityGetCount(Runway* runway) { return count(runway); }

int32_t entityTextIfNone(Runway* runway, int32_t id) { return id == kNoEntity ? entityLookup(runway, "Text") : id; }

int entitySetColour(Runway* runway, int32_t id, uint32_t colour) {
  DVKEntity* e = record(runway, id);
  if (!e) return outOfRange();
  e->colour = colour;
  return 0;
}

int entitySetFlow(Runway* runway, int32_t id, int32_t value) {
  DVKEntity* e = record(runway, id);
  if (!e) return outOfRange();
  e->flow = value;
  return 0;
}

int entitySetCaption(Runway* runway, int32_t id) {
  DVKEntity* e = record(runway, id);
  if (!e) return outOfRange();
  e->caption = 1;
  return 0;
}

int entitySetBody(Runway* runway, int32_t id) {
  DVKEntity* e = record(runway, id);
  if (!e) return outOfRange();
  e->body = 1;
  return 0;
}

int entityGetFlow(Runway* runway, int32_t id) {
  View v;
  return id != kNoEntity && view(runway, id, &v) && v.flow ? 1 : 0;
}

int entityIsBody(Runway* runway, int32_t id) {
  if (id == kNoEntity) return 1;
  View v;
  return view(runway, id, &v) && v.body ? 1 : 0;
}

int entityGetCaption(Runway* runway, int32_t id, int32_t* out) {
  View v;
  if (!view(runway, id, &v)) return outOfRange();
  if (out) *out = v.caption;
  return 0;
}

int entityIsPhoto(Runway* runway, int32_t id) {
  View v;
  return view(runway, id, &v) && v.name && strcasecmp(v.name, "Photo") == 0;
}

int entityIsHeading(Runway* runway, int32_t id) {
  View v;
  // Of the standard names this accepts "Headline" and "SubHead".
  return view(runway, id, &v) && containsNoCase(v.name, "head");
}

int entityIsByline(Runway* runway, int32_t id) {
  View v;
  return view(runway, id, &v) && containsNoCase(v.name, "byline");
}

int entityIsBodyText(Runway* runway, int32_t id) {
  View v;
  if (!view(runway, id, &v)) return 0;
  // Uses find and not entityLookup: without an entity called "Text", find gives -1, which no valid
  // id equals, while entityLookup would make id 0 pass.
  return id == find(runway, "Text") || containsNoCase(v.name, "body");
}

int entityIsCaption(Runway* runway, int32_t id) {
  View v;
  return view(runway, id, &v) && v.caption;
}

int entityGetMarkup(Runway* runway, int32_t id, const ichar** start, const ichar** end) {
  if (start) *start = nullptr;
  if (end) *end = nullptr;
  // Goes through record, so even this read makes the standard entities real in an empty table.
  DVKEntity* e = record(runway, id);
  if (!e) return outOfRange();
  if (start) *start = e->markup.start;
  if (end) *end = e->markup.end;
  return 0;
}

int entitySetMarkup(Runway* runway, int32_t id, const char* start, const char* end) {
  DVKEntity* e = record(runway, id);
  if (!e) return outOfRange();
  static const ichar empty[1] = {0};
  // Made before the entry is touched, so running out of memory here leaves the old markup whole.
  ichar* prefix = istrdup(empty);
  if (!prefix) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = dvkMarkupEntrySetUTF8(&e->markup, start, end, 0);
  if (rc) {
    free(prefix);
    return rc;
  }
  // The entity owns its prefix. The old one is given up only once the new texts are in place.
  free(e->markup.prefix);
  e->markup.prefix = prefix;
  return 0;
}

int entityClearParas(Runway* runway, int32_t id) {
  if (!record(runway, id)) return outOfRange();
  return 0;
}

int entityAddFontRule(Runway* runway, int32_t id, const char* pattern, float size) {
  DVKEntity* e = record(runway, id);
  if (!e) return outOfRange();
  // The result goes into its own pointer, so after a failed realloc the entity still owns its old
  // rules.
  auto* rules = static_cast<DVKEntityFontRule*>(
      realloc(e->fontRules, sizeof(DVKEntityFontRule) * static_cast<size_t>(e->fontRuleCount + 1)));
  if (!rules) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Entity font rule");
    return DVK_ERR_NO_MEMORY;
  }
  e->fontRules = rules;
  DVKEntityFontRule& rule = rules[e->fontRuleCount++];
  snprintf(rule.pattern, sizeof rule.pattern, "%s", pattern ? pattern : "");
  rule.size = size;
  return 0;
}

// Reads real records only, so an empty table gives -1. occurrence counts from 0 and must not be
// negative, since it becomes an index.
int32_t findEntityForFont(Runway* runway, const char* fontName, float size, int32_t occurrence) {
  if (!runway || !fontName) return -1;
  struct Match {
    size_t length;
    int32_t caption;
    int32_t entity;
  };
  std::vector<Match> found;
  for (int32_t i = 0; i < runway->entityCount && i < RUNWAY_MAX_ENTITIES; i++) {
    const DVKEntity* e = runway->entities[i];
    for (int32_t r = 0; e && r < e->fontRuleCount; r++) {
      const DVKEntityFontRule& rule = e->fontRules[r];
      if (!dvkWildcardMatchC(fontName, rule.pattern, 0)) continue;
      // A rule for size 12 accepts 12.1 but not 12.5.
      if (rule.size != 0 && std::fabs(rule.size - size) > 0.2f) continue;
      found.push_back({strlen(rule.pattern), e->caption, i});
    }
  }
  if (found.empty()) return -1;
  // With two matches, occurrences 0 and 1 pick from the sorted list and 2 falls back to "Text".
  if (static_cast<int32_t>(found.size()) <= occurrence) return entityLookup(runway, "Text");
  // "Helvetica-Bold" (14 bytes) comes before "Helv*" (5). The sort has to be stable, so that full
  // ties stay in entity id order.
  std::stable_sort(found.begin(), found.end(), [](const Match& a, const Match& b) {
    return a.length != b.length ? a.length > b.length : a.caption > b.caption;
  });
  return found[static_cast<size_t>(occurrence)].entity;
}

void entityFree(DVKEntity* entity) {
  if (!entity) return;
  dvkMarkupEntryClear(&entity->markup);
  free(entity->name);
  free(entity->fontRules);
  free(entity);
}

void entityFreeAll(Runway* runway) {
  if (!runway) return;
  for (int32_t i = 0; i < runway->entityCount && i < RUNWAY_MAX_ENTITIES; i++) {
    entityFree(runway->entities[i]);
    runway->entities[i] = nullptr;
  }
  // With the count at 0, queries answer from the standard table again.
  runway->entityCount = 0;
}

int entityAddDocumentTags(DVKDoc* doc) {
  Runway* runway = doc ? doc->runway : nullptr;
  ZPDoc* pdf = doc ? dvkDocGetZPDoc(doc) : nullptr;
  ZPTagInfo* tags = pdf ? zpDocGetTagInfo(pdf) : nullptr;
  if (!runway || !tags) return 0;
  int32_t count = 0;
  ZPName** names = zpDocGetTagCatalogue(tags, &count);
  for (int32_t i = 0; names && i < count; i++) {
    const char* tag = zpNameGetStr(names[i]);
    // A non-zero id means that the tag already names an entity, whose markup is then left alone.
    if (!tag || entityLookup(runway, tag) != 0) continue;
    const int32_t id = entityAdd(runway, tag);
    if (id < 0) break;
    // The tag as markup: control bytes and blanks would break the element name.
    char name[90];
    size_t n = 0;
    // "Body Text" becomes "Body-Text". The cast keeps bytes above 0x7F: as signed char they would
    // be negative and turn into '-'.
    for (; tag[n] && n < sizeof name - 1; n++) name[n] = static_cast<unsigned char>(tag[n]) < '!' ? '-' : tag[n];
    name[n] = 0;
    // Large enough for the longest case: 89 bytes of name, "</", ">", the line feed and the
    // closing zero take 94.
    char start[100], end[100];
    snprintf(start, sizeof start, "<%s>\n", name);
    snprintf(end, sizeof end, "</%s>\n", name);
    if (entitySetMarkup(runway, id, start, end) != 0) break;
  }
  free(names);
  // Drops the error of a failed addition, so the caller goes on with the entities added so far.
  dvkErrorClear();
  return 0;
}
