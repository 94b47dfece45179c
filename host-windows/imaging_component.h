// The Windows Imaging Component, which reads the pictures the host lends and
// writes its PNG sheets. COM is started for the thread in main.
#pragma once

#include <windows.h>
#include <wincodec.h>

// The component's factory, or nullptr where the system has none.
inline IWICImagingFactory* CreateImagingFactory() {
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) {
    return nullptr;
  }
  return factory;
}

// Lets go of an object of the component, if there is one.
template <typename Interface>
void Release(Interface*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}
