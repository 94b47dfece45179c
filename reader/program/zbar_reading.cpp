// zbar's header carries a C++ wrapper that throws, so this file alone is built
// with exceptions; nothing here throws or lets one through.
#include <zbar.h>

#include "reader/program/zbar_reading.h"

namespace {

void CollectPlaces(const zbar::zbar_symbol_t* symbol, ZbarFindings& findings) {
  // A joined set is located as a whole; its components are the symbols.
  const zbar::zbar_symbol_t* component = zbar::zbar_symbol_first_component(symbol);
  if (component != nullptr) {
    for (; component != nullptr; component = zbar::zbar_symbol_next(component)) CollectPlaces(component, findings);
    return;
  }
  if (zbar::zbar_symbol_get_loc_size(symbol) != 4) return;
  Quad place;
  for (unsigned i = 0; i < 4; ++i) {
    place.corner[i] = {static_cast<double>(zbar::zbar_symbol_get_loc_x(symbol, i)),
                       static_cast<double>(zbar::zbar_symbol_get_loc_y(symbol, i))};
  }
  findings.places.push_back(place);
}

}  // namespace

int ReadWithZbar(const LumPicture& picture, ZbarFindings& findings) {
  if (!IsWholePicture(picture)) return 0;
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  if (scanner == nullptr) return 0;
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  // Without binary mode zbar converts the payload to text.
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
  zbar::zbar_image_t* image = zbar::zbar_image_create();
  if (image == nullptr) {
    zbar::zbar_image_scanner_destroy(scanner);
    return 0;
  }
  zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image, static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height));
  // No cleanup handler: the pixels stay the picture's.
  zbar::zbar_image_set_data(image, picture.pixels.data(), picture.pixels.size(), nullptr);
  int any = 0;
  if (zbar::zbar_scan_image(scanner, image) > 0) {
    for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image); s; s = zbar::zbar_symbol_next(s)) {
      const zbar::zbar_symbol_type_t type = zbar::zbar_symbol_get_type(s);
      if (type != zbar::ZBAR_QRCODE && type != zbar::ZBAR_PARTIAL) continue;
      any = 1;
      // Only a complete set's joined bytes are exact; the pieces of an
      // incomplete one come back with stray bytes.
      if (type == zbar::ZBAR_QRCODE) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(zbar::zbar_symbol_get_data(s));
        findings.joinedSets.emplace_back(data, data + zbar::zbar_symbol_get_data_length(s));
      }
      CollectPlaces(s, findings);
    }
  }
  zbar::zbar_image_destroy(image);
  zbar::zbar_image_scanner_destroy(scanner);
  return any;
}
