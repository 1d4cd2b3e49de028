#include "export/dvknozzle.h"

#include <cstdlib>

#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

DVKMemNozzle* asMemory(DVKNozzle* nozzle) {
  return nozzle && nozzle->kind == DVK_NOZZLE_MEMORY ? reinterpret_cast<DVKMemNozzle*>(nozzle) : nullptr;
}

int64_t memWriteText(DVKNozzle* nozzle, const ichar* text) {
  DVKMemNozzle* memory = asMemory(nozzle);
  if (!memory) return -1;
  if (!text) return 0;
  int64_t n = static_cast<int64_t>(istrlen(text));
  if (dvkBufferAppend(memory->buffer, text, static_cast<size_t>(n) * sizeof(ichar)) != 0) return -1;
  nozzle->total += n;
  return n;
}

int memWriteChar(DVKNozzle* nozzle, ichar c) {
  DVKMemNozzle* memory = asMemory(nozzle);
  if (!memory || dvkBufferAppend(memory->buffer, &c, sizeof(c)) != 0) return -1;
  nozzle->characters++;
  return 1;
}

void memClose(DVKNozzle* nozzle) {
  DVKMemNozzle* memory = asMemory(nozzle);
  if (!memory) return;
  dvkBufferFree(memory->buffer);
  free(memory);
}

int nullWriteChar(DVKNozzle* /*nozzle*/, ichar /*c*/) { return 1; }

void nullClose(DVKNozzle* nozzle) { free(nozzle); }

}  // namespace

DVKNozzle* dvkNullNozzleCreate() {
  auto* nozzle = static_cast<DVKNozzle*>(dvkCalloc(sizeof(DVKNozzle), "Null Nozzle"));
  if (!nozzle) return nullptr;
  nozzle->kind = DVK_NOZZLE_NULL;
  nozzle->stop = 1;  // what it swallows must not reach the nozzles below it
  nozzle->writeText = dvkNullNozzleWriteText;
  nozzle->writeChar = nullWriteChar;
  nozzle->close = nullClose;
  return nozzle;
}

int64_t dvkNullNozzleWriteText(DVKNozzle* /*nozzle*/, const ichar* text) {
  return static_cast<int64_t>(istrlen(text));
}

DVKNozzle* dvkMemNozzleCreate(Runway* /*runway*/) {
  auto* memory = static_cast<DVKMemNozzle*>(dvkCalloc(sizeof(DVKMemNozzle), "Memory nozzle"));
  if (!memory) return nullptr;
  memory->buffer = dvkBufferCreateX();
  if (!memory->buffer) {
    free(memory);
    return nullptr;
  }
  memory->header.kind = DVK_NOZZLE_MEMORY;
  memory->header.stop = 1;
  memory->header.writeText = memWriteText;
  memory->header.writeChar = memWriteChar;
  memory->header.close = memClose;
  return &memory->header;
}

ichar* dvkMemNozzleGetText(DVKNozzle* nozzle, int64_t* length) {
  if (length) *length = 0;
  DVKMemNozzle* memory = asMemory(nozzle);
  if (!memory) return nullptr;
  int64_t bytes = 0;
  auto* text = reinterpret_cast<ichar*>(dvkBufferDupData(memory->buffer, &bytes, "Memory nozzle text"));
  if (!text) return nullptr;
  if (length) *length = bytes / static_cast<int64_t>(sizeof(ichar));
  return text;
}

DVKNozzle* nullNozzleCreate() {
  DVKNozzle* nozzle = dvkNullNozzleCreate();
  if (!nozzle) DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Null Nozzle"));
  return nozzle;
}

int runwayPushNozzle(Runway* runway, DVKNozzle* nozzle) {
  if (!runway) return 0;
  if (runway->nozzleTop >= RUNWAY_MAX_NOZZLES - 1) {
    DVKERR(DVK_ERR_STACK_OVERFLOW, "%s", zpGStrTr("Too many nozzles"));
    return DVK_ERR_STACK_OVERFLOW;
  }
  // Freeing the run context closes what is left on the stack.
  runway->closeNozzles = runwayPopAllNozzles;
  runway->nozzles[++runway->nozzleTop] = nozzle;
  return 0;
}

int runwayPopNozzle(Runway* runway) {
  if (!runway) return 0;
  if (runway->nozzleTop < 0) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "%s", zpGStrTr("Nozzle stack"));
    return DVK_ERR_STACK_UNDERFLOW;
  }
  DVKNozzle* nozzle = runway->nozzles[runway->nozzleTop];
  runway->nozzles[runway->nozzleTop--] = nullptr;
  if (nozzle && nozzle->close) nozzle->close(nozzle);
  return 0;
}

void runwayPopAllNozzles(Runway* runway) {
  if (!runway) return;
  while (runway->nozzleTop >= 0) runwayPopNozzle(runway);
}
