#pragma once

// A reader for TGA images: uncompressed and run-length-encoded true colour,
// uncompressed grey. Problems are reported in the record's status. Delivered
// images have their bottom row first; 24- and 32-bit pixels are R, G, B (A).
// 16-bit true-colour pixels are delivered widened to 32-bit R, G, B, A (and
// pixelDepth then says 32).

#include <cstddef>
#include <cstdint>

namespace kite {

enum TGAStatus {
    TGA_OK = 0,
    TGA_ERROR_READ = 2,
    TGA_ERROR_INDEXED = 3,
    TGA_ERROR_MEMORY = 4,
    TGA_ERROR_UNSUPPORTED_TYPE = 5,
};

struct TGAImage {
    int status;
    unsigned char type;       // 2 true colour, 3 grey, 10 run-length true colour
    unsigned char pixelDepth; // bits per pixel as delivered
    int16_t width;
    int16_t height;
    unsigned char* imageData; // width × height × pixelDepth / 8 bytes, from malloc
    int flipped;              // 1 while the rows are still in top-first order
};

// A new record with its status set (free it with tgaDestroy); null only for null bytes.
TGAImage* tgaLoadBuffer(const unsigned char* buffer, size_t length);

// The same for a whole file read through the file utilities; null for an
// empty or unreadable file.
TGAImage* tgaLoadFile(const char* path);

bool tgaReadHeader(const unsigned char* buffer, size_t length, TGAImage* info);
bool tgaReadRawPixels(const unsigned char* buffer, size_t length, TGAImage* info);
void tgaFlipRows(TGAImage* info);
// Turns a 24- or 32-bit image into an 8-bit grey one; other depths are left alone.
void tgaToGreyscale(TGAImage* info);
void tgaDestroy(TGAImage* info);

} // namespace kite
