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
  DVKHttpRequest* request = nullptr;  // the transfer under way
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
  download->size = dvkUrlGetSize(download->request ? download->request->handle : nullptr);
  if (download->size >= 0) return true;
  download->failure = DVK_ERR_READ_FAILED;
  return false;
}

size_t writeBlock(void* user, const char* data, size_t n) {
  Download* download = static_cast<Download*>(user);
  if (download->progress && !checkSize(download)) return 0;
  if (n && fwrite(data, 1, n, download->file) != n) {
    DVKERR(DVK_ERR_WRITE_FAILED, "Write failed on '%s'; reason '%s'", download->tempPath, strerror(errno));
    download->failure = DVK_ERR_WRITE_FAILED;
    return 0;
  }
  download->received += static_cast<int64_t>(n);
  DVKProgress* progress = download->progress;
  if (!progress) return n;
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

int cancelled(void* user) { return dvkProgressCancelled(static_cast<Download*>(user)->progress); }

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

int transfer(Download* download, const char* url) {
  DVKHttpRequest request;
  request.url = url;
  // An error page is not the resource: it never reaches the file.
  request.failOnStatus = true;
  request.userAgent = "Dravik Technology";
  request.sink = writeBlock;
  request.sinkUser = download;
  if (download->progress) {
    request.stop = cancelled;
    request.stopUser = download;
  }
  download->request = &request;
  int result = dvkHttpRequest(&request);
  download->request = nullptr;
  if (download->failure) {
    // The sink's own error stands.
    if (dvkErrorGetCode() != download->failure) {
      dvkErrorClear();
      DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("The transfer was cancelled"));
    }
    return download->failure;
  }
  if (result == DVK_ERR_HTTP || result == DVK_ERR_TIMEOUT) {
    DVKLOG("(%d) %s", request.curlResult, curl_easy_strerror(static_cast<CURLcode>(request.curlResult)));
    dvkErrorClear();
    if (request.curlResult == CURLE_HTTP_RETURNED_ERROR) {
      DVKERR(DVK_ERR_HTTP, "%s (HTTP %ld)", zpGStrTr("Unable to process URL request"), request.status);
      return DVK_ERR_HTTP;
    }
    if (request.received > 0 || request.curlResult == CURLE_PARTIAL_FILE || request.curlResult == CURLE_RECV_ERROR ||
        result == DVK_ERR_TIMEOUT) {
      DVKERR(DVK_ERR_READ_FAILED, "%s", zpGStrTr("The download stopped before the whole file had arrived"));
      return DVK_ERR_READ_FAILED;
    }
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", zpGStrTr("Unable to connect to the URL specified"));
    return DVK_ERR_OPEN_FAILED;
  }
  if (result != 0) return result;
  // An empty body never reached the sink.
  if (download->progress && !download->sizeKnown) {
    download->sizeKnown = true;
    download->size = request.expected;
    if (download->size < 0) {
      DVKERR(DVK_ERR_READ_FAILED, "%s", zpGStrTr("Unable to get size of file to download"));
      return DVK_ERR_READ_FAILED;
    }
  }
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
  if (!dvkHttpGlobalInit()) {
    dvkErrorClear();
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", zpGStrTr("Unable to create a connection to the internet"));
    return DVK_ERR_OPEN_FAILED;
  }
  std::string tempPath;
  download.file = createTemp(folder, &tempPath);
  if (!download.file) return DVK_ERR_OPEN_FAILED;
  download.tempPath = tempPath.c_str();
  int result = transfer(&download, url);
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
