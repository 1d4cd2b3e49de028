// TIFF files turned into PDF files (one page per TIFF page, one image per page) and palette TIFF
// files into RGB TIFF files; TIFF files are read and written through libtiff's own file I/O.
#pragma once

// Converts the TIFF at inPath (UTF-8) into a PDF at outPath: 0 when the PDF was written, 1 on any
// failure (recorded as the library's error with the reason). The PDF is written whole or not at all: a
// failed conversion leaves a file already at outPath as it was.
int dvkTIFFToPDF(const char* inPath, const char* outPath);

// Converts an 8-bit palette TIFF into an 8-bit RGB TIFF: 0 done; -1 the input cannot be opened, is
// not an 8-bit palette image with a colour map, or a row cannot be read (the output is deleted);
// -2 the output cannot be created or written.
int dvkPaletteTIFFToRGB(const char* inPath, const char* outPath);
