#include "runtime/url.h"
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/http.h"

namespace {
constexpr int kProgressLevel = 1;

// State shared with the libcurl callbacks of one download.
struct Download {
  CURL* handle = nullptr;
  FILE* file = nullptr;
  const char* tempPath = nullptr;
  DVKProgress* progress = nullptr;
  std::string message;    // "Downloading file NAME..."
  bool sizeKnown = false;
  int64_t size = 0;
  int64_t received = 0;
  double percentSum = 0;
  int failure = 0;        // the code a callback stopped the transfer with (its error is recorded)
};

// Reads the length once the headers are in; with a progress object a resource without one
// cannot be shown and is refused.
bool checkSize(Download* download) {
  if (download->sizeKnown) return true;
  download->sizeKnown = true;
  download->size = dvkUrlGetSize(download->handle);
  if (download->size >= 0) return true;
  download->failure = DVK_ERR_READ_FAILED;
  return false;
}

size_t writeBlock(void* data, size_t size, size_t count, void* user) {
  Download* download = static_cast<Download*>(user);
  size_t n = size * count;  // libcurl always passes size 1
  if (download->progress && !checkSize(download)) return 0;
  if (n && fwrite(data, 1, n, download->file) != n) {
    DVKERR(DVK_ERR_WRITE_FAILED, "Write failed on '%s'; reason '%s'", download->tempPath, strerror(errno));
    download->failure = DVK_ERR_WRITE_FAILED;
    return 0;
  }
  download->received += static_cast<int64_t>(n);
  DVKProgress* progress = download->progress;
  if (!progress) return n;
  if (dvkProgressCancelled(progress)) {
    download->failure = DVK_ERR_CANCEL;
    return 0;
  }
  double step = download->size > 0 ? 100.0 * static_cast<double>(n) / static_cast<double>(download->size) : 100.0;
  download->percentSum += step;
  if (download->percentSum >= 1)
    dvkProgressShowPercent(progress, kProgressLevel, download->message.c_str(), 100,
                           static_cast<int64_t>(download->percentSum > 100 ? 100 : download->percentSum));
  if (dvkProgressStep(progress, static_cast<float>(step))) {
    download->failure = DVK_ERR_CANCEL;
    return 0;
  }
  return n;
}

// Called by libcurl about once a second even while no data arrives, so a stalled transfer can
// be cancelled too.
int transferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Download* download = static_cast<Download*>(user);
  if (!dvkProgressCancelled(download->progress)) return 0;
  download->failure = DVK_ERR_CANCEL;
  return 1;
}

// The mode a newly created file gets (0666 less the process's umask), read without changing the
// umask, which other threads may rely on.
mode_t newFileMode() {
  mode_t mask = 077;
  if (FILE* status = fopen("/proc/self/status", "re")) {
    char line[256];
    while (fgets(line, sizeof line, status))
      if (!strncmp(line, "Umask:", 6)) {
        mask = static_cast<mode_t>(strtoul(line + 6, nullptr, 8)) & 0777;
        break;
      }
    fclose(status);
  }
  return 0666 & ~mask;
}

// Creates the temporary file beside the target, so the final rename never crosses file systems.
FILE* createTemp(const std::string& folder, std::string* tempPath) {
  std::string pattern = folder + "/mvtv" + std::to_string(getpid()) + "-XXXXXX";
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("%s: %s"), strerror(errno), pattern.c_str());
    return nullptr;
  }
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("%s: %s"), strerror(errno), pattern.c_str());
    close(fd);
    unlink(pattern.c_str());
    return nullptr;
  }
  *tempPath = pattern;
  return file;
}

// Flushes the data to the disk before the rename, so a crash never leaves a short target.
int finishFile(Download* download) {
  FILE* file = download->file;
  download->file = nullptr;
  int fd = fileno(file);
  bool written = fflush(file) == 0 && fsync(fd) == 0 && fchmod(fd, newFileMode()) == 0;
  int code = errno;
  if (fclose(file) != 0 && written) {
    written = false;
    code = errno;
  }
  if (written) return 0;
  DVKERR(DVK_ERR_WRITE_FAILED, "Write failed on '%s'; reason '%s'", download->tempPath, strerror(code));
  return DVK_ERR_WRITE_FAILED;
}

// The code of a transfer that libcurl ended with an error of its own.
int transferFailed(CURL* handle, CURLcode result, int64_t received, const char* detail) {
  DVKLOG("(%d) %s", static_cast<int>(result), detail[0] ? detail : curl_easy_strerror(result));
  if (result == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    DVKERR(DVK_ERR_HTTP, "%s (HTTP %ld)", zpGStrTr("Unable to process URL request"), status);
    return DVK_ERR_HTTP;
  }
  if (received > 0 || result == CURLE_PARTIAL_FILE || result == CURLE_RECV_ERROR) {
    DVKERR(DVK_ERR_READ_FAILED, "%s", zpGStrTr("The download stopped before the whole file had arrived"));
    return DVK_ERR_READ_FAILED;
  }
  DVKERR(DVK_ERR_OPEN_FAILED, "%s", zpGStrTr("Unable to connect to the URL specified"));
  return DVK_ERR_OPEN_FAILED;
}

int transfer(Download* download, const char* url, char* errorText) {
  CURL* handle = download->handle;
  CURLcode result = static_cast<CURLcode>(dvkHttpSetCommonOptions(handle));
  // An error page is not the resource: it never reaches the file.
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_USERAGENT, "Dravik Technology");
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_URL, url);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeBlock);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(download));
  if (result == CURLE_OK && download->progress) {
    result = curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, transferInfo);
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(download));
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  }
  if (result == CURLE_OK) result = curl_easy_perform(handle);
  if (download->failure) return download->failure;
  if (result != CURLE_OK) return transferFailed(handle, result, download->received, errorText);
  // An empty body never reached the write function.
  if (download->progress && !checkSize(download)) return download->failure;
  return 0;
}
}  // namespace

int64_t dvkUrlGetSize(CURL* handle) {
  curl_off_t length = -1;
  if (!handle || curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
    DVKERR(DVK_ERR_READ_FAILED, "%s", zpGStrTr("Unable to get size of file to download"));
    return -1;
  }
  return static_cast<int64_t>(length);
}

int dvkUrlDownload(const char* url, const char* path, DVKProgress* progress) {
  dvkErrorClear();
  if (!url || !path) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", zpGStrTr("Missing arguments"));
    return DVK_ERR_MISSING_ARGS;
  }
  const char* slash = strrchr(path, '/');
  std::string folder = !slash ? "." : slash == path ? "/" : std::string(path, static_cast<size_t>(slash - path));
  const char* name = slash ? slash + 1 : path;

  Download download;
  download.progress = progress;
  if (progress) {
    char message[1024];
    snprintf(message, sizeof message, zpGStrTr("Downloading file %s..."), name);
    download.message = message;
    dvkProgressShowPercent(progress, kProgressLevel, message, 100, 0);
  }
  download.handle = dvkHttpGlobalInit() ? curl_easy_init() : nullptr;
  if (!download.handle) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", zpGStrTr("Unable to create a connection to the internet"));
    return DVK_ERR_OPEN_FAILED;
  }
  std::string tempPath;
  download.file = createTemp(folder, &tempPath);
  if (!download.file) {
    curl_easy_cleanup(download.handle);
    return DVK_ERR_OPEN_FAILED;
  }
  download.tempPath = tempPath.c_str();
  char errorText[CURL_ERROR_SIZE] = "";
  int result = transfer(&download, url, errorText);
  curl_easy_cleanup(download.handle);
  if (result == 0) result = finishFile(&download);
  if (result == 0 && dvkRename(path, tempPath.c_str()) != 0) result = DVK_ERR_OPEN_FAILED;
  if (result != 0) {
    if (download.file) fclose(download.file);
    unlink(tempPath.c_str());
    return result;
  }
  if (progress) {
    dvkProgressShowPercent(progress, kProgressLevel, download.message.c_str(), 100, 100);
    // Steps are per cent, so the last one completes a hundred whatever rounding left over.
    dvkProgressStep(progress, 100 - dvkProgressGetDone(progress));
  }
  return 0;
}
