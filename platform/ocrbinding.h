// The binding of the OCR engine library (libtvocr.so in the folder "ocr" beside the program, or
// the file TAVELO_OCR_LIBRARY names): the library loaded at run time and its calls looked up by
// name. Every call of a binding whose library is not loaded answers OCR_NOT_LOADED and does
// nothing.
#pragma once
#include <string>

enum : int {
  OCR_STATUS_ERROR = 0x70000000,  // a status above it is an engine error
  OCR_NOT_LOADED = 0x70010002,
  OCR_BUSY = 0x7000001B,
  OCR_NO_DEFAULT_DEVICE = 0x70000018,
  OCR_ERR_PICTURE = 0x70000003,    // a picture file could not be written, converted or added
  OCR_ERR_NO_IMAGE = 0x7000000A,   // no image was acquired (scan cancelled or empty)
  OCR_ERR_NAME = 0x70000010,       // a device or file name could not be converted
};

inline bool ocrFailed(int status) { return (unsigned)status > (unsigned)OCR_STATUS_ERROR; }

struct OcrBinding {
  bool loaded = false;
  std::string failure;  // why the library is not loaded
  int (*Engine_Initialize)() = nullptr;
  int (*Engine_Uninitialize)() = nullptr;
  int (*Cfg_Create)(int*) = nullptr;
  int (*Cfg_Destroy)(int) = nullptr;
  int (*Cfg_LoadOptions)(int, const char16_t*) = nullptr;
  int (*Cfg_SetOption)(int, int, const char16_t*, const char16_t*) = nullptr;
  int (*Ocr_Create)(int, int*) = nullptr;
  int (*Ocr_Destroy)(int) = nullptr;
  int (*Img_Create)(int, int*) = nullptr;
  int (*Img_Destroy)(int) = nullptr;
  int (*Img_LoadFile)(int, const char16_t*) = nullptr;
  int (*Img_Unload)(int) = nullptr;
  int (*Img_GetPageCount)(int) = nullptr;
  int (*Img_SetPage)(int, int) = nullptr;
  int (*Img_AddBlock)(int, int, int, int, int, int*) = nullptr;
  int (*Img_OCR)(int, int, int, int) = nullptr;
  int (*Img_GetImgText)(int, char16_t*, int) = nullptr;
  int (*Svr_Create)(int, int, int*) = nullptr;
  int (*Svr_Destroy)(int) = nullptr;
  int (*Svr_NewDocument)(int) = nullptr;
  int (*Svr_AddPage)(int, int, int) = nullptr;
  int (*Svr_SaveToFile)(int, const char16_t*) = nullptr;
  int (*Scan_Create)(int, int*) = nullptr;
  int (*Scan_Destroy)(int) = nullptr;
  int (*Scan_Enumerate)(int, char16_t*, int, int) = nullptr;
  int (*Scan_ScanToImg)(int, int, int, int) = nullptr;
};

// A new binding: the library loaded (once a process) and every call looked up. A library that
// cannot be loaded, or lacks a call, gives a binding whose calls all answer OCR_NOT_LOADED.
OcrBinding* ocrBindingCreate();
// Frees the binding (the library stays mapped: Tesseract's threads and thread-local data do not
// survive an unload).
void ocrBindingFree(OcrBinding* binding);
