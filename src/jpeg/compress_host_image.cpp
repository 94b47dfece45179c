#include "jpeg/compress_host_image.h"

#include <cstdint>
#include <cstdio>

#include "jpeg/jpeg_library.h"
#include "jpeg/row_fetch_call.h"
#include "portable_calls.h"
#include "settings/filter_settings.h"
#include "state/filter_state.h"
#include "win32.h"

namespace {

constexpr JOCTET kProtectComment[] = {'c', 'o', 'p', 'y', '=', '"', 'N', 'O', '"'};

// Everything that the error way must reach lives here, in the caller's
// frame, so a jump back from the library finds it intact.
struct CompressionJob {
  jpeg_compress_struct library;
  JpegErrors errors;
  std::FILE* file;
  std::uint8_t* row;
  std::int32_t width;
  std::int32_t height;
  FetchRowFunction fetchRow;
  int finished;  // set once the library has finished the file
};

// The library calls, in order, from the settings up to the finish.
void CompressRows(CompressionJob& job) {
  jpeg_compress_struct& library = job.library;
  jpeg_stdio_dest(&library, job.file);

  library.image_width = static_cast<JDIMENSION>(job.width);
  library.image_height = static_cast<JDIMENSION>(job.height);
  library.input_components = 3;
  // The host's rows are blue, green, red: the library reads them as they are.
  library.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&library);
  jpeg_set_quality(&library, filterSettings.quality, TRUE);

  // Luminance sampling; the chroma components keep the defaults' 1 by 1.
  library.comp_info[0].h_samp_factor = filterSettings.sampling == 0 ? 1 : 2;
  library.comp_info[0].v_samp_factor = filterSettings.sampling == 2 ? 2 : 1;
  library.smoothing_factor = filterSettings.smoothing;
  library.dct_method = JDCT_ISLOW;
  if (filterSettings.grayscale != 0) jpeg_set_colorspace(&library, JCS_GRAYSCALE);
  if (filterSettings.progressive != 0) jpeg_simple_progression(&library);
  library.write_JFIF_header = FALSE;
  library.write_Adobe_marker = FALSE;

  jpeg_start_compress(&library, TRUE);
  if (filterSettings.protect != 0) {
    jpeg_write_marker(&library, JPEG_COM, kProtectComment, sizeof kProtectComment);
  }
  while (library.next_scanline < library.image_height) {
    const std::int32_t y = static_cast<std::int32_t>(library.next_scanline);
    CallFetchRow(job.fetchRow, y, 0, job.width - 1, job.row, 0);
    JSAMPROW scanline = job.row;
    jpeg_write_scanlines(&library, &scanline, 1);
  }
  jpeg_finish_compress(&library);
}

// Makes the library object, compresses into the open file and destroys the
// object again, on the way through as on the library's error. Returns 1 when
// the library finished the file, 0 when it raised an error. The file stays
// open either way.
int RunCompression(CompressionJob& job) {
  job.library.err = SetUpJpegErrors(job.errors, JpegWarnings::counted);
  if (setjmp(job.errors.jump) == 0) {
    jpeg_create_compress(&job.library);
    CompressRows(job);
    job.finished = 1;
  }
  jpeg_destroy_compress(&job.library);
  return job.finished;
}

// Compresses into a new temporary file and closes it. Returns its length when
// it was written whole, 0 otherwise, with no file left behind.
long WriteTemporaryFile(CompressionJob& job) {
  job.file = OpenFileStream(filterState.tempJpegPath, "wbST");
  if (job.file == nullptr) return 0;
  long length = RunCompression(job) != 0 ? std::ftell(job.file) : -1;
  if (length > 0 && NoteRunJpeg(job.file, length) == 0) length = -1;
  if (std::fclose(job.file) != 0) length = -1;
  if (length > 0) return length;
  // A file cut short by a failure would later be exported as if it were whole.
  RemoveFileAt(filterState.tempJpegPath);
  return 0;
}

}  // namespace

int CompressHostImage() {
  // Until this call has written the file whole, the run has no JPEG to export.
  ForgetRunJpeg();
  const HostImage* image = filterState.hostImage;
  const HostCallbacks* callbacks = filterState.hostCallbacks;
  if (image == nullptr || callbacks == nullptr || callbacks->fetchRow == nullptr) return 0;
  // A picture without pixels cannot be compressed; no file is touched.
  if (image->width < 1 || image->height < 1) return 0;

  CompressionJob job{};
  job.width = image->width;
  job.height = image->height;
  job.fetchRow = callbacks->fetchRow;
  job.row = static_cast<std::uint8_t*>(
      HeapAlloc(GetProcessHeap(), 0, static_cast<std::size_t>(job.width) * 3));
  if (job.row == nullptr) return 0;
  const long written = WriteTemporaryFile(job);
  if (written == 0) ForgetRunJpeg();
  HeapFree(GetProcessHeap(), 0, job.row);
  return filterState.runJpegLength != 0 ? 1 : 0;
}
