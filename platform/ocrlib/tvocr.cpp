// libtvocr: the OCR engine library the program loads at run time, with the calls and status values
// of the engine binding (engine, configuration, image, recognition, saver and scanner objects),
// written over Tesseract 5 and Leptonica for recognition and searchable pages (editable-text pages
// by tvocrtext.cpp), SANE for scanners and libtiff for the multi-page picture of a scan. Objects are named by 32-bit handles; a status
// above 0x70000000 is an error, 0 and small values are success or counts.
#include <leptonica/allheaders.h>
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <sys/stat.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/renderer.h>
#include <tiffio.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ocrlib/tvocr.h"
#include "platform/ocrlib/tvocrtext.h"

namespace {

std::string narrow(const char16_t* text) {
  std::string out;
  if (!text) return out;
  for (const char16_t* p = text; *p; ++p) {
    uint32_t c = *p;
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | (c >> 12));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    } else {
      out += (char)(0xF0 | (c >> 18));
      out += (char)(0x80 | ((c >> 12) & 0x3F));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// UTF-8 (checked) into 16-bit units; returns the units, cut at max - 1 and ended by 0.
int widenInto(const std::string& text, char16_t* out, int max) {
  std::u16string units;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = (unsigned char)text[i];
    uint32_t c = 0xFFFD;
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) {
      ++i;
    } else {
      c = n == 1 ? b : b & (0x7F >> n);
      bool ok = true;
      for (size_t k = 1; k < n; ++k) {
        unsigned char t = (unsigned char)text[i + k];
        if ((t & 0xC0) != 0x80) ok = false;
        c = (c << 6) | (t & 0x3F);
      }
      if (!ok) c = 0xFFFD;
      i += ok ? n : 1;
    }
    if (c >= 0x10000) {
      units += (char16_t)(0xD800 + ((c - 0x10000) >> 10));
      units += (char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += (char16_t)c;
    }
  }
  if (!out || max <= 0) return (int)units.size();
  int count = std::min<int>((int)units.size(), max - 1);
  memcpy(out, units.data(), (size_t)count * sizeof(char16_t));
  out[count] = 0;
  return count;
}

// The engine's 26 language names and Tesseract's names of their trained data.
const struct {
  const char* name;
  const char* code;
} kLanguages[] = {
    {"Bulgarian", "bul"}, {"Catalan", "cat"},    {"Croatian", "hrv"},   {"Czech", "ces"},
    {"Danish", "dan"},    {"Dutch", "nld"},      {"English", "eng"},    {"Estonian", "est"},
    {"Finnish", "fin"},   {"French", "fra"},     {"German", "deu"},     {"Hungarian", "hun"},
    {"Indonesian", "ind"}, {"Italian", "ita"},   {"Latvian", "lav"},    {"Lithuanian", "lit"},
    {"Norwegian", "nor"}, {"Polish", "pol"},     {"Portuguese", "por"}, {"Romanian", "ron"},
    {"Russian", "rus"},   {"Slovak", "slk"},     {"Slovenian", "slv"},  {"Spanish", "spa"},
    {"Swedish", "swe"},   {"Turkish", "tur"},
};

struct Config {
  std::map<std::string, std::string> options;
  // The trained-data languages switched on, "+"-joined; English when none is.
  std::string languages() const {
    std::string out;
    for (const auto& l : kLanguages) {
      auto it = options.find(std::string("Languages/") + l.name);
      if (it != options.end() && it->second == "1") out += (out.empty() ? "" : "+") + std::string(l.code);
    }
    return out.empty() ? "eng" : out;
  }
  // Each picture holds one character (a glyph of a font), not a page.
  bool singleCharacter() const {
    auto it = options.find("Recognition/SingleCharacter");
    return it != options.end() && it->second == "1";
  }
  bool imageLayer() const {
    auto it = options.find("Saver/PDF/ImageLayer");
    return it == options.end() || it->second != "0";
  }
};

struct Ocr {
  int cfg = 0;
};

// One recognition run in its own thread; the image waits for it before anything else.
struct Run {
  std::thread thread;
  std::atomic<int> progress{0};
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  int status = 0;
  tesseract::ETEXT_DESC monitor;
};

struct Image {
  int ocr = 0;
  Pixa* pages = nullptr;
  int page = 0;
  bool noText = false;  // a zero block was added: the page is an image only
  std::unique_ptr<tesseract::TessBaseAPI> api;  // the recognition of the current page
  std::string recognisedLanguages;
  std::string pagePicture;  // the current page as a lossless PNG, embedded by the saver
  std::unique_ptr<Run> run;
};

struct Saver {
  int cfg = 0;
  std::string base;  // the renderer writes base + ".pdf"
  std::unique_ptr<tesseract::TessPDFRenderer> renderer;
  bool pages = false;
  // Editable text: the words of each page set visibly, with no picture (the renderer is not used).
  bool editable = false;
  std::vector<TvOcrTextPage> textPages;
};

struct Scanner {
  int cfg = 0;
};

struct State {
  std::mutex mutex;
  int next = 1;
  bool initialised = false;
  std::map<int, std::unique_ptr<Config>> configs;
  std::map<int, std::unique_ptr<Ocr>> ocrs;
  std::map<int, std::unique_ptr<Image>> images;
  std::map<int, std::unique_ptr<Saver>> savers;
  std::map<int, std::unique_ptr<Scanner>> scanners;
};

State& state() {
  static State s;
  return s;
}

template <typename T>
T* find(std::map<int, std::unique_ptr<T>>& table, int handle) {
  auto it = table.find(handle);
  return it == table.end() ? nullptr : it->second.get();
}

const char* tessdataFolder() {
  const char* env = getenv("TESSDATA_PREFIX");
  if (env && *env) return env;
  return "/usr/share/tesseract-ocr/5/tessdata";
}

// A new private file name in the temporary folder with the ending; empty when none can be made.
std::string tempName(const char* ending) {
  const char* dir = getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/tvocr-XXXXXX" + ending;
  int fd = mkstemps(pattern.data(), (int)strlen(ending));
  if (fd < 0) return "";
  close(fd);
  return pattern;
}

void waitRun(Image* image) {
  if (image->run && image->run->thread.joinable()) image->run->thread.join();
}

void unloadImage(Image* image) {
  waitRun(image);
  image->run.reset();
  if (image->pages) pixaDestroy(&image->pages);
  image->api.reset();
  if (!image->pagePicture.empty()) unlink(image->pagePicture.c_str());
  image->pagePicture.clear();
  image->page = 0;
  image->noText = false;
}

// Recognises the image's current page with its engine's languages; the run's status.
int recognise(Image* image, const std::string& languages, bool singleCharacter, Run* run) {
  Pix* pix = pixaGetPix(image->pages, image->page, L_CLONE);
  if (!pix) return TVOCR_ERR_NO_IMAGE;
  int xres = pixGetXRes(pix);
  if (xres <= 0) xres = 300;
  // The saver embeds the page from a lossless picture file, not a lossy re-encoding.
  if (image->pagePicture.empty()) image->pagePicture = tempName(".png");
  if (image->pagePicture.empty() || pixWrite(image->pagePicture.c_str(), pix, IFF_PNG) != 0) {
    pixDestroy(&pix);
    return TVOCR_ERR_WRITE;
  }
  if (image->noText) {
    image->api.reset();
    pixDestroy(&pix);
    if (run) run->progress = 100;
    return 0;
  }
  if (!image->api || image->recognisedLanguages != languages) {
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(tessdataFolder(), languages.c_str()) != 0) {
      pixDestroy(&pix);
      return TVOCR_ERR_LANGUAGE;
    }
    image->api = std::move(api);
    image->recognisedLanguages = languages;
  }
  image->api->SetPageSegMode(singleCharacter ? tesseract::PSM_SINGLE_CHAR : tesseract::PSM_AUTO);
  image->api->SetImage(pix);
  image->api->SetSourceResolution(xres);
  image->api->SetInputName(image->pagePicture.c_str());
  pixDestroy(&pix);
  int result;
  if (run) {
    run->monitor.cancel = [](void* data, int) { return static_cast<Run*>(data)->cancel.load(); };
    run->monitor.cancel_this = run;
    run->monitor.progress_callback2 = [](tesseract::ETEXT_DESC* monitor, int, int, int, int) {
      static_cast<Run*>(monitor->cancel_this)->progress = monitor->progress;
      return true;
    };
    result = image->api->Recognize(&run->monitor);
    if (run->cancel) return TVOCR_ERR_CANCELLED;
  } else {
    result = image->api->Recognize(nullptr);
  }
  return result == 0 ? 0 : TVOCR_ERR_RECOGNITION;
}

// The recognised words of the image's current page, in points, each with its line's baseline and
// a font size from the line's letter heights.
TvOcrTextPage recognisedWords(Image* image) {
  TvOcrTextPage page{};
  Pix* pix = pixaGetPix(image->pages, image->page, L_CLONE);
  if (!pix) return page;
  const double k = 72.0 / (pixGetXRes(pix) > 0 ? pixGetXRes(pix) : 300);
  page.width = pixGetWidth(pix) * k;
  page.height = pixGetHeight(pix) * k;
  pixDestroy(&pix);
  std::unique_ptr<tesseract::ResultIterator> it(image->api->GetIterator());
  if (!it) return page;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double size = 0;
  bool lineKnown = false;
  do {
    if (it->Empty(tesseract::RIL_WORD)) continue;
    if (!lineKnown || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
      lineKnown = true;
      int l = 0, t = 0, r = 0, b = 0;
      it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b);
      if (!it->Baseline(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2)) {
        x1 = l;
        x2 = r;
        y1 = y2 = b;
      }
      float height = 0, descenders = 0, ascenders = 0;
      it->RowAttributes(&height, &descenders, &ascenders);
      size = tvocrFontSize(height + descenders, ascenders > 0);
      // Letter heights the layout could not measure: the line's box, from ascenders to descenders.
      const double lineHeight = b - t;
      if (!(size >= 0.4 * lineHeight && size <= 2.5 * lineHeight)) size = lineHeight / 0.925;
    }
    int l = 0, t = 0, r = 0, b = 0;
    if (!it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b)) continue;
    char* utf8 = it->GetUTF8Text(tesseract::RIL_WORD);
    if (!utf8) continue;
    TvOcrWord word{};
    word.text = utf8;
    delete[] utf8;
    const double baseline = x2 != x1 ? y1 + (double)(l - x1) * (y2 - y1) / (x2 - x1) : y1;
    word.left = l * k;
    word.top = t * k;
    word.right = r * k;
    word.bottom = b * k;
    word.baseline = baseline * k;
    word.size = size * k;
    word.spaceAfter = !it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD);
    page.words.push_back(std::move(word));
  } while (it->Next(tesseract::RIL_WORD));
  return page;
}

Config* configOfImage(State& s, Image* image) {
  Ocr* ocr = find(s.ocrs, image->ocr);
  return ocr ? find(s.configs, ocr->cfg) : nullptr;
}

// ---- Scanning --------------------------------------------------------------------------------------

struct SaneSession {
  bool open = false;
  SaneSession() { open = sane_init(nullptr, nullptr) == SANE_STATUS_GOOD; }
  ~SaneSession() {
    if (open) sane_exit();
  }
};

std::string deviceEntry(const SANE_Device* device) {
  std::string entry = std::string(device->name ? device->name : "") + " (" + (device->vendor ? device->vendor : "") +
                      " " + (device->model ? device->model : "") + " " + (device->type ? device->type : "") + ")";
  for (char& c : entry)
    if (c == ',') c = ';';
  return entry;
}

// Sets a string option (a source) when the device has it and accepts the value.
void setStringOption(SANE_Handle handle, const char* name, const char* value) {
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
    if (!d) return;
    if (d->name && strcmp(d->name, name) == 0 && d->type == SANE_TYPE_STRING && SANE_OPTION_IS_SETTABLE(d->cap)) {
      std::vector<char> buffer((size_t)std::max<SANE_Int>(d->size, (SANE_Int)strlen(value) + 1), 0);
      memcpy(buffer.data(), value, strlen(value));
      sane_control_option(handle, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
      return;
    }
  }
}

int resolutionOf(SANE_Handle handle) {
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
    if (!d) return 0;
    if (d->name && strcmp(d->name, SANE_NAME_SCAN_RESOLUTION) == 0 && d->size == (SANE_Int)sizeof(SANE_Word)) {
      SANE_Word value = 0;
      if (sane_control_option(handle, i, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD) return 0;
      return d->type == SANE_TYPE_FIXED ? (int)SANE_UNFIX(value) : (int)value;
    }
  }
}

// Reads one frame of the started scan and writes it as the next page of the TIFF. 0, the cancel
// code or an error value.
int readFrameToTiff(SANE_Handle handle, TIFF* tiff, int resolution) {
  SANE_Parameters p{};
  if (sane_get_parameters(handle, &p) != SANE_STATUS_GOOD) return TVOCR_ERR_SCAN;
  int samples;
  if (p.format == SANE_FRAME_GRAY) samples = 1;
  else if (p.format == SANE_FRAME_RGB) samples = 3;
  else return TVOCR_ERR_SCAN;  // three-pass colour is not read
  if (p.bytes_per_line <= 0 || p.pixels_per_line <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16))
    return TVOCR_ERR_SCAN;
  std::vector<unsigned char> data;
  std::vector<unsigned char> chunk(65536);
  for (;;) {
    SANE_Int got = 0;
    SANE_Status status = sane_read(handle, chunk.data(), (SANE_Int)chunk.size(), &got);
    if (status == SANE_STATUS_EOF) break;
    if (status == SANE_STATUS_CANCELLED) return TVOCR_ERR_NO_IMAGE;
    if (status != SANE_STATUS_GOOD) return TVOCR_ERR_SCAN;
    data.insert(data.end(), chunk.begin(), chunk.begin() + got);
    if (data.size() > (size_t)1 << 31) return TVOCR_ERR_SCAN;
  }
  const size_t line = (size_t)p.bytes_per_line;
  const uint32_t lines = (uint32_t)(data.size() / line);
  if (lines == 0) return TVOCR_ERR_NO_IMAGE;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, (uint32_t)p.pixels_per_line);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, lines);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, (uint16_t)p.depth);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, (uint16_t)samples);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // SANE's line art is 1 for black, as TIFF's "white is zero".
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
               samples == 3 ? PHOTOMETRIC_RGB : p.depth == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, (uint32_t)1);
  if (resolution > 0) {
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, (float)resolution);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, (float)resolution);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  const size_t rowBytes = ((size_t)p.pixels_per_line * samples * p.depth + 7) / 8;
  if (rowBytes > line) return TVOCR_ERR_SCAN;
  for (uint32_t y = 0; y < lines; ++y)
    if (TIFFWriteScanline(tiff, data.data() + y * line, y, 0) < 0) return TVOCR_ERR_WRITE;
  if (!TIFFWriteDirectory(tiff)) return TVOCR_ERR_WRITE;
  return 0;
}

}  // namespace

extern "C" {

int Engine_Initialize() {
  std::lock_guard lock(state().mutex);
  // Leptonica reports every multi-page read on standard error otherwise.
  setMsgSeverity(L_SEVERITY_WARNING);
  state().initialised = true;
  return 0;
}

int Engine_Uninitialize() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  for (auto& [handle, image] : s.images) unloadImage(image.get());
  s.images.clear();
  s.savers.clear();
  s.ocrs.clear();
  s.configs.clear();
  s.scanners.clear();
  s.initialised = false;
  return 0;
}

int Cfg_Create(int* cfg) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!cfg) return TVOCR_ERR_ARGUMENT;
  if (!s.initialised) return TVOCR_ERR_NOT_INITIALISED;
  *cfg = s.next++;
  s.configs[*cfg] = std::make_unique<Config>();
  return 0;
}

int Cfg_Destroy(int cfg) {
  std::lock_guard lock(state().mutex);
  return state().configs.erase(cfg) ? 0 : TVOCR_ERR_HANDLE;
}

// Reads "name=value" lines of a configuration file (a relative name is looked for beside the
// library's trained data); a missing file is an error value and leaves the defaults.
int Cfg_LoadOptions(int cfg, const char16_t* file) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Config* config = find(s.configs, cfg);
  if (!config) return TVOCR_ERR_HANDLE;
  std::string path = narrow(file);
  if (!path.empty() && path[0] != '/') path = std::string(tessdataFolder()) + "/" + path;
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return TVOCR_ERR_FILE;
  char line[1024];
  while (fgets(line, sizeof line, f)) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t eq = text.find('=');
    if (eq != std::string::npos && eq > 0) config->options[text.substr(0, eq)] = text.substr(eq + 1);
  }
  fclose(f);
  return 0;
}

int Cfg_SetOption(int cfg, int blockType, const char16_t* name, const char16_t* value) {
  (void)blockType;  // options apply to every block: the engine has one block kind
  State& s = state();
  std::lock_guard lock(s.mutex);
  Config* config = find(s.configs, cfg);
  if (!config) return TVOCR_ERR_HANDLE;
  if (!name || !value) return TVOCR_ERR_ARGUMENT;
  config->options[narrow(name)] = narrow(value);
  return 0;
}

int Cfg_GetOption(int cfg, int blockType, const char16_t* name, char16_t* value, int maxLen) {
  (void)blockType;
  State& s = state();
  std::lock_guard lock(s.mutex);
  Config* config = find(s.configs, cfg);
  if (!config) return TVOCR_ERR_HANDLE;
  auto it = config->options.find(narrow(name));
  if (it == config->options.end()) return TVOCR_ERR_ARGUMENT;
  return widenInto(it->second, value, maxLen);
}

int Ocr_Create(int cfg, int* ocr) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!ocr) return TVOCR_ERR_ARGUMENT;
  if (!find(s.configs, cfg)) return TVOCR_ERR_HANDLE;
  *ocr = s.next++;
  s.ocrs[*ocr] = std::make_unique<Ocr>();
  s.ocrs[*ocr]->cfg = cfg;
  return 0;
}

int Ocr_Destroy(int ocr) {
  std::lock_guard lock(state().mutex);
  return state().ocrs.erase(ocr) ? 0 : TVOCR_ERR_HANDLE;
}

int Img_Create(int ocr, int* img) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!img) return TVOCR_ERR_ARGUMENT;
  if (!find(s.ocrs, ocr)) return TVOCR_ERR_HANDLE;
  *img = s.next++;
  s.images[*img] = std::make_unique<Image>();
  s.images[*img]->ocr = ocr;
  return 0;
}

int Img_Destroy(int img) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Image* image = find(s.images, img);
  if (!image) return TVOCR_ERR_HANDLE;
  unloadImage(image);
  s.images.erase(img);
  return 0;
}

// Loads every page of a picture file (a multi-page TIFF gives several). 0 or an error value.
int Img_LoadFile(int img, const char16_t* path) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Image* image = find(s.images, img);
  if (!image) return TVOCR_ERR_HANDLE;
  unloadImage(image);
  std::string file = narrow(path);
  struct stat st{};
  if (file.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return TVOCR_ERR_FILE;
  l_int32 format = IFF_UNKNOWN;
  findFileFormat(file.c_str(), &format);
  Pixa* pages = nullptr;
  if (format == IFF_TIFF || format == IFF_TIFF_G4 || format == IFF_TIFF_G3 || format == IFF_TIFF_LZW ||
      format == IFF_TIFF_ZIP || format == IFF_TIFF_PACKBITS || format == IFF_TIFF_RLE || format == IFF_TIFF_JPEG) {
    l_int32 old = setMsgSeverity(L_SEVERITY_WARNING);  // it reports every read on standard error
    pages = pixaReadMultipageTiff(file.c_str());
    setMsgSeverity(old);
  } else if (Pix* pix = pixRead(file.c_str())) {
    pages = pixaCreate(1);
    pixaAddPix(pages, pix, L_INSERT);
  }
  if (!pages || pixaGetCount(pages) == 0) {
    if (pages) pixaDestroy(&pages);
    return TVOCR_ERR_IMAGE;
  }
  image->pages = pages;
  return 0;
}

int Img_Unload(int img) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Image* image = find(s.images, img);
  if (!image) return TVOCR_ERR_HANDLE;
  unloadImage(image);
  return 0;
}

int Img_GetPageCount(int img) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Image* image = find(s.images, img);
  if (!image) return TVOCR_ERR_HANDLE;
  return image->pages ? pixaGetCount(image->pages) : 0;
}

int Img_SetPage(int img, int page) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Image* image = find(s.images, img);
  if (!image) return TVOCR_ERR_HANDLE;
  if (!image->pages || page < 0 || page >= pixaGetCount(image->pages)) return TVOCR_ERR_ARGUMENT;
  waitRun(image);
  image->run.reset();
  image->api.reset();
  image->page = page;
  image->noText = false;
  return 0;
}

// A block of the current page. A zero rectangle marks the page as a picture without text (the
// saver then writes the picture alone); other blocks are not kept apart.
int Img_AddBlock(int img, int x, int y, int w, int h, int* block) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Image* image = find(s.images, img);
  if (!image) return TVOCR_ERR_HANDLE;
  if (!image->pages) return TVOCR_ERR_NO_IMAGE;
  if (w < 0 || h < 0) return TVOCR_ERR_ARGUMENT;
  if (w == 0 && h == 0 && x == 0 && y == 0) image->noText = true;
  if (block) *block = 1;
  return 0;
}

// flags 0: recognise now; 1: start the recognition in the engine's thread; 2: the run's state
// (busy, or its result); 3: its progress from 0 to 100; 4: cancel it.
int Img_OCR(int img, int firstStep, int lastStep, int flags) {
  (void)firstStep;  // the engine's steps run as one
  (void)lastStep;
  State& s = state();
  std::unique_lock lock(s.mutex);
  Image* image = find(s.images, img);
  if (!image) return TVOCR_ERR_HANDLE;
  switch (flags) {
    case 0:
    case 1: {
      if (!image->pages) return TVOCR_ERR_NO_IMAGE;
      waitRun(image);
      Config* config = configOfImage(s, image);
      if (!config) return TVOCR_ERR_HANDLE;
      std::string languages = config->languages();
      const bool single = config->singleCharacter();
      if (flags == 0) {
        image->run.reset();
        return recognise(image, languages, single, nullptr);
      }
      image->run = std::make_unique<Run>();
      Run* run = image->run.get();
      run->thread = std::thread([image, languages, single, run] {
        run->status = recognise(image, languages, single, run);
        run->done = true;
      });
      return 0;
    }
    case 2:
      if (!image->run) return 0;
      if (!image->run->done) return TVOCR_BUSY;
      waitRun(image);
      return image->run->status;
    case 3:
      return image->run ? image->run->progress.load() : 0;
    case 4:
      if (image->run) {
        image->run->cancel = true;
        waitRun(image);
      }
      return 0;
    default:
      return TVOCR_ERR_ARGUMENT;
  }
}

// The recognised text of the current page, as 16-bit units (at most maxLen - 1 and a zero); the
// number of units, or an error value.
int Img_GetImgText(int img, char16_t* text, int maxLen) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Image* image = find(s.images, img);
  if (!image) return TVOCR_ERR_HANDLE;
  if (image->run && !image->run->done) return TVOCR_BUSY;
  waitRun(image);
  if (!image->api) return TVOCR_ERR_NO_IMAGE;
  char* utf8 = image->api->GetUTF8Text();
  if (!utf8) return TVOCR_ERR_RECOGNITION;
  std::string result = utf8;
  delete[] utf8;
  return widenInto(result, text, maxLen);
}

// Saver format 1: PDF, each page its picture with the recognised text invisible over it, or with
// the option "Saver/PDF/ImageLayer" = "0" the recognised words drawn without the picture.
int Svr_Create(int cfg, int format, int* svr) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!svr) return TVOCR_ERR_ARGUMENT;
  if (!find(s.configs, cfg)) return TVOCR_ERR_HANDLE;
  if (format != 1) return TVOCR_ERR_ARGUMENT;
  *svr = s.next++;
  s.savers[*svr] = std::make_unique<Saver>();
  s.savers[*svr]->cfg = cfg;
  return 0;
}

int Svr_Destroy(int svr) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Saver* saver = find(s.savers, svr);
  if (!saver) return TVOCR_ERR_HANDLE;
  if (!saver->base.empty()) {
    unlink(saver->base.c_str());
    unlink((saver->base + ".pdf").c_str());
  }
  s.savers.erase(svr);
  return 0;
}

int Svr_NewDocument(int svr) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Saver* saver = find(s.savers, svr);
  if (!saver) return TVOCR_ERR_HANDLE;
  Config* config = find(s.configs, saver->cfg);
  if (!config) return TVOCR_ERR_HANDLE;
  saver->renderer.reset();
  if (!saver->base.empty()) {
    unlink(saver->base.c_str());
    unlink((saver->base + ".pdf").c_str());
  }
  saver->pages = false;
  saver->textPages.clear();
  saver->base.clear();
  // Without the image layer the words are set visibly by the library's own writer.
  saver->editable = !config->imageLayer();
  if (saver->editable) return 0;
  saver->base = tempName("");
  if (saver->base.empty()) return TVOCR_ERR_WRITE;
  // The text over the picture is invisible (render mode 3), so the page looks as the picture does.
  saver->renderer = std::make_unique<tesseract::TessPDFRenderer>(saver->base.c_str(), tessdataFolder(), false);
  if (!saver->renderer->happy() || !saver->renderer->BeginDocument("")) {
    saver->renderer.reset();
    return TVOCR_ERR_WRITE;
  }
  saver->pages = false;
  return 0;
}

int Svr_AddPage(int svr, int img, int flags) {
  (void)flags;
  State& s = state();
  std::lock_guard lock(s.mutex);
  Saver* saver = find(s.savers, svr);
  Image* image = find(s.images, img);
  if (!saver || !image) return TVOCR_ERR_HANDLE;
  if (!saver->renderer && !saver->editable) return TVOCR_ERR_ARGUMENT;
  if (image->run && !image->run->done) return TVOCR_BUSY;
  waitRun(image);
  if (image->run && image->run->status) return image->run->status;
  if (image->pagePicture.empty()) return TVOCR_ERR_NO_IMAGE;
  if (saver->editable) {
    // Without the picture a page that was not recognised would be lost, not saved.
    if (!image->api) return TVOCR_ERR_ARGUMENT;
    saver->textPages.push_back(recognisedWords(image));
    saver->pages = true;
    return 0;
  }
  if (!image->api) {
    // A page without text: the picture alone, as the renderer would place it, with no text. An
    // engine that has read nothing gives the renderer an empty page of text.
    Pix* pix = pixaGetPix(image->pages, image->page, L_CLONE);
    if (!pix) return TVOCR_ERR_NO_IMAGE;
    int xres = pixGetXRes(pix) > 0 ? pixGetXRes(pix) : 300;
    image->api = std::make_unique<tesseract::TessBaseAPI>();
    if (image->api->Init(tessdataFolder(), "eng") != 0) {
      pixDestroy(&pix);
      image->api.reset();
      return TVOCR_ERR_LANGUAGE;
    }
    image->recognisedLanguages.clear();
    image->api->SetImage(pix);
    image->api->SetSourceResolution(xres);
    image->api->SetInputName(image->pagePicture.c_str());
    // Nothing is to be read: the recognition of one pixel gives the renderer a page without text.
    image->api->SetRectangle(0, 0, 1, 1);
    pixDestroy(&pix);
    if (image->api->Recognize(nullptr) != 0) {
      image->api.reset();
      return TVOCR_ERR_RECOGNITION;
    }
  }
  if (!saver->renderer->AddImage(image->api.get())) return TVOCR_ERR_WRITE;
  saver->pages = true;
  return 0;
}

int Svr_SaveToFile(int svr, const char16_t* path) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Saver* saver = find(s.savers, svr);
  if (!saver) return TVOCR_ERR_HANDLE;
  if ((!saver->renderer && !saver->editable) || !saver->pages) return TVOCR_ERR_ARGUMENT;
  std::string target = narrow(path);
  if (saver->editable) {
    const std::string pdf = tvocrTextPdf(saver->textPages);
    FILE* out = target.empty() ? nullptr : fopen(target.c_str(), "wb");
    bool ok = out && fwrite(pdf.data(), 1, pdf.size(), out) == pdf.size();
    if (out && fclose(out) != 0) ok = false;
    if (!ok) {
      if (out) unlink(target.c_str());
      return TVOCR_ERR_WRITE;
    }
    return 0;
  }
  bool ended = saver->renderer->EndDocument();
  saver->renderer.reset();
  std::string made = saver->base + ".pdf";
  if (!ended) return TVOCR_ERR_WRITE;
  if (rename(made.c_str(), target.c_str()) != 0) {
    // Another file system: copy.
    FILE* in = fopen(made.c_str(), "rb");
    FILE* out = in ? fopen(target.c_str(), "wb") : nullptr;
    bool ok = in && out;
    char buffer[65536];
    size_t n;
    while (ok && (n = fread(buffer, 1, sizeof buffer, in)) > 0) ok = fwrite(buffer, 1, n, out) == n;
    if (in) fclose(in);
    if (out && fclose(out) != 0) ok = false;
    unlink(made.c_str());
    if (!ok) {
      unlink(target.c_str());
      return TVOCR_ERR_WRITE;
    }
  }
  return 0;
}

int Scan_Create(int cfg, int* scan) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!scan) return TVOCR_ERR_ARGUMENT;
  if (!find(s.configs, cfg)) return TVOCR_ERR_HANDLE;
  *scan = s.next++;
  s.scanners[*scan] = std::make_unique<Scanner>();
  s.scanners[*scan]->cfg = cfg;
  return 0;
}

int Scan_Destroy(int scan) {
  std::lock_guard lock(state().mutex);
  return state().scanners.erase(scan) ? 0 : TVOCR_ERR_HANDLE;
}

// flags 0: the devices' names, ","-separated, into text (null: the length needed); flags 1: the
// default device's index (SANE names none: TVOCR_NO_DEFAULT_DEVICE).
int Scan_Enumerate(int scan, char16_t* text, int maxLen, int flags) {
  {
    std::lock_guard lock(state().mutex);
    if (!find(state().scanners, scan)) return TVOCR_ERR_HANDLE;
  }
  if (flags == 1) return TVOCR_NO_DEFAULT_DEVICE;
  if (flags != 0) return TVOCR_ERR_ARGUMENT;
  SaneSession session;
  if (!session.open) return TVOCR_ERR_SCAN;
  const SANE_Device** devices = nullptr;
  if (sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD) return TVOCR_ERR_SCAN;
  std::string list;
  for (int i = 0; devices && devices[i]; ++i) list += (i ? "," : "") + deviceEntry(devices[i]);
  if (!text) return widenInto(list, nullptr, 0);
  return widenInto(list, text, maxLen);
}

// Scans into a multi-page TIFF and loads it into the image: one page, or with flags 2 (feeder) or
// 4 (automatic source) every page the source delivers. TVOCR_ERR_NO_IMAGE when nothing was
// scanned (cancelled or empty).
int Scan_ScanToImg(int scan, int img, int device, int flags) {
  {
    std::lock_guard lock(state().mutex);
    if (!find(state().scanners, scan) || !find(state().images, img)) return TVOCR_ERR_HANDLE;
  }
  std::string tiffPath;
  int result = 0;
  int pages = 0;
  {
    SaneSession session;
    if (!session.open) return TVOCR_ERR_SCAN;
    const SANE_Device** devices = nullptr;
    if (sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD) return TVOCR_ERR_SCAN;
    int count = 0;
    while (devices && devices[count]) ++count;
    if (device < 0 || device >= count) return TVOCR_ERR_ARGUMENT;
    SANE_Handle handle = nullptr;
    if (sane_open(devices[device]->name, &handle) != SANE_STATUS_GOOD) return TVOCR_ERR_SCAN;
    if (flags == 2) setStringOption(handle, SANE_NAME_SCAN_SOURCE, "Automatic Document Feeder");
    else if (flags == 4) setStringOption(handle, SANE_NAME_SCAN_SOURCE, "Auto");
    const int resolution = resolutionOf(handle);
    tiffPath = tempName(".tiff");
    TIFF* tiff = tiffPath.empty() ? nullptr : TIFFOpen(tiffPath.c_str(), "w");
    if (!tiff) result = TVOCR_ERR_WRITE;
    while (!result) {
      SANE_Status status = sane_start(handle);
      if (status == SANE_STATUS_NO_DOCS && pages > 0) break;
      if (status == SANE_STATUS_CANCELLED || status == SANE_STATUS_NO_DOCS) {
        result = TVOCR_ERR_NO_IMAGE;
        break;
      }
      if (status != SANE_STATUS_GOOD) {
        result = TVOCR_ERR_SCAN;
        break;
      }
      result = readFrameToTiff(handle, tiff, resolution);
      if (!result) ++pages;
      if (flags != 2 && flags != 4) break;
    }
    sane_cancel(handle);
    sane_close(handle);
    if (tiff) TIFFClose(tiff);
  }
  if (!result && pages == 0) result = TVOCR_ERR_NO_IMAGE;
  if (!result) {
    std::vector<char16_t> path(tiffPath.size() * 2 + 2);
    widenInto(tiffPath, path.data(), (int)path.size());
    result = Img_LoadFile(img, path.data());
  }
  if (!tiffPath.empty()) unlink(tiffPath.c_str());
  return result;
}

}  // extern "C"
