// A PNG writer for palette images: signature, IHDR, PLTE, one zlib-compressed IDAT, IEND;
// every number big-endian, every chunk with its CRC.
#include <zlib.h>

#include <fstream>

#include "dump2png/dump2png.h"

namespace dump2png {

using Bytes = std::vector<std::uint8_t>;

// Appends the most significant byte first, as PNG requires: 640 is 0x00000280 and becomes 00 00 02
// 80.
static void PutU32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length field counts the data alone, but the CRC covers the type letters as well, so both are
// joined in one buffer before crc32 runs. The empty IEND chunk thus has length 0 and a CRC over
// its four letters. The type must have at least four characters.
static void Chunk(Bytes& out, const char* type, const Bytes& data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutU32(out, static_cast<std::uint32_t>(crc32(0L, typed.data(), static_cast<uInt>(typed.size()))));
}

bool WritePng(const std::string& path, const Picture& picture, std::string& error) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    Bytes header;
    PutU32(header, static_cast<std::uint32_t>(picture.width));
    PutU32(header, static_cast<std::uint32_t>(picture.height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit indices, palette, deflate, no filter, no interlace
    Chunk(out, "IHDR", header);

    Bytes palette;
    // Each 0xRRGGBB entry becomes three bytes in the order red, green, blue; the casts drop the
    // higher bits.
    for (std::uint32_t rgb : picture.palette)
        palette.insert(palette.end(), {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                       static_cast<std::uint8_t>(rgb)});
    // PNG requires the palette to come before the image data that refers to it.
    Chunk(out, "PLTE", palette);

    // Each scan line starts with its filter type, 0 (none).
    Bytes raw;
    // One extra byte per line holds the filter type: 640x400 pixels need 400 * 641 = 256,400
    // bytes.
    raw.reserve(static_cast<std::size_t>(picture.height) * static_cast<std::size_t>(picture.width + 1));
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        // The pixels must hold width * height entries, since lines are copied without a bounds
        // check.
        auto line = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width;
        raw.insert(raw.end(), line, line + picture.width);
    }
    // compressBound gives the largest size the result can have, so one call is enough. compress2
    // takes packedSize as the room available and replaces it with the length used, which is why
    // the buffer is shortened afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        error = "cannot compress the picture";
        return false;
    }
    packed.resize(packedSize);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // Closing flushes what is still buffered, so the test has to come after it to notice a write
    // that fails only then.
    file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace dump2png
