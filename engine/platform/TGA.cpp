/*
 * Decodes TGA bytes into a malloc-owned image record. tgaLoadBuffer drives the steps in order:
 * read the header, reject unsupported types and sizes the data cannot fill, allocate, decode raw
 * or run-length pixels, widen 16-bit colour, and flip top-first rows. Each step takes its sizes
 * from the record's width, height and pixelDepth, so pixelDepth must change together with
 * imageData. Failures after the record exists are told through its status, and the caller still
 * has to destroy it.
 */
#include "platform/TGA.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/FileUtils.h"

namespace kite {

namespace {

constexpr size_t kPixelDataOffset = 18;
// Set in the image descriptor, byte 17, when the first stored row is the top one.
constexpr unsigned char kTopFirstBit = 0x20;
// The low four bits of the image descriptor: alpha bits per pixel.
constexpr unsigned char kAlphaBitsMask = 0x0F;
// One run-length packet header byte stands for at most this many pixels.
constexpr size_t kMaxPixelsPerPacket = 128;

size_t bytesPerPixel(const TGAImage* info)
{
    return info->pixelDepth / 8;
}

size_t pixelCount(const TGAImage* info)
{
    return size_t(info->width) * size_t(info->height);
}

// Files store B, G, R (A); deliver R, G, B (A).
void swapRedBlue(unsigned char* pixel, size_t bpp)
{
    if (bpp >= 3) {
        std::swap(pixel[0], pixel[2]);
    }
}

// Decodes the run-length packets; when the data ends early the remaining
// pixels stay zero.
void readRunLengthPixels(const unsigned char* buffer, size_t length, TGAImage* info)
{
    // Packet state lives outside the pixel loop, so a packet may run on from one row into the
    // next. Pixels that a last packet claims beyond the total are ignored.
    const size_t bpp = bytesPerPixel(info);
    const size_t total = pixelCount(info);
    size_t pos = kPixelDataOffset;
    size_t remaining = 0;
    bool run = false;
    unsigned char* pixel = info->imageData;
    for (size_t i = 0; i < total; ++i, pixel += bpp) {
        if (remaining > 0) {
            --remaining;
            if (run) {
                // The previous pixel already has red and blue swapped, so the copy must not swap
                // them again.
                std::memcpy(pixel, pixel - bpp, bpp);
                continue;
            }
        } else {
            if (pos >= length) {
                return;
            }
            unsigned char header = buffer[pos++];
            // The low seven bits count the pixels after the first. Header 0x82 reads one pixel and
            // repeats it twice, while 0x02 reads three separate pixels; both cover three.
            remaining = header & 0x7F;
            run = (header & 0x80) != 0;
        }
        // pos never exceeds length here, so the subtraction cannot wrap.
        if (bpp > length - pos) {
            return;
        }
        std::memcpy(pixel, buffer + pos, bpp);
        swapRedBlue(pixel, bpp);
        pos += bpp;
    }
}

// Copies the top bits into the low ones so that the full range is reached: 31 becomes 248 | 7 =
// 255, 16 becomes 128 | 4 = 132, and 0 stays 0. A plain shift would stop at 248.
uint8_t widen5(unsigned v)
{
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

// 16-bit pixels are little-endian words A1 R5 G5 B5; the top bit is alpha only
// when the descriptor declares an alpha bit, else the pixel is opaque.
bool widen16BitPixels(TGAImage* info, bool alphaBit)
{
    const size_t count = pixelCount(info);
    auto* wide = static_cast<unsigned char*>(std::malloc(std::max<size_t>(count * 4, 1)));
    if (wide == nullptr) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        // For example, bytes 00 7C form the word 0x7C00, whose red field is 31 and the others 0,
        // giving 255, 0, 0.
        const unsigned word = info->imageData[2 * i] | info->imageData[2 * i + 1] << 8;
        unsigned char* p = wide + 4 * i;
        p[0] = widen5((word >> 10) & 0x1F);
        p[1] = widen5((word >> 5) & 0x1F);
        p[2] = widen5(word & 0x1F);
        p[3] = !alphaBit || (word & 0x8000) != 0 ? 255 : 0;
    }
    // The old pixels are freed only once the new ones are complete; on a failed allocation the
    // record still owns them for tgaDestroy.
    std::free(info->imageData);
    info->imageData = wide;
    info->pixelDepth = 32;
    return true;
}

} // namespace

// Fills the record as far as the bytes reach, so a false result can leave some fields set. Sizes
// are little-endian and end up signed: a stored 32768 reads as -32768, which tgaLoadBuffer
// refuses.
bool tgaReadHeader(const unsigned char* buffer, size_t length, TGAImage* info)
{
    if (length < 3) {
        return false;
    }
    info->type = buffer[2];
    if (length < 17) {
        return false;
    }
    info->width = static_cast<int16_t>(buffer[12] | buffer[13] << 8);
    info->height = static_cast<int16_t>(buffer[14] | buffer[15] << 8);
    info->pixelDepth = buffer[16];
    if (length == 17) {
        return false;
    }
    info->flipped = (buffer[17] & kTopFirstBit) != 0 ? 1 : 0;
    return true;
}

// imageData must already have room for width × height pixels at the header's depth. The length is
// compared with the offset first, since the subtraction would otherwise wrap for short input.
bool tgaReadRawPixels(const unsigned char* buffer, size_t length, TGAImage* info)
{
    const size_t bpp = bytesPerPixel(info);
    const size_t size = pixelCount(info) * bpp;
    if (length < kPixelDataOffset || size > length - kPixelDataOffset) {
        return false;
    }
    std::memcpy(info->imageData, buffer + kPixelDataOffset, size);
    if (bpp >= 3) {
        for (size_t i = 0; i < size; i += bpp) {
            swapRedBlue(info->imageData + i, bpp);
        }
    }
    return true;
}

// Swaps rows from the outside inwards: with 5 rows, 0 and 4, then 1 and 3, while row 2 stays. When
// the row buffer cannot be allocated, the rows and the flipped mark stay as they were and only the
// status changes.
void tgaFlipRows(TGAImage* info)
{
    const size_t row = size_t(info->width) * bytesPerPixel(info);
    auto* temp = static_cast<unsigned char*>(std::malloc(std::max<size_t>(row, 1)));
    if (temp == nullptr) {
        info->status = TGA_ERROR_MEMORY;
        return;
    }
    for (int y = 0; y < info->height / 2; ++y) {
        unsigned char* top = info->imageData + size_t(y) * row;
        unsigned char* bottom = info->imageData + size_t(info->height - 1 - y) * row;
        std::memcpy(temp, top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, temp, row);
    }
    std::free(temp);
    info->flipped = 0;
}

TGAImage* tgaLoadBuffer(const unsigned char* buffer, size_t length)
{
    if (buffer == nullptr) {
        return nullptr;
    }
    // Zeroed memory makes imageData null from the start, so tgaDestroy works on a record returned
    // by any early exit.
    auto* info = static_cast<TGAImage*>(std::calloc(1, sizeof(TGAImage)));
    if (info == nullptr) {
        return nullptr;
    }

    if (!tgaReadHeader(buffer, length, info)) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    if (info->type == 1) {
        info->status = TGA_ERROR_INDEXED;
        return info;
    }
    // The depth limit matters for run-length images because their later size check counts pixels,
    // not bytes. At 4 bytes per pixel at most, the allocation stays within 128 × 4 = 512 times the
    // data.
    if ((info->type != 2 && info->type != 3 && info->type != 10) || (info->type == 10 && info->pixelDepth > 32)) {
        info->status = TGA_ERROR_UNSUPPORTED_TYPE;
        return info;
    }
    if (info->width < 0 || info->height < 0) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    // Refuse what the data cannot hold before allocating for it, so that a
    // small header cannot claim gigabytes.
    const size_t available = length - kPixelDataOffset;
    const size_t size = pixelCount(info) * bytesPerPixel(info);
    // Raw pixels must be present in full. Run-length data is held to its best possible packing: 10
    // bytes can pass for at most 1280 pixels.
    if ((info->type != 10 && size > available) ||
        (info->type == 10 && pixelCount(info) > available * kMaxPixelsPerPacket)) {
        info->status = TGA_ERROR_READ;
        return info;
    }
    // Must be zeroed, because the run-length decoder may stop early and leave the rest untouched.
    // At least one byte is requested, as a null result for an empty image would look like
    // exhausted memory.
    info->imageData = static_cast<unsigned char*>(std::calloc(std::max<size_t>(size, 1), 1));
    if (info->imageData == nullptr) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    if (info->type == 10) {
        readRunLengthPixels(buffer, length, info);
    } else if (!tgaReadRawPixels(buffer, length, info)) {
        info->status = TGA_ERROR_READ;
        return info;
    }
    if (info->type != 3 && info->pixelDepth == 16 && !widen16BitPixels(info, (buffer[17] & kAlphaBitsMask) != 0)) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    // Set before the flip, so that a failure inside tgaFlipRows can still replace it.
    info->status = TGA_OK;
    if (info->flipped != 0) {
        tgaFlipRows(info);
    }
    return info;
}

TGAImage* tgaLoadFile(const char* path)
{
    Data data = FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull()) {
        return nullptr;
    }
    return tgaLoadBuffer(data.getBytes(), static_cast<size_t>(data.getSize()));
}

// Expects red first, as tgaLoadBuffer delivers, and drops alpha. The weights add up to 1 and the
// fraction is cut off: 200, 100, 50 gives 60 + 59 + 5.5 = 124.5, stored as 124. If memory runs out
// the image is left in colour, which pixelDepth shows.
void tgaToGreyscale(TGAImage* info)
{
    const size_t bpp = bytesPerPixel(info);
    if (bpp != 3 && bpp != 4) {
        return;
    }
    const size_t count = pixelCount(info);
    auto* grey = static_cast<unsigned char*>(std::malloc(std::max<size_t>(count, 1)));
    if (grey == nullptr) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = info->imageData + i * bpp;
        grey[i] = static_cast<unsigned char>(static_cast<int>(p[0] * 0.3 + p[1] * 0.59 + p[2] * 0.11));
    }
    std::free(info->imageData);
    info->imageData = grey;
    info->type = 3;
    info->pixelDepth = 8;
}

void tgaDestroy(TGAImage* info)
{
    if (info == nullptr) {
        return;
    }
    std::free(info->imageData);
    std::free(info);
}

} // namespace kite
