// tvjbig2: the JBIG2 decoder program that the JBIG2Decode filter starts.
//
//   tvjbig2 -o OUTPUT GLOBALS DATA
//
// GLOBALS holds the JBIG2Globals segments (may be empty) and DATA the segments of the image stream,
// both in the embedded form PDF files use (segments without a file header). The first page is
// written to OUTPUT as a binary PBM file: "P4", the width and the height on two header lines, then
// the rows packed eight pixels a byte, most significant bit first, 1 for black. Exit status 0 on
// success, 1 when the data cannot be decoded or the output not written, 2 for a usage error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jbig2.h>  // needs the fixed-width types declared first

namespace {

// Hostile streams can ask for huge bitmaps; the decoder's memory is bounded.
constexpr size_t kMaxMemory = size_t(1) << 30;
constexpr long kMaxInput = 256L << 20;

struct BoundedAllocator {
  Jbig2Allocator base;
  size_t used;
};

// Each block carries its size in front of it, so that frees and reallocations keep the count.
constexpr size_t kHeader = 16;

void* boundedAlloc(Jbig2Allocator* a, size_t size) {
  auto* b = reinterpret_cast<BoundedAllocator*>(a);
  if (size > kMaxMemory - b->used || size > kMaxMemory) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  b->used += size;
  return block + kHeader;
}

void boundedFree(Jbig2Allocator* a, void* p) {
  if (!p) return;
  auto* b = reinterpret_cast<BoundedAllocator*>(a);
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  size_t size;
  std::memcpy(&size, block, sizeof size);
  b->used -= size;
  std::free(block);
}

void* boundedRealloc(Jbig2Allocator* a, void* p, size_t size) {
  if (!p) return boundedAlloc(a, size);
  auto* b = reinterpret_cast<BoundedAllocator*>(a);
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  size_t old;
  std::memcpy(&old, block, sizeof old);
  if (size > old && size - old > kMaxMemory - b->used) return nullptr;
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
  if (!grown) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  b->used = b->used - old + size;
  return grown + kHeader;
}

void onError(void*, const char*, Jbig2Severity, uint32_t) {}

bool readFile(const char* path, std::vector<unsigned char>* out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  unsigned char buffer[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (static_cast<long>(out->size() + n) > kMaxInput) {
      ok = false;
      break;
    }
    out->insert(out->end(), buffer, buffer + n);
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return ok;
}

int usage() {
  std::fprintf(stderr, "usage: tvjbig2 -o OUTPUT GLOBALS DATA\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::strcmp(argv[1], "-o") != 0) return usage();
  const char* outPath = argv[2];
  std::vector<unsigned char> globals, data;
  if (!readFile(argv[3], &globals) || !readFile(argv[4], &data)) {
    std::fprintf(stderr, "tvjbig2: cannot read the input files\n");
    return 1;
  }

  BoundedAllocator allocator{{boundedAlloc, boundedFree, boundedRealloc}, 0};
  Jbig2GlobalCtx* globalCtx = nullptr;
  if (!globals.empty()) {
    Jbig2Ctx* g = jbig2_ctx_new(&allocator.base, JBIG2_OPTIONS_EMBEDDED, nullptr, onError, nullptr);
    if (!g || jbig2_data_in(g, globals.data(), globals.size()) < 0) {
      if (g) jbig2_ctx_free(g);
      std::fprintf(stderr, "tvjbig2: bad global segments\n");
      return 1;
    }
    globalCtx = jbig2_make_global_ctx(g);
  }
  Jbig2Ctx* ctx = jbig2_ctx_new(&allocator.base, JBIG2_OPTIONS_EMBEDDED, globalCtx, onError, nullptr);
  int status = 1;
  if (ctx && jbig2_data_in(ctx, data.data(), data.size()) >= 0) {
    jbig2_complete_page(ctx);
    Jbig2Image* page = jbig2_page_out(ctx);
    if (page && page->width > 0 && page->height > 0 && page->height != 0xFFFFFFFFu && page->data) {
      FILE* out = std::fopen(outPath, "wb");
      if (out) {
        size_t rowBytes = (static_cast<size_t>(page->width) + 7) / 8;
        bool ok = std::fprintf(out, "P4\n%u %u\n", page->width, page->height) > 0;
        for (uint32_t y = 0; ok && y < page->height; ++y)
          ok = std::fwrite(page->data + static_cast<size_t>(y) * page->stride, 1, rowBytes, out) == rowBytes;
        if (std::fclose(out) != 0) ok = false;
        status = ok ? 0 : 1;
      }
      jbig2_release_page(ctx, page);
    }
  }
  if (status) std::fprintf(stderr, "tvjbig2: the JBIG2 data cannot be decoded\n");
  if (ctx) jbig2_ctx_free(ctx);
  if (globalCtx) jbig2_global_ctx_free(globalCtx);
  return status;
}
