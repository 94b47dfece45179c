/*
 * Turns a picture file into tightly packed 24-bit pixels, bottom row first, for the host to lend.
 * ReadPicture looks at the first two bytes and sends the file down one of two paths: GDI for
 * bitmaps, the imaging component for the rest. Both paths go through CheckSize, which sizes the
 * buffer, before they copy pixels, and both leave an empty LentPicture and a message when they
 * fail. The imaging path needs COM started on the calling thread.
 */
#include "host-windows/picture_reader.h"

#include <windows.h>

#include <cstring>

#include "common/picture_input/picture_header.h"
#include "host-windows/command_line.h"
#include "host-windows/imaging_component.h"

namespace {

// The limits of brelvo's own picture reading: a side the JPEG library takes,
// and no more pixels than a sheet could ever carry.
int CheckSize(std::uint64_t width, std::uint64_t height, LentPicture& picture, std::string& error) {
  constexpr auto kSide = static_cast<std::uint64_t>(kMaxPictureSide);
  constexpr auto kPixels = static_cast<std::uint64_t>(kMaxPicturePixels);
  // The sides are tested before the product, so width * height is only formed from two values
  // within kSide.
  if (width == 0 || height == 0 || width > kSide || height > kSide || width * height > kPixels) {
    error = Joined({"the picture is ", std::to_string(width), " x ", std::to_string(height), " pixels; from 1 to ",
                    std::to_string(kSide), " on each side and ", std::to_string(kPixels / 1'000'000),
                    " million pixels in all are taken"});
    return 0;
  }
  picture.width = static_cast<std::int32_t>(width);
  picture.height = static_cast<std::int32_t>(height);
  // Three bytes a pixel and no padding between rows: row y starts at y * width * 3.
  picture.pixels.assign(static_cast<std::size_t>(width * height * 3), 0);
  picture.bottomRowFirst = true;
  return 1;
}

// Blend one channel over white: c * a + 255 * (1 - a), rounded, as the Linux
// host does.
std::uint8_t OverWhite(unsigned channel, unsigned alpha) {
  // Adding 127 before the division rounds to nearest: channel 200 at alpha 1 gives (200 + 64770 +
  // 127) / 255 = 255, where plain division would give 254. The largest sum, 65152, still gives
  // 255, so the cast loses nothing.
  return static_cast<std::uint8_t>((channel * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

// False has two meanings, told apart by error: it is set when the file cannot be opened, and left
// alone when the file is too short or starts with other bytes.
bool StartsWithBitmapMagic(const std::wstring& path, std::string& error) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Joined({"cannot read picture '", Utf8(path), "' (error ", std::to_string(GetLastError()), ")"});
    return false;
  }
  char magic[2] = {};
  DWORD got = 0;
  const BOOL read = ReadFile(file, magic, sizeof magic, &got, nullptr);
  CloseHandle(file);
  return read != FALSE && got == 2 && magic[0] == 'B' && magic[1] == 'M';
}

int ReadBitmapFile(const std::wstring& path, LentPicture& picture, std::string& error) {
  // LR_CREATEDIBSECTION keeps the file's own colours instead of mapping them to the display's.
  const HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (bitmap == nullptr) {
    error = Joined({"'", Utf8(path), "' is not a bitmap file the system can load"});
    return 0;
  }
  BITMAP facts{};
  int status = GetObjectW(bitmap, sizeof facts, &facts) != 0 ? 1 : 0;
  if (status == 0) error = Joined({"'", Utf8(path), "' gave no bitmap"});
  if (status == 1) status = CheckSize(static_cast<std::uint64_t>(facts.bmWidth),
                                      static_cast<std::uint64_t>(facts.bmHeight < 0 ? -facts.bmHeight : facts.bmHeight),
                                      picture, error);
  if (status == 1) {
    // 24-bit rows, bottom row first, each padded to four bytes.
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = picture.width;
    // A positive height asks GetDIBits for the bottom row first, the order bottomRowFirst
    // promises.
    format.bmiHeader.biHeight = picture.height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;
    format.bmiHeader.biCompression = BI_RGB;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
    // Rounds up to a multiple of four: 5 pixels make 15 bytes, and (15 + 3) & ~3 gives a stride of
    // 16.
    const std::size_t stride = (rowBytes + 3) & ~static_cast<std::size_t>(3);
    std::vector<std::uint8_t> padded(stride * static_cast<std::size_t>(picture.height));
    const HDC screen = GetDC(nullptr);
    const int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(picture.height), padded.data(), &format,
                                DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (lines != picture.height) {
      error = Joined({"the pixels of '", Utf8(path), "' could not be read"});
      status = 0;
    } else {
      for (std::int32_t y = 0; y < picture.height; ++y) {
        // Drops the padding; the row order already matches.
        std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * rowBytes,
                    padded.data() + static_cast<std::size_t>(y) * stride, rowBytes);
      }
    }
  }
  DeleteObject(bitmap);
  // CheckSize may already have set a size and a zeroed buffer, which must not pass for a picture
  // that was read.
  if (status == 0) picture = LentPicture{};
  return status;
}

// Each step of the chain runs only if those before it succeeded. The pointers start null, so the
// releases at the end serve every way out. Only the file's first frame is read.
int ReadImagingFile(const std::wstring& path, LentPicture& picture, std::string& error) {
  IWICImagingFactory* factory = CreateImagingFactory();
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  UINT width = 0;
  UINT height = 0;
  int status = 0;
  if (factory == nullptr) {
    error = "the Windows Imaging Component is not available";
  } else if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                       WICDecodeMetadataCacheOnDemand, &decoder))) {
    error = Joined({"'", Utf8(path), "' is not a BMP, PNG or JPEG file"});
  } else if (FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
             FAILED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                          0.0, WICBitmapPaletteTypeCustom)) ||
             FAILED(converter->GetSize(&width, &height))) {
    error = Joined({"the pixels of '", Utf8(path), "' could not be decoded"});
  } else if (CheckSize(width, height, picture, error) == 1) {
    const UINT stride = width * 4;
    std::vector<std::uint8_t> topDown(static_cast<std::size_t>(stride) * height);
    if (FAILED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(topDown.size()), topDown.data()))) {
      error = Joined({"the pixels of '", Utf8(path), "' could not be decoded"});
    } else {
      for (UINT y = 0; y < height; ++y) {
        const std::uint8_t* in = topDown.data() + static_cast<std::size_t>(y) * stride;
        // The converter delivers the top row first, so rows are flipped: with height 3, row 0 goes
        // to row 2.
        std::uint8_t* out = picture.pixels.data() + static_cast<std::size_t>(height - 1 - y) * width * 3;
        for (UINT x = 0; x < width; ++x, in += 4, out += 3) {
          // Blue, green and red keep their order; the fourth byte, alpha, is used up by the blend.
          out[0] = OverWhite(in[0], in[3]);
          out[1] = OverWhite(in[1], in[3]);
          out[2] = OverWhite(in[2], in[3]);
        }
      }
      status = 1;
    }
  }
  Release(converter);
  Release(frame);
  Release(decoder);
  Release(factory);
  if (status == 0) picture = LentPicture{};
  return status;
}

}  // namespace

int ReadPicture(const std::wstring& path, LentPicture& picture, std::string& error) {
  picture = LentPicture{};
  // Must be empty before the magic test, since a message found afterwards means the file could not
  // be opened.
  error.clear();
  // A file that starts with BM but fails to load is not tried again with the imaging component.
  if (StartsWithBitmapMagic(path, error)) return ReadBitmapFile(path, picture, error);
  if (!error.empty()) return 0;
  return ReadImagingFile(path, picture, error);
}
