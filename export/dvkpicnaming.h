// Picture output and naming of an export run: the picture types with their extensions, MIME words
// and picture-style flags, the output extension of each format, the render resolutions, the
// picture style of a run built from the export preferences, the folder and name template of a
// run's picture files, and the writing of a page's pictures.
#pragma once
#include <cstdint>
#include <string>

struct DVKDoc;
struct DVKExportPrefs;
struct DVKImage;
struct DVKPage;
struct DVKStyle;

// ".html" (formats 1 to 4), ".epub" (5, 6), ".rtf" (7), ".doc" (8), ".svd" (9), ".pdb" (10),
// ".txt" (any other).
const char* orvaloOutputExtension(int32_t format);
// Picture types 0 JPEG, 1 progressive JPEG, 2 TIFF, 3 multi-page TIFF, 4 BMP, 5 PNG, 6 EPS: the
// extension with its dot, the MIME word ("jpeg", "tiff", "bmp", "png"; none for EPS) and the
// picture-style flags. Any other type: empty texts and flags 0.
const char* orvaloPictureExtension(int32_t type);
const char* orvaloPictureMimeWord(int32_t type);
uint32_t orvaloPictureTypeFlags(int32_t type);
// Dots per inch of a render resolution index: 1 100, 2 150, 3 300, 4 400, 5 600, 6 720, 7 800,
// 8 1200, any other 72.
int32_t renderResolutionDpi(int32_t index);
// The picture-style flags of the preferences' picture type; the RTF family (formats 7 to 9) with
// text output embeds JPEG or PNG only, so its types from 2 up are PNG (0x10).
uint32_t orvaloPictureColourFormat(const DVKExportPrefs* prefs);
// Builds the style's picture style from the preferences (flags, colour depth, resolution, the two
// text templates, quality, format parameter) and attaches it to the style. 0 or the error.
int orvaloCreatePicStyle(DVKStyle* style, const DVKExportPrefs* prefs);

// Where a run's pictures go and what they are called: the folder (outputFolder, or its "images"
// or "OPS/images" sub-folder) and the name template, which is expanded for each picture and made
// one plain file name in that folder (export/dvkpicoutput.h). The sub-folder is made.
// 0, or DVK_ERR_WRITE_FAILED "mkdir: %s" when the folder cannot be made.
int orvaloPictureFileName(const DVKExportPrefs* prefs, const char* outputFolder, std::string* folder,
                          std::string* nameTemplate);
// Writes the pictures of one page or article into the run's picture folder (orvaloPictureFileName)
// through the style, each given an equal share of the progress. The RTF family with text output
// writes types other than JPEG as PNG for the call (the preferences keep their type). With type 3
// and renderPage the rendered pages go into one TIFF file that the picture style's image list
// holds (made beside the pictures under a private name at the first page), put in place by
// orvaloFinishMultiPageTiff; otherwise every picture is a file of its own. Stops at the first
// failure, or with DVK_ERR_CANCEL when the run's progress was cancelled. 0 or the error.
int orvaloWritePictures(DVKExportPrefs* prefs, DVKStyle* style, const char* outputFolder, DVKImage** pictures,
                        int32_t count);
// After the pages of a run: nothing (0) unless the style's picture style holds a TIFF file of
// several pages; that file is finished and moved to "[FILENAME].tif" (expanded for the document,
// made one plain file name) in outputFolder, or its "images" folder with imageSubfolder outside
// the RTF family. 0 or the error (the file is then removed).
int orvaloFinishMultiPageTiff(const DVKExportPrefs* prefs, DVKStyle* style, DVKDoc* doc, const char* outputFolder);
// Moves temporary onto target (target removed first). 0, or 5 "rename: %s" with the system's text.
int orvaloReplaceFile(const char* target, const char* temporary);

// The name template of a configured export's pictures: the document's name made safe, the page
// number, the picture's number on the page and the style's picture extension.
extern const char kDvkPictureNameTemplate[];

// Writes each picture of the analysed page that the output writes (a picture of the page's list
// with an image, inside the crop box, at least the picture style's smallest size) into the run's
// output folder under kDvkPictureNameTemplate, when the run has an output folder and the document
// has "Illustrations"; nothing otherwise. The folder is made. 0 or the first picture's error.
int outputPagePictures(DVKPage* page, DVKStyle* style);
