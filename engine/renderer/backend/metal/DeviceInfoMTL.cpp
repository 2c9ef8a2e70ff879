/*
 * Derives the limits and features the backend reports mainly from one number, the GPU family. The
 * constructor probes the device for it and copies the name and a depth format flag; init() then
 * turns the family into limits, while getVersion() and the compressed-format checks read it when
 * asked. Families 0 to 15 count as iOS and index the iOS tables directly, and 10000 to 10005 count
 * as macOS. A family in neither range gets zero limits and an empty version.
 */
#include "renderer/backend/metal/DeviceInfoMTL.h"

#include "metal/Device.h"

#include <algorithm>

namespace kite::backend {

namespace {

constexpr int kFirstMacFamily = 10000;
constexpr int kLastMacFamily = 10005;
constexpr int kIOSFamilies = 16;

constexpr const char* kIOSFamilyNames[kIOSFamilies] = {
    "iOS_GPUFamily1_v1", "iOS_GPUFamily2_v1", "iOS_GPUFamily1_v2", "iOS_GPUFamily2_v2",
    "iOS_GPUFamily3_v1", "iOS_GPUFamily1_v3", "iOS_GPUFamily2_v3", "iOS_GPUFamily3_v2",
    "iOS_GPUFamily1_v4", "iOS_GPUFamily2_v4", "iOS_GPUFamily3_v3", "iOS_GPUFamily4_v1",
    "iOS_GPUFamily1_v5", "iOS_GPUFamily2_v5", "iOS_GPUFamily3_v4", "iOS_GPUFamily4_v2",
};

// Indexed by family minus kFirstMacFamily, so 10003 reads entry 3, macOS_GPUFamily1_v3. It needs
// an entry for each number up to kLastMacFamily, or getVersion() would read past its end.
constexpr const char* kMacFamilyNames[] = {
    "macOS_GPUFamily1_v1", "macOS_GPUFamily1_v2", "macOS_ReadWriteTextureTier2",
    "macOS_GPUFamily1_v3", "macOS_GPUFamily1_v4", "macOS_GPUFamily2_v1",
};

// Largest texture side of each iOS family.
constexpr int kIOSTextureSizes[kIOSFamilies] = {4096, 4096, 8192,  8192,  16384, 8192, 8192,  16384,
                                                8192, 8192, 16384, 16384, 8192,  8192, 16384, 16384};

// iOS families with ASTC.
constexpr bool kIOSAstc[kIOSFamilies] = {false, true, false, true, true,  false, true, true,
                                         false, true, true,  true, false, true,  true, true};

bool isIOSFamily(int family)
{
    return family >= 0 && family < kIOSFamilies;
}

bool isMacFamily(int family)
{
    return family >= kFirstMacFamily && family <= kLastMacFamily;
}

} // namespace

DeviceInfoMTL::DeviceInfoMTL(::mtl::Device* device)
{
    if (!device) {
        return;
    }
    _deviceName = device->name();
    _isDepth24Stencil8PixelFormatSupported = device->isDepth24Stencil8PixelFormatSupported();
    // Probes from the newest family down and stops at the first hit, so a device supporting 10000
    // to 10003 is recorded as 10003. With no hit the family keeps its initial -1.
    for (int family = kLastMacFamily; family >= kFirstMacFamily; --family) {
        if (device->supportsFeatureSet(family)) {
            _gpuFamily = family;
            break;
        }
    }
}

bool DeviceInfoMTL::init()
{
    const bool known = isIOSFamily(_gpuFamily) || isMacFamily(_gpuFamily);
    _maxAttributes = known ? 31 : 0;
    _maxSamplesAllowed = known ? 16 : 0;
    _maxTextureUnits = isIOSFamily(_gpuFamily) ? 31 : isMacFamily(_gpuFamily) ? 128 : 0;
    _maxTextureSize = isMacFamily(_gpuFamily) ? 16384 : isIOSFamily(_gpuFamily) ? kIOSTextureSizes[_gpuFamily] : 0;
    return true;
}

const char* DeviceInfoMTL::getVersion() const
{
    if (isIOSFamily(_gpuFamily)) {
        return kIOSFamilyNames[_gpuFamily];
    }
    if (isMacFamily(_gpuFamily)) {
        return kMacFamilyNames[_gpuFamily - kFirstMacFamily];
    }
    return "";
}

bool DeviceInfoMTL::isFeatureSupported(FeatureType feature) const
{
    switch (feature) {
    case FeatureType::ETC1:
    case FeatureType::PVRTC:
        return isIOSFamily(_gpuFamily);
    case FeatureType::S3TC:
        return isMacFamily(_gpuFamily);
    case FeatureType::BGRA8888:
        return true;
    case FeatureType::PACKED_DEPTH_STENCIL:
        return _isDepth24Stencil8PixelFormatSupported;
    case FeatureType::ASTC:
        return isIOSFamily(_gpuFamily) && kIOSAstc[_gpuFamily];
    default:
        return false;
    }
}

} // namespace kite::backend
