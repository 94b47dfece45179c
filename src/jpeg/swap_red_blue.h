// The colour order between the host and the library: the host's pixels are
// blue, green, red, the library's red, green, blue.
#pragma once

#include <cstddef>
#include <cstdint>

// Swaps the first and third byte of each of the count 3-byte pixels, in place.
// Touches no byte past the last pixel.
void SwapRedAndBlue(std::uint8_t* pixels, std::size_t count);
