// The font-example worker: see fontexamples.h.
#include "gui/shell/fontexamples.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkfontpreview.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpsysfonts.h"
#include "gui/dialogs/fontfamilies.h"
#include "gui/view/orvalounekdoc.h"
#include "pdf/setup/zpsetup.h"
#include "pdf/zpsettings.h"
#include "platform/appfolders.h"
#include "runtime/diag.h"
#include "runtime/dvkthreads.h"
#include "runtime/file.h"
#include "runtime/global.h"

const char16_t kFontExampleSample[] = u"ABfg27";

int renderFontExamples(const FontExampleJob& job, const std::atomic<bool>& stop, int* written) {
  *written = 0;
  Runway* runway = runwayCreate(nullptr);
  if (!runway) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  InitFontFolders();
  zpSetDefaultFontListFilter(zpFontEnumInstalled);
  ZPFontListFilter enumerator = zpGetFontListFilter();
  if (!job.fontFolders.empty()) {
    std::vector<const char*> folders;
    for (const std::string& f : job.fontFolders) folders.push_back(f.c_str());
    zpSetSystemFontPath(folders.data(), static_cast<int32_t>(folders.size()));
    enumerator = nullptr;
  }
  char cache[APP_PATH_SIZE] = "";
  if (!job.fontCache.empty()) snprintf(cache, sizeof cache, "%s", job.fontCache.c_str());
  else GetAppFile(APP_FILE_FONT_CACHE, cache);
  if (cache[0]) zpSetFontCacheFolder(cache);
  if (job.readingFonts) job.readingFonts(true);
  int32_t count = 0;
  ZPFontListEntry* list = zpSystemFontListGet(nullptr, &count, enumerator);
  if (job.readingFonts) job.readingFonts(false);
  int status = 0;
  for (int32_t i = 0; i < count && !stop.load(); i++) {
    const FontFace face = FontFaceAt(list, i);
    const std::string path = FontCachePath(job.folder, face.family.empty() ? "<Unknown>" : face.family, face.style);
    if (path.empty() || dvkFileExists(path.c_str())) continue;
    DVKDoc* doc = dvkDocOpen(runway, job.templatePath.c_str(), 0);
    if (!doc) {
      status = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
      break;
    }
    if (dvkMakePath(job.folder.c_str()) != 0) {
      dvkDocFree(doc);
      status = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
      break;
    }
    DVKFontPreview request{};
    request.doc = doc;
    request.list = list;
    request.count = count;
    request.index = i;
    request.width = FONT_EXAMPLE_WIDTH;
    request.height = FONT_EXAMPLE_HEIGHT;
    request.path = path.c_str();
    request.sample = kFontExampleSample;
    request.fontSize = 14;
    if (dvkPageRenderFontPreview(&request) == 0) ++*written;
    // A font that cannot be drawn leaves no picture; the next one is tried.
    dvkErrorClear();
    dvkDocFree(doc);
  }
  zpFontListFree(list, count);
  runwayFree(runway);
  return status;
}

FontExampleWorker::~FontExampleWorker() { Stop(); }

bool FontExampleWorker::Start(DVKGlobal* global, FontExampleJob job) {
  std::lock_guard<std::mutex> hold(m_cs);
  if (m_done || m_running) return false;
  if (m_thread.joinable()) m_thread.join();  // a worker that ended without being waited for
  m_job = std::move(job);
  m_stop = false;
  m_running = true;
  try {
    m_thread = std::thread([this, global] { Run(global); });
  } catch (const std::system_error&) {
    m_running = false;
    dvkErrorSet(__FILE__, __LINE__, 16, "%s", "Thread 1");
    return false;
  }
  return true;
}

void FontExampleWorker::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

bool FontExampleWorker::IsRunning() {
  std::lock_guard<std::mutex> hold(m_cs);
  return m_running;
}

bool FontExampleWorker::IsDone() {
  std::lock_guard<std::mutex> hold(m_cs);
  return m_done;
}

void FontExampleWorker::Run(DVKGlobal* global) {
  // Examples are a convenience: the thread yields the processor to everything else.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
  dvkGlobalAttach(global);
  int written = 0;
  int status = zpdInit();
  if (!status) {
    status = renderFontExamples(m_job, m_stop, &written);
    zpdTerm();
  }
  dvkErrorClear();
  if (global) dvkLockRemoveCurrentThread(global->lock);
  dvkGlobalSetThread(nullptr);
  {
    std::lock_guard<std::mutex> hold(m_cs);
    m_done = true;
    m_running = false;
  }
  if (m_job.finished) m_job.finished(status, written);
}
