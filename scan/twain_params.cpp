/*
 * Sets the starting feeder, auto feed and duplex flags, releases the cached manager library on
 * destruction, and lists the capability settings for callers that loop over them.
 */
#include "scan/twain_params.h"

#include "scan/dsm_loader.h"

namespace pagimo::scan {

TIETWainParams::TIETWainParams(bool feederDefaults)
    : FeederEnabled(feederDefaults), AutoFeed(feederDefaults), DuplexEnabled(feederDefaults) {}

TIETWainParams::~TIETWainParams() { UnloadManagerLibrary(DsmCache.library, DsmCache.libraryFd); }

// The pointers lead into this object and are valid only while it lives.
std::array<TIEIntegerList*, 4> TIETWainParams::IntegerSettings() {
    return {&PixelType, &BitDepth, &Orientation, &SupportedSizes};
}

std::array<TIEDoubleList*, 8> TIETWainParams::DoubleSettings() {
    return {&XResolution, &YResolution, &XScaling, &YScaling, &Contrast, &Brightness, &Threshold, &Rotation};
}

}  // namespace pagimo::scan
