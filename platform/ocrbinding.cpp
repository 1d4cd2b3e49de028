#include "platform/ocrbinding.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "platform/folders.h"

namespace {

// Stand-ins for the calls of a library that is not there: they do nothing.
int notLoaded0() { return OCR_NOT_LOADED; }
int notLoaded1(int) { return OCR_NOT_LOADED; }
int notLoadedP(int*) { return OCR_NOT_LOADED; }
int notLoadedIS(int, const char16_t*) { return OCR_NOT_LOADED; }
int notLoadedIISS(int, int, const char16_t*, const char16_t*) { return OCR_NOT_LOADED; }
int notLoadedIP(int, int*) { return OCR_NOT_LOADED; }
int notLoadedII(int, int) { return OCR_NOT_LOADED; }
int notLoadedBlock(int, int, int, int, int, int*) { return OCR_NOT_LOADED; }
int notLoadedIIII(int, int, int, int) { return OCR_NOT_LOADED; }
int notLoadedISI(int, char16_t*, int) { return OCR_NOT_LOADED; }
int notLoadedIIP(int, int, int*) { return OCR_NOT_LOADED; }
int notLoadedIII(int, int, int) { return OCR_NOT_LOADED; }
int notLoadedISII(int, char16_t*, int, int) { return OCR_NOT_LOADED; }

// Every pointer of OcrBinding needs its line here, since one left out would stay null and crash
// when called.
void setNotLoaded(OcrBinding* b) {
  b->loaded = false;
  b->Engine_Initialize = notLoaded0;
  b->Engine_Uninitialize = notLoaded0;
  b->Cfg_Create = notLoadedP;
  b->Cfg_Destroy = notLoaded1;
  b->Cfg_LoadOptions = notLoadedIS;
  b->Cfg_SetOption = notLoadedIISS;
  b->Ocr_Create = notLoadedIP;
  b->Ocr_Destroy = notLoaded1;
  b->Img_Create = notLoadedIP;
  b->Img_Destroy = notLoaded1;
  b->Img_LoadFile = notLoadedIS;
  b->Img_Unload = notLoaded1;
  b->Img_GetPageCount = notLoaded1;
  b->Img_SetPage = notLoadedII;
  b->Img_AddBlock = notLoadedBlock;
  b->Img_OCR = notLoadedIIII;
  b->Img_GetImgText = notLoadedISI;
  b->Svr_Create = notLoadedIIP;
  b->Svr_Destroy = notLoaded1;
  b->Svr_NewDocument = notLoaded1;
  b->Svr_AddPage = notLoadedIII;
  b->Svr_SaveToFile = notLoadedIS;
  b->Scan_Create = notLoadedIP;
  b->Scan_Destroy = notLoaded1;
  b->Scan_Enumerate = notLoadedISII;
  b->Scan_ScanToImg = notLoadedIIII;
}

std::string libraryPath() {
  const char* named = getenv("TAVELO_OCR_LIBRARY");
  // A variable that is set but empty counts as not set.
  if (named && *named) return named;
  char folder[4096];
  if (platProgramFolder(folder, sizeof folder) != 0) return "";
  return std::string(folder) + "/ocr/libtvocr.so";
}

// The cast takes its type from the field, and dlsym knows nothing of signatures, so the field's
// declaration must match the library's function exactly.
template <typename F>
bool look(void* handle, const char* name, F* out) {
  void* symbol = dlsym(handle, name);
  if (!symbol) return false;
  *out = reinterpret_cast<F>(symbol);
  return true;
}

}  // namespace

OcrBinding* ocrBindingCreate() {
  auto* b = new OcrBinding;
  setNotLoaded(b);
  std::string path = libraryPath();
  // RTLD_NOW resolves the library's function references at once, so one that cannot be resolved
  // fails here and not in the middle of a later call.
  void* handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    b->failure = why ? why : path;
    return b;
  }
  OcrBinding found;
  bool all = look(handle, "Engine_Initialize", &found.Engine_Initialize) &&
             look(handle, "Engine_Uninitialize", &found.Engine_Uninitialize) &&
             look(handle, "Cfg_Create", &found.Cfg_Create) && look(handle, "Cfg_Destroy", &found.Cfg_Destroy) &&
             look(handle, "Cfg_LoadOptions", &found.Cfg_LoadOptions) &&
             look(handle, "Cfg_SetOption", &found.Cfg_SetOption) && look(handle, "Ocr_Create", &found.Ocr_Create) &&
             look(handle, "Ocr_Destroy", &found.Ocr_Destroy) && look(handle, "Img_Create", &found.Img_Create) &&
             look(handle, "Img_Destroy", &found.Img_Destroy) && look(handle, "Img_LoadFile", &found.Img_LoadFile) &&
             look(handle, "Img_Unload", &found.Img_Unload) &&
             look(handle, "Img_GetPageCount", &found.Img_GetPageCount) &&
             look(handle, "Img_SetPage", &found.Img_SetPage) && look(handle, "Img_AddBlock", &found.Img_AddBlock) &&
             look(handle, "Img_OCR", &found.Img_OCR) && look(handle, "Img_GetImgText", &found.Img_GetImgText) &&
             look(handle, "Svr_Create", &found.Svr_Create) && look(handle, "Svr_Destroy", &found.Svr_Destroy) &&
             look(handle, "Svr_NewDocument", &found.Svr_NewDocument) &&
             look(handle, "Svr_AddPage", &found.Svr_AddPage) &&
             look(handle, "Svr_SaveToFile", &found.Svr_SaveToFile) &&
             look(handle, "Scan_Create", &found.Scan_Create) && look(handle, "Scan_Destroy", &found.Scan_Destroy) &&
             look(handle, "Scan_Enumerate", &found.Scan_Enumerate) &&
             look(handle, "Scan_ScanToImg", &found.Scan_ScanToImg);
  if (!all) {
    b->failure = path + " lacks a call of the OCR engine";
    return b;
  }
  *b = found;
  // Must follow the copy, which brings over found's own loaded, still false.
  b->loaded = true;
  return b;
}

void ocrBindingFree(OcrBinding* binding) { delete binding; }
