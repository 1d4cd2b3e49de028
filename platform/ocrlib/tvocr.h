// The calls of the OCR engine library (libtvocr.so), as the program's binding looks them up by
// name, and the status values they answer. A status above 0x70000000 is an error.
#pragma once

enum : int {
  TVOCR_ERROR_BASE = 0x70000000,
  TVOCR_ERR_ARGUMENT = 0x70000001,
  TVOCR_ERR_FILE = 0x70000002,        // a file named cannot be found or read
  TVOCR_ERR_WRITE = 0x70000003,       // a picture or page file cannot be written
  TVOCR_ERR_HANDLE = 0x70000004,      // no such object
  TVOCR_ERR_IMAGE = 0x70000005,       // the picture file cannot be decoded
  TVOCR_ERR_LANGUAGE = 0x70000006,    // the trained data of a language is not installed
  TVOCR_ERR_RECOGNITION = 0x70000007,
  TVOCR_ERR_NOT_INITIALISED = 0x70000008,
  TVOCR_ERR_SCAN = 0x70000009,        // the scanner failed
  TVOCR_ERR_NO_IMAGE = 0x7000000A,    // nothing loaded or scanned (a scan cancelled or empty)
  TVOCR_ERR_CANCELLED = 0x7000000C,   // the recognition was cancelled
  TVOCR_NO_DEFAULT_DEVICE = 0x70000018,
  TVOCR_BUSY = 0x7000001B,            // the recognition started in the engine's thread is running
};

extern "C" {
int Engine_Initialize();
int Engine_Uninitialize();
int Cfg_Create(int* cfg);
int Cfg_Destroy(int cfg);
int Cfg_LoadOptions(int cfg, const char16_t* file);
int Cfg_SetOption(int cfg, int blockType, const char16_t* name, const char16_t* value);
int Cfg_GetOption(int cfg, int blockType, const char16_t* name, char16_t* value, int maxLen);
int Ocr_Create(int cfg, int* ocr);
int Ocr_Destroy(int ocr);
int Img_Create(int ocr, int* img);
int Img_Destroy(int img);
int Img_LoadFile(int img, const char16_t* path);
int Img_Unload(int img);
int Img_GetPageCount(int img);
int Img_SetPage(int img, int page);
int Img_AddBlock(int img, int x, int y, int w, int h, int* block);
int Img_OCR(int img, int firstStep, int lastStep, int flags);
int Img_GetImgText(int img, char16_t* text, int maxLen);
int Svr_Create(int cfg, int format, int* svr);
int Svr_Destroy(int svr);
int Svr_NewDocument(int svr);
int Svr_AddPage(int svr, int img, int flags);
int Svr_SaveToFile(int svr, const char16_t* path);
int Scan_Create(int cfg, int* scan);
int Scan_Destroy(int scan);
int Scan_Enumerate(int scan, char16_t* text, int maxLen, int flags);
int Scan_ScanToImg(int scan, int img, int device, int flags);
}
