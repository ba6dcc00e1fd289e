/*
 * Turns a PDF colour space object into a kind and, for indexed colour, a finished palette. Resolve
 * handles names and passes arrays to ResolveArray, which calls Resolve again for the base of an
 * indexed space; a depth passed along both bounds this recursion. A null object gives Unstated,
 * while a space that cannot be followed gives Other, so callers can tell the two apart.
 */
#include "formats/detail/pdf_colour_space.h"

#include <algorithm>
#include <string>

#include "formats/detail/pdf_stream_data.h"
#include "formats/pixel_convert.h"

namespace pagimo::formats::detail {

namespace {

// Named colour spaces may name others; real files go one or two deep.
constexpr int kMaxNameDepth = 4;

bool IsBlack(const PaletteEntry& e) { return e.red == 0 && e.green == 0 && e.blue == 0; }
bool IsWhite(const PaletteEntry& e) { return e.red == 255 && e.green == 255 && e.blue == 255; }

// Calibrated spaces count as their device counterparts. Other tells Resolve to look the name up in
// the resources, so a resource entry called /RGB, for instance, is not consulted.
ColourKind DeviceKind(const std::string& name) {
    if (name == "/DeviceGray" || name == "/G" || name == "/CalGray") return ColourKind::Gray;
    if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB") return ColourKind::Rgb;
    if (name == "/DeviceCMYK" || name == "/CMYK") return ColourKind::Cmyk;
    return ColourKind::Other;
}

// The lookup bytes of an indexed space: a string or a stream (ISO 32000-1, 8.6.6.3).
std::vector<std::uint8_t> LookupBytes(QPDFObjectHandle lookup, std::size_t wanted,
                                      const PdfReadLimits& limits) {
    // A string is returned whole, even when longer than wanted; Palette reads only the bytes its
    // entries need.
    if (lookup.isString()) {
        const std::string text = lookup.getStringValue();
        return {text.begin(), text.end()};
    }
    std::vector<std::uint8_t> bytes;
    if (lookup.isStream()) ReadStreamData(lookup, qpdf_dl_specialized, limits.maxStreamBytes, bytes, wanted);
    return bytes;
}

// Palette entries from the lookup bytes of `base` components each; missing ones black.
std::vector<PaletteEntry> Palette(ColourKind base, int entries, const std::vector<std::uint8_t>& bytes) {
    const int n = base == ColourKind::Gray ? 1 : base == ColourKind::Rgb ? 3 : 4;
    // A bitmap one pixel high, so that a CMYK palette goes through the same conversion as CMYK
    // pixels and gets the same colours.
    TIEBitmap row;
    if (!row.Allocate(entries, 1, base == ColourKind::Cmyk ? TIEPixelFormat::ieCMYK : TIEPixelFormat::ie24RGB))
        return {};
    std::uint8_t* out = row.Row(0);
    for (int i = 0; i < entries; ++i) {
        // Guards against lookup data shorter than the palette needs.
        const auto at = [&](int c) {
            const std::size_t index = static_cast<std::size_t>(i * n + c);
            return index < bytes.size() ? bytes[index] : std::uint8_t{0};
        };
        if (base == ColourKind::Cmyk) {
            for (int c = 0; c < 4; ++c) out[4 * i + c] = at(c);
        } else {
            // The row is blue first and the lookup data red first: entry 2 of an RGB base takes
            // its blue from byte 2 * 3 + 2 = 8. A grey base puts its one byte in all three places.
            out[3 * i + 0] = at(n == 1 ? 0 : 2);
            out[3 * i + 1] = at(n == 1 ? 0 : 1);
            out[3 * i + 2] = at(0);
        }
    }
    if (base == ColourKind::Cmyk && !ConvertPixelFormat(row, TIEPixelFormat::ie24RGB)) return {};
    std::vector<PaletteEntry> palette(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        // By now the row has three bytes per pixel for each base, and Row(0) is asked for again
        // because the conversion may have replaced the pixels.
        const std::uint8_t* p = row.Row(0) + 3 * i;
        palette[static_cast<std::size_t>(i)] = {p[0], p[1], p[2]};
    }
    return palette;
}

ColourSpace Resolve(QPDFObjectHandle space, QPDFObjectHandle resources, const PdfReadLimits& limits, int depth);

ColourSpace ResolveArray(QPDFObjectHandle space, QPDFObjectHandle resources, const PdfReadLimits& limits,
                         int depth) {
    ColourSpace result{ColourKind::Other, {}};
    if (space.getArrayNItems() < 1 || !space.getArrayItem(0).isName()) return result;
    const std::string family = space.getArrayItem(0).getName();
    if (family == "/CalGray" || family == "/CalRGB") return {DeviceKind(family), {}};
    if (family == "/ICCBased" && space.getArrayNItems() >= 2 && space.getArrayItem(1).isStream()) {
        // The profile itself is not read; its component count alone picks the device space that
        // stands for it.
        QPDFObjectHandle n = space.getArrayItem(1).getDict().getKey("/N");
        if (!n.isInteger()) return result;
        switch (n.getIntValue()) {
        case 1: return {ColourKind::Gray, {}};
        case 3: return {ColourKind::Rgb, {}};
        case 4: return {ColourKind::Cmyk, {}};
        default: return result;
        }
    }
    if ((family == "/Indexed" || family == "/I") && space.getArrayNItems() >= 4) {
        // The depth grows here as well, because an indexed array can name itself as its base
        // through the resources.
        const ColourSpace base = Resolve(space.getArrayItem(1), resources, limits, depth + 1);
        QPDFObjectHandle hival = space.getArrayItem(2);
        // Bounds the palette to 1..256 entries before the value is narrowed to int.
        if (!hival.isInteger() || hival.getIntValue() < 0 || hival.getIntValue() > 255) return result;
        // Also refuses an indexed or missing base.
        if (base.kind != ColourKind::Gray && base.kind != ColourKind::Rgb && base.kind != ColourKind::Cmyk)
            return result;
        // hival is the highest index, not a count: 1 over an RGB base means two entries and 6
        // lookup bytes.
        const int entries = hival.getIntValueAsInt() + 1;
        const auto bytes = LookupBytes(space.getArrayItem(3),
                                       static_cast<std::size_t>(entries * base.components()), limits);
        result.kind = ColourKind::Indexed;
        result.palette = Palette(base.kind, entries, bytes);
        // At least one entry was asked for, so an empty palette means that the row could not be
        // allocated or converted.
        if (result.palette.empty()) result.kind = ColourKind::Other;
    }
    return result;
}

ColourSpace Resolve(QPDFObjectHandle space, QPDFObjectHandle resources, const PdfReadLimits& limits,
                    int depth) {
    if (space.isNull()) return {};
    // Ends circular names: one that refers to itself is followed at depths 0 to 4 and becomes
    // Other at depth 5.
    if (depth > kMaxNameDepth) return {ColourKind::Other, {}};
    if (space.isName()) {
        const ColourKind kind = DeviceKind(space.getName());
        if (kind != ColourKind::Other) return {kind, {}};
        QPDFObjectHandle named = resources.isDictionary() && resources.getKey("/ColorSpace").isDictionary()
                                     ? resources.getKey("/ColorSpace").getKey(space.getName())
                                     : QPDFObjectHandle::newNull();
        if (named.isNull()) return {ColourKind::Other, {}};
        return Resolve(named, resources, limits, depth + 1);
    }
    if (space.isArray()) return ResolveArray(space, resources, limits, depth);
    return {ColourKind::Other, {}};
}

}  // namespace

// Accepts either order of the two colours; indexOneIsWhite then tells which it is.
bool ColourSpace::blackAndWhite() const {
    return kind == ColourKind::Indexed && palette.size() == 2 &&
           ((IsBlack(palette[0]) && IsWhite(palette[1])) || (IsWhite(palette[0]) && IsBlack(palette[1])));
}

bool ColourSpace::indexOneIsWhite() const { return palette.size() == 2 && IsWhite(palette[1]); }

ColourSpace ResolveColourSpace(QPDFObjectHandle space, QPDFObjectHandle resources,
                               const PdfReadLimits& limits) {
    return Resolve(space, resources, limits, 0);
}

}  // namespace pagimo::formats::detail
