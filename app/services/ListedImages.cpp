/*
 * Compiles the image list into a constant array and searches it in order by exact, case-sensitive
 * name; pointers into it stay valid throughout the run.
 */
#include "services/ListedImages.h"

#include <algorithm>

namespace {

constexpr ListedImage images[] = {
#include "ListedImages.inc"
};

} // namespace

std::span<const ListedImage> listedImages() { return images; }

const ListedImage* findListedImage(const std::string& file)
{
    const auto* found = std::find_if(std::begin(images), std::end(images),
                                     [&file](const ListedImage& image) { return file == image.file; });
    return found == std::end(images) ? nullptr : found;
}
