// Filling a template document (see dvktemplate.h): not available in this version.
#include "edit/dvktemplate.h"

#include "runtime/diag.h"

int dvkFillTemplateDocument(DVKDoc*, const char* templatePath, char* tempPath, DVKTemplateTextFn, void*) {
  if (tempPath) tempPath[0] = 0;
  (void)templatePath;
  return dvkErrorNotInVersion("dvkFillTemplateDocument");
}

int dvkTemplateFieldText(ZPTLSelect*, const char*, void*, int32_t* flag) {
  if (flag) *flag = 0;
  return dvkErrorNotInVersion("dvkTemplateFieldText");
}

int dvkFillTemplateImages(DVKDoc*, DVKPage*, DVKTemplateFill*) { return dvkErrorNotInVersion("dvkFillTemplateImages"); }
