// Drawing contexts and bitmap sections: creation, selection, deletion and what
// GetObjectA reports. Handles are numbers that are never reused, so a stale
// handle fails every call instead of reaching a newer object.
#include "gdi_objects.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "fault_points.h"

namespace {

// Keeps bitmaps and contexts in two maps under one mutex, with handles as keys. CreateDIBSection
// allocates the pixels, and SelectObject ties a bitmap to a context by recording the link on both
// sides. A bitmap can be deleted only once no context holds it, so it must first be swapped out or
// its context deleted. FindDrawTarget follows the link from a context to the pixels for the
// drawing calls.
constexpr std::int64_t kMaxSectionBytes = std::int64_t{256} << 20;

// Owns its pixels, which come from calloc and are released in DeleteObject. selectedInto mirrors
// the context's selected field, so the two must change together.
struct BitmapRecord {
  BITMAPINFOHEADER header{};
  std::uint8_t* pixels = nullptr;
  std::int64_t stride = 0;
  std::uintptr_t selectedInto = 0;  // the context holding it, or 0
};

struct ContextRecord {
  std::uintptr_t selected = 0;  // a bitmap handle, or the stock bitmap
};

// The 1 by 1 monochrome bitmap that every new context holds.
constexpr std::uintptr_t kStockBitmap = 0x10;

// Guards both maps and nextHandle. It is not recursive, so code that holds it must not call
// another function here that takes it.
std::mutex tableLock;
std::map<std::uintptr_t, BitmapRecord> bitmaps;
std::map<std::uintptr_t, ContextRecord> contexts;
// Starts above kStockBitmap, so no new handle can equal the stock one.
std::uintptr_t nextHandle = 0x10000;

// The caller holds tableLock.
std::uintptr_t NewHandle() {
  const std::uintptr_t handle = nextHandle;
  nextHandle += 0x10;
  return handle;
}

std::uintptr_t Key(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

template <typename Handle>
Handle AsHandle(std::uintptr_t key) {
  return reinterpret_cast<Handle>(key);
}

// Refuses what a section cannot be made from; fills the stride and the size.
bool SectionGeometry(const BITMAPINFOHEADER& header, std::int64_t* stride, std::int64_t* bytes) {
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biCompression != BI_RGB) return false;
  if (header.biBitCount != 24 && header.biBitCount != 32) return false;
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN) return false;
  // Widened before the sign is changed, so the negation is done in 64 bits.
  const std::int64_t height = header.biHeight < 0 ? -std::int64_t{header.biHeight} : header.biHeight;
  *stride = (std::int64_t{header.biWidth} * header.biBitCount + 31) / 32 * 4;
  // Divides instead of multiplying to test the total: a stride of 4096 allows 65536 rows. The
  // stride is above zero here because the width is.
  if (*stride > kMaxSectionBytes || height > kMaxSectionBytes / *stride) return false;
  *bytes = *stride * height;
  return true;
}

}  // namespace

HDC CreateCompatibleDC(HDC reference) {
  // Only a null reference is accepted, even if the one given is a live context.
  if (reference != nullptr) return nullptr;
  if (FaultPointFails(FaultPoint::allocation)) return nullptr;
  const std::lock_guard<std::mutex> hold(tableLock);
  const std::uintptr_t handle = NewHandle();
  contexts[handle].selected = kStockBitmap;
  return AsHandle<HDC>(handle);
}

BOOL DeleteDC(HDC dc) {
  const std::lock_guard<std::mutex> hold(tableLock);
  const auto found = contexts.find(Key(dc));
  if (found == contexts.end()) return FALSE;
  const auto held = bitmaps.find(found->second.selected);
  // The bitmap outlives the context and becomes free to be selected elsewhere or deleted. The
  // stock bitmap has no record, so there is nothing to release for it.
  if (held != bitmaps.end()) held->second.selectedInto = 0;
  contexts.erase(found);
  return TRUE;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  // Cleared first, so that every refusal below leaves the caller a null pointer.
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || offset != 0) return nullptr;
  std::int64_t stride = 0;
  std::int64_t bytes = 0;
  if (!SectionGeometry(info->bmiHeader, &stride, &bytes)) return nullptr;
  const std::lock_guard<std::mutex> hold(tableLock);
  // A context is optional, but one that is given must be live.
  if (dc != nullptr && contexts.find(Key(dc)) == contexts.end()) return nullptr;
  if (FaultPointFails(FaultPoint::allocation)) return nullptr;
  // The pixels start as zeros.
  auto* pixels = static_cast<std::uint8_t*>(std::calloc(1, static_cast<std::size_t>(bytes)));
  if (pixels == nullptr) return nullptr;
  const std::uintptr_t handle = NewHandle();
  BitmapRecord& record = bitmaps[handle];
  record.header = info->bmiHeader;
  // Only the plain header is copied, so its size must say so even when the caller passed a longer
  // one.
  record.header.biSize = sizeof(BITMAPINFOHEADER);
  record.header.biSizeImage = static_cast<DWORD>(bytes);
  record.pixels = pixels;
  record.stride = stride;
  // The caller may write through this pointer but does not own it; it lasts until DeleteObject
  // frees the bitmap.
  if (bits != nullptr) *bits = pixels;
  return AsHandle<HBITMAP>(handle);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  const std::lock_guard<std::mutex> hold(tableLock);
  const auto context = contexts.find(Key(dc));
  if (context == contexts.end()) return nullptr;
  const std::uintptr_t wanted = Key(object);
  const std::uintptr_t previous = context->second.selected;
  // Must come before the selectedInto test, which would refuse a bitmap that this same context
  // already holds.
  if (wanted == previous) return AsHandle<HGDIOBJ>(previous);
  BitmapRecord* incoming = nullptr;
  if (wanted != kStockBitmap) {
    const auto found = bitmaps.find(wanted);
    // A bitmap can be in one context at a time. Refusing here, before anything is changed, leaves
    // the old selection whole.
    if (found == bitmaps.end() || found->second.selectedInto != 0) return nullptr;
    incoming = &found->second;
  }
  const auto outgoing = bitmaps.find(previous);
  if (outgoing != bitmaps.end()) outgoing->second.selectedInto = 0;
  if (incoming != nullptr) incoming->selectedInto = context->first;
  context->second.selected = wanted;
  return AsHandle<HGDIOBJ>(previous);
}

BOOL DeleteObject(HGDIOBJ object) {
  const std::lock_guard<std::mutex> hold(tableLock);
  // Reports success for the stock bitmap but keeps it, since new contexts go on using it.
  if (Key(object) == kStockBitmap) return TRUE;
  const auto found = bitmaps.find(Key(object));
  if (found == bitmaps.end() || found->second.selectedInto != 0) return FALSE;
  std::free(found->second.pixels);
  bitmaps.erase(found);
  return TRUE;
}

// Nothing is pending: the drawing calls write straight into the pixels.
BOOL GdiFlush() { return TRUE; }

int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
  const std::lock_guard<std::mutex> hold(tableLock);
  BITMAP bitmap{};
  DIBSECTION dib{};
  const bool isStock = Key(object) == kStockBitmap;
  const auto found = bitmaps.find(Key(object));
  if (isStock) {
    // One pixel of one bit takes a row of 2 bytes, and there are no pixels to point at.
    bitmap = BITMAP{0, 1, 1, 2, 1, 1, nullptr};
  } else if (found != bitmaps.end()) {
    const BitmapRecord& record = found->second;
    bitmap.bmWidth = record.header.biWidth;
    bitmap.bmHeight = record.header.biHeight < 0 ? -record.header.biHeight : record.header.biHeight;
    bitmap.bmWidthBytes = static_cast<LONG>(record.stride);
    bitmap.bmPlanes = 1;
    bitmap.bmBitsPixel = record.header.biBitCount;
    bitmap.bmBits = record.pixels;
    dib.dsBm = bitmap;
    dib.dsBmih = record.header;
  } else {
    return 0;
  }
  // A null out asks for the size needed, which for a section is that of DIBSECTION. A buffer too
  // small for that gets just the BITMAP part, and one too small even for BITMAP gets 0.
  const bool wantsSection = !isStock && (out == nullptr || size >= static_cast<int>(sizeof(DIBSECTION)));
  const int written = wantsSection ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
  if (out == nullptr) return written;
  if (size < written) return 0;
  if (wantsSection) {
    std::memcpy(out, &dib, sizeof dib);
  } else {
    std::memcpy(out, &bitmap, sizeof bitmap);
  }
  return written;
}

// Copies the geometry out under the lock, but the pixel pointer remains the bitmap's own. A
// context holding the stock bitmap gives false, as that bitmap is not in the map.
bool FindDrawTarget(HDC dc, DrawTarget* target) {
  const std::lock_guard<std::mutex> hold(tableLock);
  const auto context = contexts.find(Key(dc));
  if (context == contexts.end()) return false;
  const auto found = bitmaps.find(context->second.selected);
  if (found == bitmaps.end()) return false;
  const BitmapRecord& record = found->second;
  target->pixels = record.pixels;
  target->width = record.header.biWidth;
  target->bottomUp = record.header.biHeight > 0;
  target->height = target->bottomUp ? record.header.biHeight : -record.header.biHeight;
  target->bytesPerPixel = record.header.biBitCount / 8;
  target->stride = record.stride;
  return true;
}

// Counts sections not yet deleted, selected or not; the stock bitmap is left out.
std::int64_t CountLiveGdiBitmaps() {
  const std::lock_guard<std::mutex> hold(tableLock);
  return static_cast<std::int64_t>(bitmaps.size());
}

std::int64_t CountLiveGdiContexts() {
  const std::lock_guard<std::mutex> hold(tableLock);
  return static_cast<std::int64_t>(contexts.size());
}
