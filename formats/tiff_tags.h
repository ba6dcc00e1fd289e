// TIFF 6.0 tag numbers, field types and code values shared by the TIFF writer and reader.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace pagimo::formats::tiff {

// Field types of an IFD entry (TIFF 6.0 section 2).
enum class FieldType : std::uint16_t {
    Byte = 1,
    Ascii = 2,
    Short = 3,
    Long = 4,
    Rational = 5,
    SByte = 6,
    Undefined = 7,
    SShort = 8,
    SLong = 9,
    SRational = 10,
    Float = 11,
    Double = 12,
};

// Size in bytes of one value of a field type; 0 for an unknown type.
constexpr std::uint32_t fieldTypeSize(std::uint16_t type) {
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7: return 1;
    case 3:
    case 8: return 2;
    case 4:
    case 9:
    case 11: return 4;
    case 5:
    case 10:
    case 12: return 8;
    default: return 0;
    }
}

// Tag numbers (TIFF 6.0 appendix A, EXIF 2.2 for the EXIF and GPS pointers).
namespace tag {
inline constexpr std::uint16_t NewSubfileType = 254;
inline constexpr std::uint16_t SubfileType = 255;
inline constexpr std::uint16_t ImageWidth = 256;
inline constexpr std::uint16_t ImageLength = 257;
inline constexpr std::uint16_t BitsPerSample = 258;
inline constexpr std::uint16_t Compression = 259;
inline constexpr std::uint16_t PhotometricInterpretation = 262;
inline constexpr std::uint16_t FillOrder = 266;
inline constexpr std::uint16_t DocumentName = 269;
inline constexpr std::uint16_t ImageDescription = 270;
inline constexpr std::uint16_t Make = 271;
inline constexpr std::uint16_t Model = 272;
inline constexpr std::uint16_t StripOffsets = 273;
inline constexpr std::uint16_t Orientation = 274;
inline constexpr std::uint16_t SamplesPerPixel = 277;
inline constexpr std::uint16_t RowsPerStrip = 278;
inline constexpr std::uint16_t StripByteCounts = 279;
inline constexpr std::uint16_t XResolution = 282;
inline constexpr std::uint16_t YResolution = 283;
inline constexpr std::uint16_t PlanarConfiguration = 284;
inline constexpr std::uint16_t PageName = 285;
inline constexpr std::uint16_t XPosition = 286;
inline constexpr std::uint16_t YPosition = 287;
inline constexpr std::uint16_t T4Options = 292;
inline constexpr std::uint16_t T6Options = 293;
inline constexpr std::uint16_t ResolutionUnit = 296;
inline constexpr std::uint16_t PageNumber = 297;
inline constexpr std::uint16_t Software = 305;
inline constexpr std::uint16_t DateTime = 306;
inline constexpr std::uint16_t Artist = 315;
inline constexpr std::uint16_t Predictor = 317;
inline constexpr std::uint16_t WhitePoint = 318;
inline constexpr std::uint16_t PrimaryChromaticities = 319;
inline constexpr std::uint16_t ColorMap = 320;
inline constexpr std::uint16_t TileWidth = 322;
inline constexpr std::uint16_t TileLength = 323;
inline constexpr std::uint16_t TileOffsets = 324;
inline constexpr std::uint16_t TileByteCounts = 325;
inline constexpr std::uint16_t CleanFaxData = 327;
inline constexpr std::uint16_t SubIFDs = 330;
inline constexpr std::uint16_t InkSet = 332;
inline constexpr std::uint16_t ExtraSamples = 338;
inline constexpr std::uint16_t SampleFormat = 339;
inline constexpr std::uint16_t JPEGTables = 347;
inline constexpr std::uint16_t JPEGProc = 512;
inline constexpr std::uint16_t JPEGInterchangeFormat = 513;
inline constexpr std::uint16_t JPEGInterchangeFormatLength = 514;
inline constexpr std::uint16_t YCbCrCoefficients = 529;
inline constexpr std::uint16_t YCbCrSubSampling = 530;
inline constexpr std::uint16_t YCbCrPositioning = 531;
inline constexpr std::uint16_t ReferenceBlackWhite = 532;
inline constexpr std::uint16_t Xmp = 700;
inline constexpr std::uint16_t ImagingAnnotations = 32932;
inline constexpr std::uint16_t Copyright = 33432;
inline constexpr std::uint16_t Iptc = 33723;
inline constexpr std::uint16_t ExifIfd = 34665;
inline constexpr std::uint16_t IccProfile = 34675;
inline constexpr std::uint16_t GpsIfd = 34853;
inline constexpr std::uint16_t XPTitle = 40091;
inline constexpr std::uint16_t XPComment = 40092;
inline constexpr std::uint16_t XPAuthor = 40093;
inline constexpr std::uint16_t XPKeywords = 40094;
inline constexpr std::uint16_t XPSubject = 40095;

// EXIF fields that live in the main directory rather than the EXIF sub-directory (EXIF
// 2.2 section 4.6.4 A, plus the Windows texts): the reader keeps them in the page's EXIF
// block and the writer puts them back into the main directory.
inline constexpr std::array<std::uint16_t, 16> kExifMainDirectoryTags = {Make,
                                                                         Model,
                                                                         Software,
                                                                         DateTime,
                                                                         Artist,
                                                                         WhitePoint,
                                                                         PrimaryChromaticities,
                                                                         YCbCrCoefficients,
                                                                         YCbCrPositioning,
                                                                         ReferenceBlackWhite,
                                                                         Copyright,
                                                                         XPTitle,
                                                                         XPComment,
                                                                         XPAuthor,
                                                                         XPKeywords,
                                                                         XPSubject};

constexpr bool isExifMainDirectoryTag(std::uint16_t t) {
    return std::find(kExifMainDirectoryTags.begin(), kExifMainDirectoryTags.end(), t) !=
           kExifMainDirectoryTags.end();
}
}  // namespace tag

// Values of the Compression tag (259).
namespace compression {
inline constexpr std::uint16_t None = 1;
inline constexpr std::uint16_t CcittHuffman = 2;
inline constexpr std::uint16_t CcittT4 = 3;
inline constexpr std::uint16_t CcittT6 = 4;
inline constexpr std::uint16_t Lzw = 5;
inline constexpr std::uint16_t OldJpeg = 6;
inline constexpr std::uint16_t Jpeg = 7;
inline constexpr std::uint16_t AdobeDeflate = 8;
inline constexpr std::uint16_t PackBits = 32773;
inline constexpr std::uint16_t Deflate = 32946;
}  // namespace compression

// Values of the PhotometricInterpretation tag (262).
namespace photometric {
inline constexpr std::uint16_t WhiteIsZero = 0;
inline constexpr std::uint16_t BlackIsZero = 1;
inline constexpr std::uint16_t Rgb = 2;
inline constexpr std::uint16_t Palette = 3;
inline constexpr std::uint16_t TransparencyMask = 4;
inline constexpr std::uint16_t Separated = 5;
inline constexpr std::uint16_t YCbCr = 6;
inline constexpr std::uint16_t CieLab = 8;
}  // namespace photometric

// Values of the Predictor tag (317).
namespace predictor {
inline constexpr std::uint16_t None = 1;
inline constexpr std::uint16_t Horizontal = 2;
}  // namespace predictor

// Layout of TIOParamsVals::Metadata.exif and .gps: a self-contained little-endian IFD
// body: entry count (16 bit), the 12-byte entries (tag, type, count, value or offset),
// a 4-byte next pointer (ignored), then the out-of-line values. Offsets in the entries
// count from the start of the block. The reader builds this form from a file's EXIF or
// GPS directory; the writer copies the entries into the sub-directory it writes.
inline constexpr std::uint32_t kIfdEntrySize = 12;

}  // namespace pagimo::formats::tiff
