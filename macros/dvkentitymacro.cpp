/*
 * Lets one engine target answer for the entity names of a run. The match looks the name up and
 * leaves entity id and repetition kind in the shared DVKEntityMacro; the expansion hands that same
 * record to the installed writer. During a scheme scan the match also adds a grammar node and
 * scans the entity's start and end texts, which re-enters this match for names found there.
 */
#include "macros/dvkentitymacro.h"

#include <atomic>
#include <cstdlib>

#include "analysis/dvkentity.h"
#include "analysis/dvkproforma.h"
#include "analysis/runway.h"
#include "fonts/dvkcharmap.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"

namespace {

int entityMacroMatch(const ichar* name, void* user) {
  auto* data = static_cast<DVKEntityMacro*>(user);
  size_t length = istrlen(name);
  int32_t kind = DVK_SCHEME_ONCE;
  // A trailing mark is cut off before the lookup, so "Text*" searches for "Text" with the kind of
  // '*'. A name that is only a mark becomes empty and matches nothing.
  if (length && (name[length - 1] == u'?' || name[length - 1] == u'*' || name[length - 1] == u'+')) {
    kind = schemeKindOfMark(name[length - 1]);
    length--;
  }
  if (!length) return 0;
  const int32_t count = entityGetCount(data->runway);
  int32_t found = -1;
  for (int32_t id = 0; id < count && found < 0; id++) {
    const char* entity = entityGetName(data->runway, id);
    if (!entity) continue;
    size_t i = 0;
    while (i < length && entity[i] && name[i] == static_cast<unsigned char>(entity[i])) i++;
    // Only the name has to be used up, so "Head" also finds an entity called "Headline"; the
    // lowest matching id wins.
    if (i == length) found = id;
  }
  if (found < 0) {
    dvkErrorClear();
    return 0;
  }
  data->entity = found;
  data->kind = kind;
  if (data->engine && data->engine->schemeScan) {
    // The layout's grammar: one node for each entity macro met.
    DVKSchemeNode* node = schemeNodeCreate(found, kind);
    // The pro-forma keeps the node once it is added; after a failed add it still belongs here.
    if (node && proformaAddEntityNode(data->runway, runwayGetProForma(data->runway), node) != 0) free(node);
    if (!node) dvkErrorClear();
    // The entity's own texts are scanned too, so that the entities they name join the grammar.
    // A match cannot report a failure: a text that does not scan fails with its own message when
    // it is written.
    const ichar* start = nullptr;
    const ichar* end = nullptr;
    if (entityGetMarkup(data->runway, found, &start, &end) == 0) {
      for (const ichar* text : {start, end}) {
        if (!text || !*text) continue;
        DVKOutputMap* map = dvkOutputMapCreate();
        if (!map) break;
        int64_t length = 0;
        srepExpand(data->engine, nullptr, &length, text, map);
        dvkOutputMapFree(map);
      }
    }
    dvkErrorClear();
  }
  return 1;
}

std::atomic<DVKEntityWriterFn> gWriter{nullptr};

int entityMacroExpand(ichar** pos, ichar* end, void* user) {
  // Loaded once, so the null test and the call see the same pointer even if another thread changes
  // the writer.
  DVKEntityWriterFn writer = gWriter.load();
  if (!writer) return dvkErrorNotInVersion("entityMacroExpand");
  return writer(static_cast<DVKEntityMacro*>(user), pos, end);
}

}  // namespace

void entityMacroSetWriter(DVKEntityWriterFn writer) { gWriter.store(writer); }

int addEntityMacro(Runway* runway) {
  auto* engine = runway ? static_cast<Srep*>(runway->macroEngine) : nullptr;
  if (!engine) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "addEntityMacro");
    return DVK_ERR_INVALID_ARG;
  }
  auto* data = static_cast<DVKEntityMacro*>(dvkCalloc(sizeof(DVKEntityMacro), "Entity macro"));
  if (!data) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Entity macro");
    return DVK_ERR_NO_MEMORY;
  }
  data->engine = engine;
  data->runway = runway;
  DVKMacroTarget* target = CreatTarget(entityMacroMatch, entityMacroExpand, nullptr, data);
  if (!target) {
    free(data);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  target->buffered = 0;
  // A target the engine refused is still owned here, together with its data.
  if (int rc = srepAddTarget(engine, target)) {
    free(data);
    free(target);
    return rc;
  }
  return 0;
}
