// The scanner protocol as the application, the source manager and the sources speak it:
// identifiers, values and records (2-byte packing, 4-byte 32-bit integers), the
// manager's entry point, and the memory handles every side allocates and frees.
//
// This header is the only thing the application side and the manager share; they meet
// only through DSM_Entry.
//
// Pages that take time. A source that reads its device while the application waits
// (every real scanner) posts MSG_XFERREADY only once a page is whole, so a transfer never
// blocks; until then MSG_PROCESSEVENT answers TWRC_NOTDSEVENT and the application's loop
// keeps handling its own events. After MSG_ENDXFER such a source answers Count =
// kPendingUnknown while the batch may go on (a feeder does not know how many sheets are
// left): the application stays in state 6 and offers MSG_PROCESSEVENT until the source
// posts MSG_XFERREADY for the next page, which may then fail at DAT_IMAGEINFO with the
// condition that ended the batch (a jam), or MSG_CLOSEDSREQ. A source that knows its count
// answers it, and the application asks for the next page at once. MSG_RESET and
// MSG_DISABLEDS end whatever the source is reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {

// ---------------------------------------------------------------------------------
// Base types
typedef signed char TW_INT8;
typedef short TW_INT16;
typedef int TW_INT32;
typedef unsigned char TW_UINT8;
typedef unsigned short TW_UINT16;
typedef unsigned int TW_UINT32;
// Two bytes wide, unlike C++ bool, which the layout of the records holding it depends on.
typedef unsigned short TW_BOOL;
typedef void* TW_HANDLE;
typedef void* TW_MEMREF;
// The string types have even lengths, so fields that follow them in 2-byte packed records need no
// padding.
typedef char TW_STR32[34];
typedef char TW_STR64[66];
typedef char TW_STR128[130];
typedef char TW_STR255[256];

// ---------------------------------------------------------------------------------
// Data groups and SupportedGroups flags
constexpr TW_UINT32 DG_CONTROL = 0x0001;
constexpr TW_UINT32 DG_IMAGE = 0x0002;
constexpr TW_UINT32 DG_AUDIO = 0x0004;
// Keeps the data groups and drops the DF_ flags that share the SupportedGroups field: 0x40000003 &
// 0xFFFF leaves 3, control and image.
constexpr TW_UINT32 DG_MASK = 0xFFFF;
constexpr TW_UINT32 DF_DSM2 = 0x10000000;
constexpr TW_UINT32 DF_APP2 = 0x20000000;
constexpr TW_UINT32 DF_DS2 = 0x40000000;

// Data argument types
constexpr TW_UINT16 DAT_NULL = 0x0000;
constexpr TW_UINT16 DAT_CAPABILITY = 0x0001;
constexpr TW_UINT16 DAT_EVENT = 0x0002;
constexpr TW_UINT16 DAT_IDENTITY = 0x0003;
constexpr TW_UINT16 DAT_PARENT = 0x0004;
constexpr TW_UINT16 DAT_PENDINGXFERS = 0x0005;
constexpr TW_UINT16 DAT_SETUPMEMXFER = 0x0006;
constexpr TW_UINT16 DAT_SETUPFILEXFER = 0x0007;
constexpr TW_UINT16 DAT_STATUS = 0x0008;
constexpr TW_UINT16 DAT_USERINTERFACE = 0x0009;
constexpr TW_UINT16 DAT_XFERGROUP = 0x000A;
constexpr TW_UINT16 DAT_CALLBACK = 0x0010;
constexpr TW_UINT16 DAT_STATUSUTF8 = 0x0011;
constexpr TW_UINT16 DAT_CALLBACK2 = 0x0012;
constexpr TW_UINT16 DAT_IMAGEINFO = 0x0101;
constexpr TW_UINT16 DAT_IMAGELAYOUT = 0x0102;
constexpr TW_UINT16 DAT_IMAGEMEMXFER = 0x0103;
constexpr TW_UINT16 DAT_IMAGENATIVEXFER = 0x0104;
constexpr TW_UINT16 DAT_IMAGEFILEXFER = 0x0105;
constexpr TW_UINT16 DAT_EXTIMAGEINFO = 0x010B;
constexpr TW_UINT16 DAT_ENTRYPOINT = 0x0403;
constexpr TW_UINT16 DAT_CUSTOMBASE = 0x8000;

// Messages
constexpr TW_UINT16 MSG_NULL = 0x0000;
constexpr TW_UINT16 MSG_GET = 0x0001;
constexpr TW_UINT16 MSG_GETCURRENT = 0x0002;
constexpr TW_UINT16 MSG_GETDEFAULT = 0x0003;
// With DAT_IDENTITY, MSG_GETFIRST starts a walk through the sources and MSG_GETNEXT continues it;
// ListSources goes on as long as TWRC_SUCCESS comes back.
constexpr TW_UINT16 MSG_GETFIRST = 0x0004;
constexpr TW_UINT16 MSG_GETNEXT = 0x0005;
constexpr TW_UINT16 MSG_SET = 0x0006;
constexpr TW_UINT16 MSG_RESET = 0x0007;
constexpr TW_UINT16 MSG_QUERYSUPPORT = 0x0008;
constexpr TW_UINT16 MSG_SETCONSTRAINT = 0x000C;
constexpr TW_UINT16 MSG_XFERREADY = 0x0101;
constexpr TW_UINT16 MSG_CLOSEDSREQ = 0x0102;
constexpr TW_UINT16 MSG_CLOSEDSOK = 0x0103;
constexpr TW_UINT16 MSG_DEVICEEVENT = 0x0104;
constexpr TW_UINT16 MSG_OPENDSM = 0x0301;
constexpr TW_UINT16 MSG_CLOSEDSM = 0x0302;
constexpr TW_UINT16 MSG_OPENDS = 0x0401;
constexpr TW_UINT16 MSG_CLOSEDS = 0x0402;
constexpr TW_UINT16 MSG_USERSELECT = 0x0403;
constexpr TW_UINT16 MSG_DISABLEDS = 0x0501;
constexpr TW_UINT16 MSG_ENABLEDS = 0x0502;
constexpr TW_UINT16 MSG_ENABLEDSUIONLY = 0x0503;
constexpr TW_UINT16 MSG_PROCESSEVENT = 0x0601;
constexpr TW_UINT16 MSG_ENDXFER = 0x0701;
constexpr TW_UINT16 MSG_STOPFEEDER = 0x0702;
constexpr TW_UINT16 MSG_REGISTER_CALLBACK = 0x0902;
constexpr TW_UINT16 MSG_RESETALL = 0x0A01;

// Return codes
constexpr TW_UINT16 TWRC_SUCCESS = 0;
constexpr TW_UINT16 TWRC_FAILURE = 1;
constexpr TW_UINT16 TWRC_CHECKSTATUS = 2;
constexpr TW_UINT16 TWRC_CANCEL = 3;
constexpr TW_UINT16 TWRC_DSEVENT = 4;
constexpr TW_UINT16 TWRC_NOTDSEVENT = 5;
constexpr TW_UINT16 TWRC_XFERDONE = 6;
constexpr TW_UINT16 TWRC_ENDOFLIST = 7;
constexpr TW_UINT16 TWRC_INFONOTSUPPORTED = 8;
constexpr TW_UINT16 TWRC_DATANOTAVAILABLE = 9;
constexpr TW_UINT16 TWRC_BUSY = 10;
constexpr TW_UINT16 TWRC_SCANNERLOCKED = 11;
constexpr TW_UINT16 TWRC_CUSTOMBASE = 0x8000;

// Condition codes (7 and 8 have no name)
constexpr TW_UINT16 TWCC_SUCCESS = 0;
constexpr TW_UINT16 TWCC_BUMMER = 1;
constexpr TW_UINT16 TWCC_LOWMEMORY = 2;
constexpr TW_UINT16 TWCC_NODS = 3;
constexpr TW_UINT16 TWCC_MAXCONNECTIONS = 4;
constexpr TW_UINT16 TWCC_OPERATIONERROR = 5;
constexpr TW_UINT16 TWCC_BADCAP = 6;
constexpr TW_UINT16 TWCC_BADPROTOCOL = 9;
constexpr TW_UINT16 TWCC_BADVALUE = 10;
constexpr TW_UINT16 TWCC_SEQERROR = 11;
constexpr TW_UINT16 TWCC_BADDEST = 12;
constexpr TW_UINT16 TWCC_CAPUNSUPPORTED = 13;
constexpr TW_UINT16 TWCC_CAPBADOPERATION = 14;
constexpr TW_UINT16 TWCC_CAPSEQERROR = 15;
constexpr TW_UINT16 TWCC_DENIED = 16;
constexpr TW_UINT16 TWCC_FILEEXISTS = 17;
constexpr TW_UINT16 TWCC_FILENOTFOUND = 18;
constexpr TW_UINT16 TWCC_NOTEMPTY = 19;
constexpr TW_UINT16 TWCC_PAPERJAM = 20;
constexpr TW_UINT16 TWCC_PAPERDOUBLEFEED = 21;
constexpr TW_UINT16 TWCC_FILEWRITEERROR = 22;
constexpr TW_UINT16 TWCC_CHECKDEVICEONLINE = 23;
constexpr TW_UINT16 TWCC_NOMEDIA = 29;
constexpr TW_UINT16 TWCC_CUSTOMBASE = 0x8000;

// Container types
constexpr TW_UINT16 TWON_ARRAY = 3;
constexpr TW_UINT16 TWON_ENUMERATION = 4;
constexpr TW_UINT16 TWON_ONEVALUE = 5;
constexpr TW_UINT16 TWON_RANGE = 6;
constexpr TW_UINT8 TWON_DONTCARE8 = 0xFF;
constexpr TW_UINT16 TWON_DONTCARE16 = 0xFFFF;
constexpr TW_UINT32 TWON_DONTCARE32 = 0xFFFFFFFF;

// Item types
constexpr TW_UINT16 TWTY_INT8 = 0x0000;
constexpr TW_UINT16 TWTY_INT16 = 0x0001;
constexpr TW_UINT16 TWTY_INT32 = 0x0002;
constexpr TW_UINT16 TWTY_UINT8 = 0x0003;
constexpr TW_UINT16 TWTY_UINT16 = 0x0004;
constexpr TW_UINT16 TWTY_UINT32 = 0x0005;
constexpr TW_UINT16 TWTY_BOOL = 0x0006;
constexpr TW_UINT16 TWTY_FIX32 = 0x0007;
constexpr TW_UINT16 TWTY_FRAME = 0x0008;
constexpr TW_UINT16 TWTY_STR32 = 0x0009;
constexpr TW_UINT16 TWTY_STR64 = 0x000A;
constexpr TW_UINT16 TWTY_STR128 = 0x000B;
constexpr TW_UINT16 TWTY_STR255 = 0x000C;
constexpr TW_UINT16 TWTY_HANDLE = 0x000F;

// Capabilities
constexpr TW_UINT16 CAP_XFERCOUNT = 0x0001;
constexpr TW_UINT16 ICAP_COMPRESSION = 0x0100;
constexpr TW_UINT16 ICAP_PIXELTYPE = 0x0101;
constexpr TW_UINT16 ICAP_UNITS = 0x0102;
constexpr TW_UINT16 ICAP_XFERMECH = 0x0103;
constexpr TW_UINT16 CAP_CAPTION = 0x1001;
constexpr TW_UINT16 CAP_FEEDERENABLED = 0x1002;
constexpr TW_UINT16 CAP_FEEDERLOADED = 0x1003;
constexpr TW_UINT16 CAP_SUPPORTEDCAPS = 0x1005;
constexpr TW_UINT16 CAP_AUTOFEED = 0x1007;
constexpr TW_UINT16 CAP_INDICATORS = 0x100B;
constexpr TW_UINT16 CAP_PAPERDETECTABLE = 0x100D;
constexpr TW_UINT16 CAP_UICONTROLLABLE = 0x100E;
constexpr TW_UINT16 CAP_DEVICEONLINE = 0x100F;
constexpr TW_UINT16 CAP_DUPLEX = 0x1012;
constexpr TW_UINT16 CAP_DUPLEXENABLED = 0x1013;
constexpr TW_UINT16 ICAP_AUTOBRIGHT = 0x1100;
constexpr TW_UINT16 ICAP_BRIGHTNESS = 0x1101;
constexpr TW_UINT16 ICAP_CONTRAST = 0x1103;
constexpr TW_UINT16 ICAP_FILTER = 0x1106;
constexpr TW_UINT16 ICAP_GAMMA = 0x1108;
constexpr TW_UINT16 ICAP_HIGHLIGHT = 0x110A;
constexpr TW_UINT16 ICAP_IMAGEFILEFORMAT = 0x110C;
constexpr TW_UINT16 ICAP_ORIENTATION = 0x1110;
constexpr TW_UINT16 ICAP_PHYSICALWIDTH = 0x1111;
constexpr TW_UINT16 ICAP_PHYSICALHEIGHT = 0x1112;
constexpr TW_UINT16 ICAP_SHADOW = 0x1113;
constexpr TW_UINT16 ICAP_XRESOLUTION = 0x1118;
constexpr TW_UINT16 ICAP_YRESOLUTION = 0x1119;
constexpr TW_UINT16 ICAP_BITORDER = 0x111C;
constexpr TW_UINT16 ICAP_PIXELFLAVOR = 0x111F;
constexpr TW_UINT16 ICAP_PLANARCHUNKY = 0x1120;
constexpr TW_UINT16 ICAP_ROTATION = 0x1121;
constexpr TW_UINT16 ICAP_SUPPORTEDSIZES = 0x1122;
constexpr TW_UINT16 ICAP_THRESHOLD = 0x1123;
constexpr TW_UINT16 ICAP_XSCALING = 0x1124;
constexpr TW_UINT16 ICAP_YSCALING = 0x1125;
constexpr TW_UINT16 ICAP_BITDEPTH = 0x112B;
constexpr TW_UINT16 ICAP_UNDEFINEDIMAGESIZE = 0x112D;
constexpr TW_UINT16 ICAP_AUTOMATICBORDERDETECTION = 0x1150;
constexpr TW_UINT16 ICAP_AUTOMATICDESKEW = 0x1151;
constexpr TW_UINT16 ICAP_AUTOMATICROTATE = 0x1152;
constexpr TW_UINT16 CAP_CUSTOMBASE = 0x8000;

// Capability values
constexpr TW_UINT16 TWPT_BW = 0;
constexpr TW_UINT16 TWPT_GRAY = 1;
constexpr TW_UINT16 TWPT_RGB = 2;
constexpr TW_UINT16 TWPT_PALETTE = 3;
constexpr TW_UINT16 TWPT_CMY = 4;
constexpr TW_UINT16 TWPT_CMYK = 5;
constexpr TW_UINT16 TWUN_INCHES = 0;
constexpr TW_UINT16 TWUN_CENTIMETERS = 1;
constexpr TW_UINT16 TWUN_PIXELS = 5;
constexpr TW_UINT16 TWSX_NATIVE = 0;
constexpr TW_UINT16 TWSX_FILE = 1;
constexpr TW_UINT16 TWSX_MEMORY = 2;
// With TWPF_CHOCOLATE a zero pixel is black, with TWPF_VANILLA it is white; confusing the two
// turns the page into its negative.
constexpr TW_UINT16 TWPF_CHOCOLATE = 0;
constexpr TW_UINT16 TWPF_VANILLA = 1;
// Chunky data interleaves the samples of each pixel, planar data keeps each colour in a plane of
// its own. CopyBuffer's colour copying reads interleaved samples.
constexpr TW_UINT16 TWPC_CHUNKY = 0;
constexpr TW_UINT16 TWPC_PLANAR = 1;
// CopyBuffer takes the leftmost pixel of a one-bit row from bit 0x80, which is the TWBO_MSBFIRST
// order.
constexpr TW_UINT16 TWBO_LSBFIRST = 0;
constexpr TW_UINT16 TWBO_MSBFIRST = 1;
// CopyBuffer logs a strip's compression but decodes nothing, so its row arithmetic holds for
// TWCP_NONE data.
constexpr TW_UINT16 TWCP_NONE = 0;
constexpr TW_UINT16 TWCP_PACKBITS = 1;
constexpr TW_UINT16 TWCP_GROUP4 = 5;
constexpr TW_UINT16 TWCP_JPEG = 6;
constexpr TW_UINT16 TWFF_TIFF = 0;
constexpr TW_UINT16 TWFF_PICT = 1;
constexpr TW_UINT16 TWFF_BMP = 2;
constexpr TW_UINT16 TWFF_XBM = 3;
constexpr TW_UINT16 TWFF_JFIF = 4;
constexpr TW_UINT16 TWFF_PNG = 7;
constexpr TW_UINT16 TWDX_NONE = 0;
constexpr TW_UINT16 TWDX_1PASSDUPLEX = 1;
constexpr TW_UINT16 TWDX_2PASSDUPLEX = 2;
// TWOR_ROT0 and TWOR_PORTRAIT are the same value, so a switch cannot have a case for each.
constexpr TW_UINT16 TWOR_ROT0 = 0;
constexpr TW_UINT16 TWOR_PORTRAIT = 0;
constexpr TW_UINT16 TWSS_NONE = 0;
constexpr TW_UINT16 TWSS_A4 = 1;
constexpr TW_UINT16 TWFT_NONE = 3;

// Memory flags
constexpr TW_UINT32 TWMF_APPOWNS = 0x0001;
constexpr TW_UINT32 TWMF_DSMOWNS = 0x0002;
constexpr TW_UINT32 TWMF_DSOWNS = 0x0004;
constexpr TW_UINT32 TWMF_POINTER = 0x0008;
constexpr TW_UINT32 TWMF_HANDLE = 0x0010;

// Language and country
constexpr TW_UINT16 TWLG_USA = 13;
constexpr TW_UINT16 TWCY_USA = 1;

// ---------------------------------------------------------------------------------
// Records
#pragma pack(push, 2)

struct TW_FIX32 {
    // The number is Whole + Frac / 65536, so 8.5 is Whole 8 with Frac 32768.
    TW_INT16 Whole;
    // The fraction is added for negative numbers too: -0.5 is Whole -1 with Frac 32768.
    TW_UINT16 Frac;
};

// Holds edges, not a size: the width is Right - Left and the height Bottom - Top, in the unit set
// through ICAP_UNITS.
struct TW_FRAME {
    TW_FIX32 Left;
    TW_FIX32 Top;
    TW_FIX32 Right;
    TW_FIX32 Bottom;
};

struct TW_VERSION {
    TW_UINT16 MajorNum;
    TW_UINT16 MinorNum;
    TW_UINT16 Language;
    TW_UINT16 Country;
    TW_STR32 Info;
};

// Describes a party of a call, application or source. SupportedGroups falls at offset 50, which is
// no multiple of 4; default alignment would move it to 52 and shift the names after it.
struct TW_IDENTITY {
    TW_UINT32 Id;
    TW_VERSION Version;
    TW_UINT16 ProtocolMajor;
    TW_UINT16 ProtocolMinor;
    TW_UINT32 SupportedGroups;
    TW_STR32 Manufacturer;
    TW_STR32 ProductFamily;
    TW_STR32 ProductName;
};

struct TW_USERINTERFACE {
    TW_BOOL ShowUI;
    TW_BOOL ModalUI;
    TW_HANDLE hParent;
};

// hContainer is a handle, not the address of the record: the bytes are reached through
// TwainHandleLock, and their number comes from TwainHandleSize.
struct TW_CAPABILITY {
    TW_UINT16 Cap;
    TW_UINT16 ConType;
    TW_HANDLE hContainer;
};

// Item starts at offset 2 and is 32 bits wide even when ItemType is smaller. A TWTY_FIX32 value
// travels as the bits of its TW_FIX32, not as a converted integer.
struct TW_ONEVALUE {
    TW_UINT16 ItemType;
    TW_UINT32 Item;
};

// ItemList[1] only marks where the items begin; the real list runs on past the record. Three
// TW_UINT16 items need 14 + 3 * 2 = 20 bytes, and a reader must hold NumItems against the handle's
// size before walking the list.
struct TW_ENUMERATION {
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    // Both indices are positions in ItemList counted from 0, not item values, so they need a test
    // against NumItems before use.
    TW_UINT32 CurrentIndex;
    TW_UINT32 DefaultIndex;
    TW_UINT8 ItemList[1];
};

// Laid out like the enumeration but without the two indices, so the items begin at offset 6.
struct TW_ARRAY {
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    TW_UINT8 ItemList[1];
};

// The five values take 32 bits each whatever ItemType says. A StepSize of 0 has to be ruled out
// before stepping or dividing by it.
struct TW_RANGE {
    TW_UINT16 ItemType;
    TW_UINT32 MinValue;
    TW_UINT32 MaxValue;
    TW_UINT32 StepSize;
    TW_UINT32 DefaultValue;
    TW_UINT32 CurrentValue;
};

// TWMessage brings back the source's message, such as MSG_XFERREADY, while the return code tells
// whether the event belonged to the source (TWRC_DSEVENT) or not.
struct TW_EVENT {
    TW_MEMREF pEvent;
    TW_UINT16 TWMessage;
};

struct TW_STATUS {
    TW_UINT16 ConditionCode;
    TW_UINT16 Data;
};

struct TW_PENDINGXFERS {
    TW_UINT16 Count;
    TW_UINT32 EOJ;
};

// TW_PENDINGXFERS.Count of a source that does not know how many pages are left (-1).
constexpr TW_UINT16 kPendingUnknown = 0xFFFF;

struct TW_IMAGEINFO {
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    TW_INT32 ImageWidth;
    TW_INT32 ImageLength;
    TW_INT16 SamplesPerPixel;
    // Room for eight samples at most, so SamplesPerPixel must be limited to 8 before it bounds a
    // loop over this array.
    TW_INT16 BitsPerSample[8];
    // Bits of all samples together, for example 24 for three samples of 8. PageFormatFor and
    // CopyBuffer work with this figure.
    TW_INT16 BitsPerPixel;
    TW_BOOL Planar;
    TW_INT16 PixelType;
    TW_UINT16 Compression;
};

struct TW_IMAGELAYOUT {
    TW_FRAME Frame;
    TW_UINT32 DocumentNumber;
    TW_UINT32 PageNumber;
    TW_UINT32 FrameNumber;
};

// TheMem is a plain address or a handle depending on Flags; a handle read as an address would
// yield the HandleHeader instead of the data.
struct TW_MEMORY {
    TW_UINT32 Flags;
    TW_UINT32 Length;
    TW_MEMREF TheMem;
};

struct TW_SETUPMEMXFER {
    TW_UINT32 MinBufSize;
    TW_UINT32 MaxBufSize;
    TW_UINT32 Preferred;
};

// Describes one strip of a page. One 16-bit and six 32-bit fields put Memory at offset 26.
struct TW_IMAGEMEMXFER {
    TW_UINT16 Compression;
    // Distance in bytes from one row to the next; it may be larger than the pixels need, so rows
    // are found with it and not with Columns.
    TW_UINT32 BytesPerRow;
    TW_UINT32 Columns;
    TW_UINT32 Rows;
    // XOffset counts pixels and YOffset counts rows, neither counts bytes.
    TW_UINT32 XOffset;
    TW_UINT32 YOffset;
    // The number of bytes in the buffer that count as data; CopyBuffer refuses a strip whose rows
    // would reach past it.
    TW_UINT32 BytesWritten;
    TW_MEMORY Memory;
};

struct TW_SETUPFILEXFER {
    TW_STR255 FileName;
    TW_UINT16 Format;
    TW_INT16 VRefNum;
};

#pragma pack(pop)

// The manager's entry point: origin, destination (null for the manager itself), triplet
// and data.
typedef TW_UINT16 (*DSMENTRYPROC)(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                  TW_UINT16 MSG, TW_MEMREF pData);

}  // extern "C"

// These checks stop the build if packing or a field type changes, since both sides of DSM_Entry
// must agree on every offset.
static_assert(sizeof(TW_FIX32) == 4);
static_assert(sizeof(TW_FRAME) == 16);
static_assert(sizeof(TW_VERSION) == 42);
static_assert(sizeof(TW_IDENTITY) == 156);
static_assert(offsetof(TW_IDENTITY, SupportedGroups) == 50);
static_assert(offsetof(TW_IDENTITY, ProductName) == 122);
// Records holding a pointer depend on the platform: this one is 12 bytes with 8-byte pointers and
// 8 with 4-byte ones.
static_assert(sizeof(TW_USERINTERFACE) == 4 + sizeof(void*));
static_assert(sizeof(TW_CAPABILITY) == 4 + sizeof(void*));
static_assert(sizeof(TW_ONEVALUE) == 6);
// The offset of ItemList is checked because sizeof also counts the one placeholder item and its
// padding: 16 here, not 14.
static_assert(offsetof(TW_ENUMERATION, ItemList) == 14);
static_assert(offsetof(TW_ARRAY, ItemList) == 6);
static_assert(sizeof(TW_RANGE) == 22);
static_assert(sizeof(TW_EVENT) == 2 + sizeof(void*));
static_assert(sizeof(TW_STATUS) == 4);
static_assert(sizeof(TW_PENDINGXFERS) == 6);
static_assert(sizeof(TW_IMAGEINFO) == 42);
static_assert(offsetof(TW_IMAGEINFO, BitsPerPixel) == 34);
static_assert(sizeof(TW_IMAGELAYOUT) == 28);
static_assert(sizeof(TW_MEMORY) == 8 + sizeof(void*));
static_assert(sizeof(TW_SETUPMEMXFER) == 12);
static_assert(sizeof(TW_IMAGEMEMXFER) == 34 + sizeof(void*));
static_assert(offsetof(TW_IMAGEMEMXFER, Memory) == 26);
static_assert(sizeof(TW_SETUPFILEXFER) == 260);

// ---------------------------------------------------------------------------------
// Memory handles. A handle is a block that knows its own length, as movable memory does
// on the system the protocol was made for: whoever receives a handle can check every
// offset against TwainHandleSize before reading. The application frees what a source
// hands it (the containers of MSG_GET, native bitmaps) and the containers it sent with
// MSG_SET, after the call; a source only reads a container it is given.
namespace twain_memory {

// Stands directly before the data. Its 16 bytes keep the data as well aligned as the block itself,
// up to 16-byte alignment.
struct HandleHeader {
    std::uint64_t magic;
    std::uint64_t size;
};
inline constexpr std::uint64_t kHandleMagic = 0x50474D48414E444CULL;  // "PGMHANDL"
// Largest block a handle may hold (1 GiB): larger requests fail.
inline constexpr std::size_t kMaxHandleBytes = std::size_t{1} << 30;

}  // namespace twain_memory

// A zero-filled block of `size` bytes; null when size exceeds the limit or memory runs out.
inline TW_HANDLE TwainHandleAlloc(std::size_t size) {
    using namespace twain_memory;
    // Tested before the header is added, so the sum below cannot wrap.
    if (size > kMaxHandleBytes) return nullptr;
    void* block = std::calloc(1, sizeof(HandleHeader) + size);
    if (block == nullptr) return nullptr;
    auto* header = static_cast<HandleHeader*>(block);
    header->magic = kHandleMagic;
    header->size = size;
    // The handle is the address of the header, not of the data, so callers must go through
    // TwainHandleLock to read or write. A size of 0 still gives a valid handle.
    return block;
}

// Length of a handle's block; 0 for null or for something that is not a handle.
inline std::size_t TwainHandleSize(TW_HANDLE handle) {
    using namespace twain_memory;
    if (handle == nullptr) return 0;
    // The header is read before anything is known about the block, so the pointer must lead to at
    // least 16 readable bytes, and a freed handle must not be passed.
    const auto* header = static_cast<const HandleHeader*>(handle);
    return header->magic == kHandleMagic ? static_cast<std::size_t>(header->size) : 0;
}

// The bytes of a handle's block (never moves on this platform); null for null.
inline void* TwainHandleLock(TW_HANDLE handle) {
    if (handle == nullptr) return nullptr;
    // Does not look at the magic value, so a doubtful handle should go through TwainHandleSize
    // first. No matching unlock is needed.
    return static_cast<unsigned char*>(handle) + sizeof(twain_memory::HandleHeader);
}

// Takes the handle itself, not the address from TwainHandleLock, because free needs the address
// calloc returned. Null is ignored.
inline void TwainHandleFree(TW_HANDLE handle) {
    if (handle == nullptr) return;
    static_cast<twain_memory::HandleHeader*>(handle)->magic = 0;
    std::free(handle);
}

// An identity's ProductName as text (the field need not be zero-terminated).
inline std::string TwainProductName(const TW_IDENTITY& id) {
    return std::string(id.ProductName, strnlen(id.ProductName, sizeof id.ProductName));
}

// The bytes of a container, written field after field into a zero-filled block of the
// container's size; a field that would pass the end is left out.
class TwainContainerBytes {
public:
    explicit TwainContainerBytes(std::size_t size) : m_bytes(size, 0) {}
    // Copies the value without padding, in the machine's byte order, so the argument types alone
    // fix the layout: a TW_UINT16 and then a TW_UINT32 give the 6 bytes of TW_ONEVALUE. A bare
    // literal such as 5 is an int and takes 4 bytes.
    template <typename T>
    TwainContainerBytes& put(T value) {
        // m_at never passes the size here, so the subtraction cannot wrap. A field left out does
        // not advance m_at, and a smaller one put later can land in its place.
        if (sizeof(T) <= m_bytes.size() - m_at) {
            std::memcpy(m_bytes.data() + m_at, &value, sizeof(T));
            m_at += sizeof(T);
        }
        return *this;
    }
    // Ends the use of the object: the bytes move out but m_at keeps its value, so put must not be
    // called afterwards.
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};
