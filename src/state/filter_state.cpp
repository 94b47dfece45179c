#include "state/filter_state.h"

#include <atomic>

#include "win32.h"

FilterState filterState;

std::size_t ImageBufferStride(std::int32_t width) {
  if (width < 1) return 0;
  return (static_cast<std::size_t>(width) * 3u + 3u) & ~static_cast<std::size_t>(3);
}

namespace {

// Set from BeginRun to EndRun: the state above belongs to one run at a time.
std::atomic<bool> runBegun{false};

void ReleaseRunLock() {
  if (filterState.runLocked != 0) ReleaseFileLock(filterState.runLock);
  filterState.runLocked = 0;
}

// Stores the host records and the picture's header, and allocates the buffer.
int AllocateImageBuffer(HostImage* image, HostCallbacks* callbacks) {
  filterState.hostCallbacks = callbacks;
  filterState.hostImage = image;
  filterState.imageWidth = image->width;
  filterState.imageHeight = image->height;

  BITMAPINFOHEADER& header = filterState.imageInfo.header;
  header = BITMAPINFOHEADER{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = image->width;
  header.biHeight = image->height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  filterState.imageInfo.colors[0] = RGBQUAD{};

  // A picture with no pixels, or one whose buffer the original could not have
  // held, is refused before the heap is asked; the size cannot wrap in 64 bits.
  if (image->width < 1 || image->height < 1) return 0;
  const std::size_t stride = ImageBufferStride(image->width);
  const std::size_t height = static_cast<std::size_t>(image->height);
  if (stride > kMaxImageBufferBytes / height) return 0;

  filterState.imageBuffer = static_cast<std::uint8_t*>(HeapAlloc(GetProcessHeap(), 0, stride * height));
  return filterState.imageBuffer != nullptr ? 1 : 0;
}

// The run's lock, unless this process holds it already. Returns 0 when the
// run must not go on without it.
int TakeRunLock() {
  filterState.lockProblem.reason[0] = '\0';
  if (filterState.runLocked != 0 || filterState.lockPath[0] == '\0') return 1;
  filterState.runLock = AcquireFileLock(filterState.lockPath, &filterState.lockProblem);
  filterState.runLocked = filterState.runLock != kNoFileLock ? 1 : 0;
  if (filterState.runLocked == 0 && filterState.lockProblem.folderWritable != FALSE) return 0;
  filterState.lockProblem.reason[0] = '\0';
  return 1;
}

}  // namespace

int BeginRun(HostImage* image, HostCallbacks* callbacks, RunRefusal* refusal) {
  RunRefusal unused = RunRefusal::none;
  if (refusal == nullptr) refusal = &unused;
  *refusal = RunRefusal::none;
  if (runBegun.exchange(true)) {
    *refusal = RunRefusal::runInProgress;
    return 0;
  }
  filterState.imageBuffer = nullptr;
  ForgetRunJpeg();
  if (image == nullptr) {
    runBegun.store(false);
    return 0;
  }
  if (TakeRunLock() == 0) {
    if (filterState.lockProblem.reason[0] != '\0') *refusal = RunRefusal::lock;
    runBegun.store(false);
    return 0;
  }
  if (AllocateImageBuffer(image, callbacks) == 0) {
    if (image->width >= 1 && image->height >= 1) *refusal = RunRefusal::pictureTooLarge;
    ReleaseRunLock();
    runBegun.store(false);
    return 0;
  }
  return 1;
}

void EndRun() {
  HeapFree(GetProcessHeap(), 0, filterState.imageBuffer);
  filterState.imageBuffer = nullptr;
  ForgetRunJpeg();
  ReleaseRunLock();
  runBegun.store(false);
}

int NoteRunJpeg(std::FILE* written, long length) {
  ForgetRunJpeg();
  if (length < 0 || IdentifyFileStream(written, &filterState.runJpegIdentity) == 0) return 0;
  filterState.runJpegLength = length;
  filterState.runJpegNoted = 1;
  return 1;
}

void ForgetRunJpeg() {
  filterState.runJpegLength = 0;
  filterState.runJpegNoted = 0;
}

std::FILE* OpenRunJpeg() {
  if (filterState.runJpegNoted == 0) return nullptr;
  std::FILE* file = OpenFileStream(filterState.tempJpegPath, "rbST");
  FileStreamIdentity opened{};
  if (file == nullptr || IdentifyFileStream(file, &opened) == 0 ||
      opened.volume != filterState.runJpegIdentity.volume || opened.index != filterState.runJpegIdentity.index ||
      FileStreamLength(file) != filterState.runJpegLength) {
    if (file != nullptr) std::fclose(file);
    return nullptr;
  }
  return file;
}
