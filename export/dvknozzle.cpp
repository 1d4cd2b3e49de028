/*
 * Sinks for exported text behind one header of function pointers, so that writers need not know
 * whether UTF-16 units end up in a file, in memory or nowhere. A create function fills in the
 * header, callers write through writeText and writeChar, and close releases the nozzle. On the way
 * in, text may pass through markup escaping or through an output map; a file nozzle may then
 * convert it to another encoding. The run context keeps nozzles on a stack, and popping one closes
 * it, so a pushed nozzle belongs to the stack.
 */
#include "export/dvknozzle.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/runway.h"
#include "fonts/dvkcharmap.h"
#include "runtime/file.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// Gives null for a null nozzle or one of another kind. The cast relies on the header being the
// first member of DVKMemNozzle, since callers hold a pointer to that header.
DVKMemNozzle* asMemory(DVKNozzle* nozzle) {
  return nozzle && nozzle->kind == DVK_NOZZLE_MEMORY ? reinterpret_cast<DVKMemNozzle*>(nozzle) : nullptr;
}

int64_t memWriteText(DVKNozzle* nozzle, const ichar* text) {
  DVKMemNozzle* memory = asMemory(nozzle);
  if (!memory) return -1;
  if (!text) return 0;
  int64_t n = static_cast<int64_t>(istrlen(text));
  // Only the n units go into the buffer, without the terminator, so successive writes join up.
  if (dvkBufferAppend(memory->buffer, text, static_cast<size_t>(n) * sizeof(ichar)) != 0) return -1;
  // Text writes are counted in total, single characters in characters; neither counter includes
  // the other.
  nozzle->total += n;
  return n;
}

int memWriteChar(DVKNozzle* nozzle, ichar c) {
  DVKMemNozzle* memory = asMemory(nozzle);
  if (!memory || dvkBufferAppend(memory->buffer, &c, sizeof(c)) != 0) return -1;
  nozzle->characters++;
  return 1;
}

// The collected text goes with the buffer, so dvkMemNozzleGetText has to be called before the
// nozzle is closed or popped.
void memClose(DVKNozzle* nozzle) {
  DVKMemNozzle* memory = asMemory(nozzle);
  if (!memory) return;
  dvkBufferFree(memory->buffer);
  free(memory);
}

int nullWriteChar(DVKNozzle* /*nozzle*/, ichar /*c*/) { return 1; }

void nullClose(DVKNozzle* nozzle) { free(nozzle); }

DVKFileNozzle* asFile(DVKNozzle* nozzle) {
  return nozzle && nozzle->kind == DVK_NOZZLE_FILE ? reinterpret_cast<DVKFileNozzle*>(nozzle) : nullptr;
}

// Clearing the pointer makes a second call harmless: dvkFileNozzleSetEncoding closes the old
// converter, and fileClose comes here again later.
void closeConverter(DVKFileNozzle* file) {
  if (file->converter) iconv_close(static_cast<iconv_t>(file->converter));
  file->converter = nullptr;
}

// The bytes of one character's escape.
std::string escapeFor(const DVKFileNozzle* file, uint32_t codePoint) {
  char number[16];
  // Hex is padded to at least four digits: 0xE9 gives "00e9", or "233" in decimal, set between the
  // start and end texts.
  snprintf(number, sizeof number, file->escapeDecimal ? "%u" : "%04x", codePoint);
  return std::string(file->escapeStart) + number + file->escapeEnd;
}

// Converts text through the nozzle's encoding into bytes; false when iconv fails other than on a
// character the encoding lacks.
bool encode(DVKFileNozzle* file, const ichar* text, size_t units, std::string* out) {
  auto cd = static_cast<iconv_t>(file->converter);
  // The converter is kept between writes, so it is put back to its initial state before each new
  // text.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string input;
  input.reserve(units * 2);
  // Bytes are laid out low byte first whatever the machine's own order, because the converter was
  // opened for UTF-16LE.
  for (size_t i = 0; i < units; i++) {
    input += static_cast<char>(text[i] & 0xFF);
    input += static_cast<char>(text[i] >> 8);
  }
  char* in = input.data();
  size_t inLeft = input.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
    // Output made before a stop is kept, whatever the result, as iconv may convert part of the
    // input and then report an error.
    out->append(buffer, static_cast<size_t>(o - buffer));
    if (rc != static_cast<size_t>(-1)) continue;
    // The output buffer is full, not the input bad: its bytes are already in out, so the next
    // round goes on with an empty buffer.
    if (errno == E2BIG) continue;
    if (errno != EILSEQ && errno != EINVAL) return false;
    // The character the encoding cannot hold (or a broken surrogate) becomes its escape.
    size_t at = (input.size() - inLeft) / 2;
    // The position comes from the bytes left over: of 10 units (20 bytes) with 14 bytes left, 3
    // units are done and text[3] is the one refused.
    uint32_t c = text[at];
    size_t taken = 1;
    if (c >= 0xD800 && c < 0xDC00 && at + 1 < units && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000) {
      // A valid pair is escaped as one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. A lone half keeps its own value and takes one unit.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
      taken = 2;
    }
    *out += escapeFor(file, c);
    in += taken * 2;
    // The minimum keeps the unsigned count from wrapping below zero, which would keep the loop
    // running past the input.
    inLeft -= std::min(inLeft, taken * 2);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* o = buffer;
  size_t oLeft = sizeof buffer;
  // With no input, iconv writes the bytes that return a stateful encoding to its initial state;
  // for other encodings this adds nothing.
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out->append(buffer, static_cast<size_t>(o - buffer));
  return true;
}

// Returns units, not bytes, when a converter is set. Without one the text is written up to its
// terminator and units is not used, so callers must pass terminated text. A conversion that fails
// writes nothing, since all bytes are gathered before fwrite.
int64_t fileWriteUnits(DVKFileNozzle* file, const ichar* text, size_t units) {
  if (!file->converter) return istrfputs(text, file->file);
  std::string bytes;
  if (!encode(file, text, units, &bytes)) return -1;
  if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), file->file) != bytes.size()) return -1;
  return static_cast<int64_t>(units);
}

int64_t fileWriteText(DVKNozzle* nozzle, const ichar* text) {
  DVKFileNozzle* file = asFile(nozzle);
  if (!file) return -1;
  if (!text) return 0;
  size_t units = istrlen(text);
  int64_t rc = fileWriteUnits(file, text, units);
  if (rc < 0) {
    // The message is copied first: the error slot is about to be written.
    const char* current = dvkErrorGetMessage();
    std::string reason = current ? current : "";
    DVKERR(DVK_ERR_WRITE_FAILED, zpGStrTr("File nozzle: %s"), reason.c_str());
    return -1;
  }
  nozzle->total += static_cast<int64_t>(units);
  return static_cast<int64_t>(units);
}

int fileWriteChar(DVKNozzle* nozzle, ichar c) {
  DVKFileNozzle* file = asFile(nozzle);
  if (!file) return -1;
  int rc;
  if (file->converter) {
    // The second unit is the terminator, so the array is also a valid text of length one.
    ichar one[2] = {c, 0};
    rc = fileWriteUnits(file, one, 1) < 0 ? -1 : 0;
  } else {
    rc = istrfputc(c, file->file) < 0 ? -1 : 0;
  }
  if (rc < 0) return -1;
  nozzle->characters++;
  return 1;
}

void fileClose(DVKNozzle* nozzle) {
  DVKFileNozzle* file = asFile(nozzle);
  if (!file) return;
  if (file->file) {
    fflush(file->file);
    // An empty path marks standard output, which is flushed but left open for the rest of the
    // process.
    if (file->path[0]) fclose(file->file);
  }
  closeConverter(file);
  free(file);
}

}  // namespace

// A null path means standard output. Returns null with the error set when the path is too long,
// memory runs out or the file cannot be opened.
DVKNozzle* dvkFileNozzleCreate(const char* path) {
  // Checked before opening, because the path is stored in a fixed array and would otherwise be cut
  // short.
  if (path && strlen(path) >= sizeof(DVKFileNozzle::path)) {
    DVKERR(DVK_ERR_NAME_TOO_LONG, zpGStrTr("Failed to open file '%s' for output :%s\n"), path,
           strerror(ENAMETOOLONG));
    return nullptr;
  }
  auto* file = static_cast<DVKFileNozzle*>(dvkCalloc(sizeof(DVKFileNozzle), "File Nozzle"));
  if (!file) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No Memory for File Nozzle"));
    return nullptr;
  }
  if (path) {
    file->file = dvkFOpen(path, "wb");
    if (!file->file) {
      // Saved at once, since the calls that build the message may change errno.
      int error = errno;
      DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Failed to open file '%s' for output :%s\n"), path, strerror(error));
      free(file);
      return nullptr;
    }
    snprintf(file->path, sizeof file->path, "%s", path);
  } else {
    file->file = stdout;
  }
  file->header.kind = DVK_NOZZLE_FILE;
  file->header.stop = 1;
  file->header.writeText = fileWriteText;
  file->header.writeChar = fileWriteChar;
  file->header.close = fileClose;
  return &file->header;
}

void dvkFileNozzleSetFileType(DVKNozzle* nozzle, const char* typeCode) {
  DVKFileNozzle* file = asFile(nozzle);
  if (!file) return;
  // Exactly four characters are kept, padded with blanks or cut: "ab" becomes "ab" and two blanks.
  snprintf(file->fileType, sizeof file->fileType, "%-4.4s", typeCode ? typeCode : "");
  memcpy(file->creator, "DVKD", 5);
}

// A null or empty encoding turns conversion off and returns 0. The old converter is closed first,
// so after an unknown encoding the nozzle writes without conversion rather than with the previous
// one.
int dvkFileNozzleSetEncoding(DVKNozzle* nozzle, const char* encoding, const char* escapeStart,
                             const char* escapeEnd, int decimal) {
  DVKFileNozzle* file = asFile(nozzle);
  if (!file) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkFileNozzleSetEncoding: not a file nozzle");
    return DVK_ERR_INVALID_ARG;
  }
  closeConverter(file);
  file->encoding[0] = 0;
  if (!encoding || !*encoding) return 0;
  if (strlen(encoding) >= sizeof file->encoding) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("Unknown encoding '%s'"), encoding);
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  iconv_t cd = iconv_open(encoding, "UTF-16LE");
  // iconv_open reports failure as -1, not as null, so a null test would miss it.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("Unknown encoding '%s'"), encoding);
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  file->converter = cd;
  snprintf(file->encoding, sizeof file->encoding, "%s", encoding);
  snprintf(file->escapeStart, sizeof file->escapeStart, "%s", escapeStart ? escapeStart : "");
  snprintf(file->escapeEnd, sizeof file->escapeEnd, "%s", escapeEnd ? escapeEnd : "");
  file->escapeDecimal = decimal ? 1 : 0;
  return 0;
}

void dvkNozzleSetMarkup(DVKNozzle* nozzle, int32_t markup) {
  if (nozzle) nozzle->markup = markup;
}

// Returns a new string that the caller frees, or null when memory runs out. Null text gives an
// empty string, and a markup other than HTML, XML or RTF copies the text unchanged. In RTF, a{b
// becomes a\{b.
ichar* dvkMarkupEscape(int32_t markup, const ichar* text) {
  std::u16string out;
  for (const ichar* c = text ? text : u""; *c; c++) {
    const char16_t* replacement = nullptr;
    if (markup == DVK_NOZZLE_MARKUP_HTML || markup == DVK_NOZZLE_MARKUP_XML) {
      switch (*c) {
        case u'&': replacement = u"&amp;"; break;
        case u'<': replacement = u"&lt;"; break;
        case u'>': replacement = u"&gt;"; break;
        case u'"': replacement = u"&quot;"; break;
        // Only XML gets an escape here; in HTML the apostrophe stays as it is.
        case u'\'': if (markup == DVK_NOZZLE_MARKUP_XML) replacement = u"&apos;"; break;
        default: break;
      }
    } else if (markup == DVK_NOZZLE_MARKUP_RTF) {
      switch (*c) {
        case u'\\': replacement = u"\\\\"; break;
        case u'{': replacement = u"\\{"; break;
        case u'}': replacement = u"\\}"; break;
        default: break;
      }
    }
    if (replacement) out += replacement;
    else out += static_cast<char16_t>(*c);
  }
  auto* copy = static_cast<ichar*>(dvkMalloc((out.size() + 1) * sizeof(ichar), "Markup escape"));
  if (!copy) return nullptr;
  memcpy(copy, out.data(), out.size() * sizeof(ichar));
  copy[out.size()] = 0;
  return copy;
}

// The result counts what was written after escaping, so one ampersand in HTML counts as 5 units.
int64_t dvkNozzleWriteEscaped(DVKNozzle* nozzle, const ichar* text) {
  if (!nozzle || !nozzle->writeText) return -1;
  if (nozzle->markup == DVK_NOZZLE_MARKUP_NONE) return nozzle->writeText(nozzle, text);
  ichar* escaped = dvkMarkupEscape(nozzle->markup, text);
  if (!escaped) return -1;
  int64_t rc = nozzle->writeText(nozzle, escaped);
  free(escaped);
  return rc;
}

// Changes case first, then looks up each unit in the map, so entries are matched against the
// changed text. A replacement may be several units long and is not mapped again. Markup escaping
// is not applied here.
int dvkOutputMapApplyToNozzle(DVKOutputMap* map, DVKNozzle* nozzle, const ichar* text) {
  if (!nozzle || !text) return 0;
  auto failed = [] {
    DVKERR(DVK_ERR_WRITE_FAILED, "%s", zpGStrTr("Output mapping: the nozzle refused a write"));
    return DVK_ERR_WRITE_FAILED;
  };
  if (!map) return nozzle->writeText(nozzle, text) < 0 ? failed() : 0;
  // Declared outside the branch because the loop below reads from it after a case change.
  std::u16string changed;
  const ichar* in = text;
  if (map->caseMode != 0) {
    changed.resize(istrlen(text) + 1);
    // The case state is taken from the map and stored back, so a text delivered in several runs
    // carries on where the last run stopped.
    int state = static_cast<int>(map->caseState);
    istrChangeCaseRun(changed.data(), text, map->caseMode, &state);
    map->caseState = static_cast<uint32_t>(state);
    in = changed.data();
  }
  for (const ichar* c = in; *c; c++) {
    const ichar* replacement = map->entries[*c];
    int64_t rc = replacement ? nozzle->writeText(nozzle, replacement) : nozzle->writeChar(nozzle, *c);
    if (rc < 0) return failed();
  }
  return 0;
}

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

// Gives a copy and leaves the nozzle's buffer in place. The length is in units: 10 bytes give 5.
// It stays 0 whenever null is returned.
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

// nozzleTop is the index of the top entry and is below 0 when the stack is empty. When the stack
// is full the nozzle is not taken, so it still belongs to the caller.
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
  // The slot is cleared and the top lowered before close runs, so the stack no longer refers to a
  // nozzle that is being freed.
  runway->nozzles[runway->nozzleTop--] = nullptr;
  if (nozzle && nozzle->close) nozzle->close(nozzle);
  return 0;
}

// Closes from the top down, the newest nozzle first. Each pop lowers nozzleTop even for a null
// entry, so the loop ends.
void runwayPopAllNozzles(Runway* runway) {
  if (!runway) return;
  while (runway->nozzleTop >= 0) runwayPopNozzle(runway);
}
