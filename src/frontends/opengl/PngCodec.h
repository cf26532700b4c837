#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace varnisk::png {

// The program's own PNG coder, for systems without libpng (the Windows
// build): plain C++ over bytes in memory, no files.

// An 8-bit RGB PNG of width × height pixels from four bytes each (R, G, B,
// A; the alpha byte is dropped), the top row first. The pixels go into a
// zlib stream of fixed-Huffman deflate blocks. The caller checks the sizes.
std::vector<std::uint8_t> encode(int width, int height, std::span<const std::uint8_t> rgbaTopFirst);

// Any non-interlaced PNG (grey, RGB, palette, with alpha; 1 to 16 bits a
// sample) as 8-bit RGBA, the top row first. False when the bytes are no such
// picture, are damaged (CRC, Adler-32 or deflate errors) or would hold more
// than `limit` bytes of RGBA.
bool decode(std::span<const std::uint8_t> file, int& width, int& height, std::vector<std::uint8_t>& rgba,
            std::size_t limit);

// The checksums of the format, over `bytes` continuing from `start`.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t start = 0);
std::uint32_t adler32(std::span<const std::uint8_t> bytes, std::uint32_t start = 1);

// The raw deflate stream's bytes (no zlib header), or false when it is
// damaged or would inflate to more than `limit` bytes.
bool inflate(std::span<const std::uint8_t> deflate, std::vector<std::uint8_t>& out, std::size_t limit);

}  // namespace varnisk::png
