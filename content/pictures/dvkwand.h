// Picture files through ImageMagick's MagickWand: reading a file into a wand (8 bits per channel at
// most), writing a wand's image to a file, and freeing a wand. The library environment is started
// and ended through counted calls, so that nested users on any thread never end it under another.
// The library is opened when first needed, not when the program starts; the MagickWand functions
// are callable as usual once dvkWandAvailable (which dvkWandRead calls) has succeeded.
#pragma once
#include <cstddef>
#include <cstdint>

typedef struct _MagickWand MagickWand;

// Formats a picture file is read as (decided from its first bytes, never from its name).
enum : int {
  DVKWAND_FORMAT_NONE = 0,
  DVKWAND_FORMAT_JPEG = 1,
  DVKWAND_FORMAT_PNG = 2,
  DVKWAND_FORMAT_TIFF = 3,
  DVKWAND_FORMAT_BMP = 4,
  DVKWAND_FORMAT_GIF = 5,
};

// Opens the MagickWand library if it is not open yet. 0, or DVK_ERR_NOT_AVAILABLE naming the
// library and why it cannot be loaded.
int dvkWandAvailable();

// The picture format of the first n bytes of a file; DVKWAND_FORMAT_NONE when it is none of them.
int dvkWandSniffFormat(const unsigned char* bytes, long n);

// The whole file in a new dvkMalloc block (caller frees; at least one byte allocated), its size in
// *outSize. NULL with DVK_ERR_OPEN_FAILED when it cannot be opened, DVK_ERR_READ_FAILED when
// reading fails, DVK_ERR_NO_MEMORY out of memory.
unsigned char* dvkWandLoadFile(const char* path, size_t* outSize);

// Reads the picture file into a new wand (the first image of a multi-image file). With
// startEnvironment the library environment is started first (counted: one dvkWandFree with its
// flag ends it). A channel depth above 8 is set to 8. NULL on failure: 5 when the file cannot be
// opened or read, 14 when it is not a JPEG, PNG, TIFF, BMP or GIF file, 17 with the library's
// message when the library cannot read it, 24 for a NULL or empty path, 4 out of memory.
MagickWand* dvkWandRead(const char* path, int startEnvironment);

// Writes the wand's image to path, in the format of the path's extension when it has one (else the
// image's own), with the given ImageMagick compression type first (none set when 0). 0 or an error
// code: 24 for a NULL wand or path, 16 when the file cannot be made, 22 with the library's message
// when the library fails (the partial file is deleted).
int dvkWandWrite(MagickWand* wand, const char* path, int compression);

// A new wand holding a picture of 8-bit samples (1 grey or 3 RGB a pixel, rows top first), the
// environment started first when asked. NULL with the error: 24 for a bad size, channel count or
// no samples, 26 without the library, 17 with the library's message, 4 out of memory.
MagickWand* dvkWandFromSamples(int32_t width, int32_t height, int32_t channels, const unsigned char* samples,
                               int startEnvironment);

// The wand's last library message ("unknown reason" when it has none; "no picture" for a NULL
// wand) copied into out, the message then cleared from the wand. The length copied.
size_t dvkWandTakeException(MagickWand* wand, char* out, size_t size);

// Destroys the wand (NULL allowed); with endEnvironment one start of the environment is undone,
// the environment ending when none is left.
void dvkWandFree(MagickWand* wand, int endEnvironment);
