// The process-wide values that one run of the filter shares between its stages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "interface/host_interface.h"
#include "win32.h"
#include "portable_calls.h"

// Each path holds the longest one the system takes, its zero included.
constexpr int kFilterPathLength = kLongestPathBytes;

// The preview picture's header: a 24-bit bottom-up bitmap header and one zero
// colour entry, handed with the pixels to the stretching blit.
struct ImageBufferInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[1];
};

struct FilterState {
  HINSTANCE moduleHandle;
  char settingsPath[kFilterPathLength];
  char tempJpegPath[kFilterPathLength];
  // The lock file beside them: a run holds its lock from BeginRun to EndRun,
  // so that two processes with the same library never share the two files.
  char lockPath[kFilterPathLength];
  std::int32_t runLocked;  // 1 while runLock is held
  FileLock runLock;
  // Why the last BeginRun refused the run for want of its lock; reason empty
  // when it did not.
  FileLockProblem lockProblem;

  // 1 once the settings have been loaded in this process: till then the
  // record holds the zeros of a library just loaded, not options of a run.
  std::int32_t settingsLoaded;

  HostImage* hostImage;
  HostCallbacks* hostCallbacks;
  std::int32_t imageWidth;
  std::int32_t imageHeight;

  // ImageBuffer: 24-bit pixels, blue green red, rows bottom-up, each row padded
  // to a multiple of 4 bytes.
  std::uint8_t* imageBuffer;
  ImageBufferInfo imageInfo;

  std::int32_t jpegLength;
  // Bytes of the temporary JPEG file that this run's last compression wrote
  // whole, or 0: only such a file is the run's own to export.
  std::int64_t runJpegLength;
  // Which file that was (when runJpegNoted is 1): only that file, never one
  // renamed onto its name since, is read back for the preview and the record.
  std::int32_t runJpegNoted;
  FileStreamIdentity runJpegIdentity;

  // Content record of the export run and what the segmentation derived from it.
  std::uint8_t* contentRecord;
  std::uint32_t recordLength;
  std::uint32_t dataCodewords;
  std::uint32_t symbolCount;
  std::uint8_t parity;
};

extern FilterState filterState;

// Row stride of the ImageBuffer: width * 3 rounded up to a multiple of 4,
// computed without 32-bit overflow; 0 for a width below 1.
std::size_t ImageBufferStride(std::int32_t width);

// The largest ImageBuffer a run allocates: the 32-bit original could never hold
// a block of 2 GiB or more, and a request that large is refused up front.
constexpr std::size_t kMaxImageBufferBytes = 0x7FFFFFFF;

// Why BeginRun gave no run, for the words the user is shown.
enum class RunRefusal {
  none,             // no picture, an empty one, or the wait for the lock was cancelled: nothing to say
  runInProgress,    // another run of this process (another thread's) holds the filter state
  pictureTooLarge,  // the ImageBuffer of a real picture could not be had
  lock,             // the lock could not be taken; lockProblem says why
};

// Stores the host records, fills imageInfo and allocates the ImageBuffer from
// the process heap. Returns 1, or 0 (and no buffer) when the buffer cannot be
// allocated: a width or height below 1, a size above kMaxImageBufferBytes, or
// a heap that says no. One run at a time owns the filter state in a process:
// while a run is begun and not ended, another BeginRun, from any thread,
// returns 0 at once and touches nothing of it. Before it allocates, it takes
// the lock of lockPath, waiting while another process's run holds it. Where
// the lock cannot be taken although the folder can be written, the run is
// refused: it returns 0 with lockProblem saying why, for two runs would share
// the settings file and the temporary JPEG. Without a lock path, or in a
// folder where nothing can be written at all, the run goes on unlocked
// (nothing can be written beside the library then either). The run owns no
// JPEG yet. On 0, refusal (when given) says why.
int BeginRun(HostImage* image, HostCallbacks* callbacks, RunRefusal* refusal = nullptr);

// Releases the ImageBuffer and the lock.
void EndRun();

// Notes the open stream, length bytes written whole, as the run's temporary
// JPEG. Returns 1, or 0 (the run then has no JPEG) when the file cannot be
// told apart from others.
int NoteRunJpeg(std::FILE* written, long length);

// The run has no temporary JPEG of its own (yet, or any more).
void ForgetRunJpeg();

// The run's temporary JPEG opened for reading: the very file NoteRunJpeg
// noted (a file renamed onto its name in a shared folder is another one), still
// of the length written. Returns the stream, or null for any other file or none.
std::FILE* OpenRunJpeg();
