/*
 * Reads a bitmap into 24-bit rows and writes them as a BMP or PNG file. WriteSheetFile has
 * ReadRows fill a Rows24, passes it to one of the two writers, which writes to a temporary name,
 * and moves the finished file to its place. CheckSheetPathWritable tries the same temporary name,
 * so it can be called before there is any sheet. The PNG way needs COM started on the calling
 * thread.
 */
#include "host-windows/sheet_writer.h"

#include <cstdint>
#include <vector>

#include "host-windows/imaging_component.h"

namespace {

// The suffix goes after the whole name, so sheet.png becomes sheet.png.part in the same folder,
// and the final move is a rename rather than a copy between volumes.
std::wstring PartPath(const std::wstring& path) { return path + L".part"; }

std::string SystemError(DWORD code) { return Joined({"error ", std::to_string(code)}); }

// Top-down rows of blue, green, red, each padded to four bytes.
struct Rows24 {
  // ReadRows keeps bytes at exactly stride * height; both writers compute offsets and sizes from
  // that.
  int width = 0;
  int height = 0;
  UINT stride = 0;
  std::vector<std::uint8_t> bytes;
};

// Only reads the bitmap; the handle stays the caller's to delete.
int ReadRows(HBITMAP bitmap, Rows24& rows, std::string& error) {
  BITMAP facts{};
  if (GetObjectW(bitmap, sizeof facts, &facts) == 0 || facts.bmWidth <= 0 || facts.bmHeight == 0) {
    error = "the clipboard holds no usable bitmap";
    return 0;
  }
  rows.width = facts.bmWidth;
  rows.height = facts.bmHeight < 0 ? -facts.bmHeight : facts.bmHeight;
  // Rounds the row up to four bytes: 10 pixels are 30 bytes, and 33 with the low two bits cleared
  // is 32.
  rows.stride = (static_cast<UINT>(rows.width) * 3 + 3) & ~3u;
  rows.bytes.assign(static_cast<std::size_t>(rows.stride) * static_cast<std::size_t>(rows.height), 0);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = rows.width;
  // The minus sign makes GetDIBits deliver the top row first, the order in which WritePixels takes
  // rows; WriteBmp reverses it again.
  format.bmiHeader.biHeight = -rows.height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 24;
  format.bmiHeader.biCompression = BI_RGB;
  const HDC screen = GetDC(nullptr);
  const int lines =
      GetDIBits(screen, bitmap, 0, static_cast<UINT>(rows.height), rows.bytes.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (lines != rows.height) {
    error = "the sheet's pixels could not be read from the clipboard's bitmap";
    return 0;
  }
  return 1;
}

// A short write counts as a failure too. The size must fit a DWORD; the callers pass a header or a
// single row.
int WriteAll(HANDLE file, const void* data, std::size_t size) {
  DWORD written = 0;
  return WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) != FALSE && written == size ? 1 : 0;
}

// CREATE_ALWAYS empties a temporary file left from an earlier run, so no old bytes can trail the
// new ones.
int WriteBmp(const Rows24& rows, const std::wstring& path, std::string& error) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Joined({"cannot create '", Utf8(path), "' (", SystemError(GetLastError()), ")"});
    return 0;
  }
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = rows.width;
  header.biHeight = rows.height;  // bottom row first, as every reader expects
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(rows.bytes.size());
  BITMAPFILEHEADER fileHeader{};
  fileHeader.bfType = 0x4D42;  // "BM"
  // The pixels begin after both headers, at 14 + 40 = 54. A 10 x 10 sheet has 320 bytes of rows,
  // so bfSize is 374.
  fileHeader.bfOffBits = sizeof fileHeader + sizeof header;
  fileHeader.bfSize = fileHeader.bfOffBits + header.biSizeImage;
  int status = WriteAll(file, &fileHeader, sizeof fileHeader) && WriteAll(file, &header, sizeof header) ? 1 : 0;
  // Walks up from the last row because the rows are held top first. Each already has the padding
  // that BMP wants, so whole strides are written.
  for (int y = rows.height - 1; status == 1 && y >= 0; --y) {
    status = WriteAll(file, rows.bytes.data() + static_cast<std::size_t>(y) * rows.stride, rows.stride);
  }
  // The file was opened without sharing, so it must be closed before WriteSheetFile can move or
  // delete it.
  if (CloseHandle(file) == FALSE) status = 0;
  if (status == 0) error = Joined({"could not write all of '", Utf8(path), "'"});
  return status;
}

// The steps must keep this order: stream, encoder, frame, pixels, then the frame's commit before
// the encoder's. The first failure skips the rest, leaves status 0 and falls through to the
// releases.
int WritePng(const Rows24& rows, const std::wstring& path, std::string& error) {
  IWICImagingFactory* factory = CreateImagingFactory();
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  IPropertyBag2* properties = nullptr;
  WICPixelFormatGUID pixelFormat = GUID_WICPixelFormat24bppBGR;
  int status = 0;
  if (factory == nullptr) {
    error = "the Windows Imaging Component is not available to write PNG files";
  } else if (FAILED(factory->CreateStream(&stream)) ||
             FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE))) {
    error = Joined({"cannot create '", Utf8(path), "'"});
  } else if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
             FAILED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) ||
             FAILED(encoder->CreateNewFrame(&frame, &properties)) || FAILED(frame->Initialize(properties)) ||
             FAILED(frame->SetSize(static_cast<UINT>(rows.width), static_cast<UINT>(rows.height))) ||
             FAILED(frame->SetPixelFormat(&pixelFormat)) || pixelFormat != GUID_WICPixelFormat24bppBGR) {
    // SetPixelFormat may answer with another format that the encoder prefers. The rows are laid
    // out as 24-bit BGR, so any other answer is refused rather than written with wrong colours.
    error = "the PNG encoder does not take the sheet";
  } else if (FAILED(frame->WritePixels(static_cast<UINT>(rows.height), rows.stride,
                                       static_cast<UINT>(rows.bytes.size()),
                                       const_cast<BYTE*>(rows.bytes.data()))) ||
             FAILED(frame->Commit()) || FAILED(encoder->Commit())) {
    error = Joined({"could not write all of '", Utf8(path), "'"});
  } else {
    status = 1;
  }
  // The stream keeps the file open until it is released, so this must happen before the caller
  // moves or deletes the file.
  Release(properties);
  Release(frame);
  Release(encoder);
  Release(stream);
  Release(factory);
  return status;
}

}  // namespace

int WriteSheetFile(HBITMAP bitmap, const std::wstring& path, SheetFormat format, int& width, int& height,
                   std::string& error) {
  Rows24 rows;
  if (ReadRows(bitmap, rows, error) == 0) return 0;
  const std::wstring part = PartPath(path);
  const int written = format == SheetFormat::bmp ? WriteBmp(rows, part, error) : WritePng(rows, part, error);
  if (written == 0) {
    // Removes what a failed writer left behind; path itself has not been touched yet, so an older
    // sheet there survives.
    DeleteFileW(part.c_str());
    return 0;
  }
  if (MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) == FALSE) {
    error = Joined({"cannot put the sheet at '", Utf8(path), "' (", SystemError(GetLastError()), ")"});
    DeleteFileW(part.c_str());
    return 0;
  }
  // The size is handed out only once the file is in place; on failure the caller's values stay as
  // they were.
  width = rows.width;
  height = rows.height;
  return 1;
}

int CheckSheetPathWritable(const std::wstring& path, std::string& error) {
  const std::wstring part = PartPath(path);
  // OPEN_ALWAYS, unlike CREATE_ALWAYS, leaves the contents of an existing file alone, so the trial
  // changes nothing in it.
  const HANDLE file =
      CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Joined({"cannot write the sheet to '", Utf8(path), "' (", SystemError(GetLastError()), ")"});
    return 0;
  }
  // With OPEN_ALWAYS a successful open reports through the last error whether the file was there
  // before. It must be read before CloseHandle can change it, and it keeps the trial from deleting
  // a file it did not make.
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  CloseHandle(file);
  if (!existed) DeleteFileW(part.c_str());
  return 1;
}
