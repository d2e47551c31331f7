// The error-text tables of the base library (general and file texts) and of
// the graphics device (DirectDraw results).
#include "base/errtext.h"

namespace {

// Language 3 with errSEL_SECOND_PASS and both code-page bits. Traced through searched(): a
// selector of language 3 finds these tables in the first pass, and any other language reaches them
// only in the second pass (language 2 in both). Because both page bits are set, no code-page
// conversion is ever applied, whatever page the selector asks for.
constexpr uint32_t kSelector = 3 | errSEL_SECOND_PASS | errSEL_CP866 | errSEL_CP1251;

// Argument arrays for the "%^" conversions, each holding one getter followed by the End entry.
// errFindText hands a record's array to StrArrayArgs when its text is formatted. This one feeds
// "%^d" with the code stored by errSetArgCode on the calling thread.
const StrArg kArgCode[] = {StrArg(errArgCode), StrArg()};
// The file name is read from errState() each time a text is formatted, not when the table is
// built.
const StrArg kArgFileName[] = {StrArg(errArgFileName), StrArg()};
// The drive is printed as a letter, 'A' plus the recorded drive number, so drive 0 prints as A and
// drive 2 as C.
const StrArg kArgDrive[] = {StrArg(errArgDrive), StrArg()};

// Each general code becomes one long record whose flags hold just its level, with no arguments.
// ERR_GENERAL_CODES supplies name, code, level and text, and the name is dropped.
#define GENERAL_RECORD(name, code, level, text) {code, level, text, nullptr},
// This table ends with code 0, so its "Error %^d" text becomes find's fallback when this is the
// first searched table to carry one. The number comes from errArgCode, not from the code looked
// up. Example: after errSetArgCode(-9), a lookup of a code listed nowhere gives "Error -9".
const ErrText kGeneral[] = {
    ERR_GENERAL_CODES(GENERAL_RECORD)
    {0, errLEVEL_ERROR, "Error %^d", kArgCode},
};
#undef GENERAL_RECORD

// A code with a variant has the variant record first, then the plain one.
#define VARIANT_NONE(code, text)
// A FILE record fits only a lookup whose wanted variant includes errTEXT_FILE, and its "%^s" reads
// the recorded file name.
#define VARIANT_FILE(code, text) {code, errTEXT_FILE | errLEVEL_ERROR, text, kArgFileName},
// A DRIVE record likewise needs errTEXT_DRIVE in the wanted variant, and it formats "%^c" with the
// drive letter.
#define VARIANT_DRIVE(code, text) {code, errTEXT_DRIVE | errLEVEL_ERROR, text, kArgDrive},
// The variant field is pasted into VARIANT_NONE, VARIANT_FILE or VARIANT_DRIVE; NONE emits
// nothing, so such a code gets the plain record alone. The plain record comes after the variant
// because find takes the first fitting record, and a record with no variant bits fits every
// lookup, so placed first it would hide the variant. Example: a lookup wanting errTEXT_FILE meets
// the FILE record first and prints the file name, while one wanting nothing skips it and takes the
// plain text.
#define FILE_RECORDS(name, code, variant, variantText, plainText) \
  VARIANT_##variant(code, variantText) {code, errLEVEL_ERROR, plainText, nullptr},
// This table ends with a code-0 record without text, so find takes no fallback from it, and a
// later searched table may still supply one.
const ErrText kFile[] = {
    ERR_FILE_CODES(FILE_RECORDS)
    {0, 0, nullptr, nullptr},
};
#undef FILE_RECORDS
#undef VARIANT_NONE
#undef VARIANT_FILE
#undef VARIANT_DRIVE

// DirectDraw results, as signed 32-bit codes, in table order.
#define DD(hex, text) {static_cast<int32_t>(0x##hex##u), errLEVEL_ERROR, text, nullptr},
// One message shared by two result codes below.
#define DD_NO_MEMORY "DirectDraw does not have enough memory to perform the operation."
// Each hex value is cast through int32_t, so these codes are negative: 0x80004005, for example,
// becomes -2147467259, the value a caller must pass as code. This table's terminating record has
// no text, so it supplies no fallback.
const ErrText kDirectDraw[] = {
    DD(88760005, "This object is already initialized")
    DD(8876000A, "This surface can not be attached to the requested surface.")
    DD(88760014, "This surface can not be detached from the requested surface.")
    DD(88760028, "Support for this operation is not currently available.")
    DD(88760037, "An exception was raised while performing the requested operation.")
    DD(80004005, "Generic failure.")
    DD(8876005A, "The height of the rectangle is not a multiple of the required alignment.")
    DD(8876005F, "The primary surface has a different pixel format than the one requested.")
    DD(88760064, "One or more of the capability bits passed to the call are invalid.")
    DD(8876006E, "DirectDraw does not support the clip list that was given.")
    DD(88760078, "DirectDraw does not support the requested mode")
    DD(88760082, "DirectDraw received a pointer to an object that is not valid.")
    DD(80070057, "One or more of the parameters passed to the method are incorrect.")
    DD(88760091, "The requested pixel format is not valid.")
    DD(88760096, "The rectangle that was given is not valid.")
    DD(887600A0, "The operation can not be done because one or more surfaces are locked.")
    DD(887600AA, "There is no 3D hardware present.")
    DD(887600B4, "There is no alpha acceleration hardware present or available.")
    DD(887600B5, "There is no stereo hardware present or available.")
    DD(887600B6, "There is no hardware present that supports stereo surfaces.")
    DD(887600CD, "No clip list is available.")
    DD(887600D2, "There is no hardware present to convert between colour formats.")
    DD(887600D4, "The cooperative level has to be set before this method is called.")
    DD(887600D7, "The surface has no colour key.")
    DD(887600DC, "There is no hardware support for a destination colour key.")
    DD(887600DE, "DirectDraw support is not possible with the current display driver.")
    DD(887600E1, "The operation needs the application to have exclusive mode.")
    DD(887600E6, "Flipping visible surfaces is not supported by the hardware.")
    DD(887600F0, "There is no GDI present.")
    DD(887600FA, "There is no mirroring hardware present or available.")
    DD(887600FF, "The requested item was not found.")
    DD(88760104, "There is no overlay hardware present or available.")
    DD(8876010E, "The operation would result in overlapping rectangles on the same surface.")
    DD(88760118, "There is no raster operation hardware present or available.")
    DD(88760122, "There is no rotation hardware present or available.")
    DD(88760136, "There is no stretching hardware present or available.")
    DD(8876013C, "The surface is not a 4-bit colour palette surface.")
    DD(8876013D, "The surface is not a 4-bit colour index palette surface.")
    DD(88760140, "The surface is not an 8-bit colour surface.")
    DD(8876014A, "There is no texture mapping hardware present or available.")
    DD(8876014F, "Waiting for the vertical blank is not supported by the hardware.")
    DD(88760154, "There is no z-buffer hardware present to support the operation.")
    DD(8876015E, "The overlay surfaces can not be z-layered in hardware.")
    DD(88760168, "The hardware needed for the operation has already been allocated.")
    DD(8007000E, DD_NO_MEMORY)
    DD(8876017C, DD_NO_MEMORY)
    DD(8876017E, "The hardware can not clip an overlay.")
    DD(88760180, "Only one colour key can be active on an overlay at a time.")
    DD(88760183, "The palette is busy with another thread.")
    DD(88760190, "No source colour key has been set.")
    DD(8876019A, "The surface is already attached to the surface it is being attached to.")
    DD(887601A4, "The surface is already a dependency of the surface it is being made a dependency of.")
    DD(887601AE, "Access to the surface is refused because it is locked by another thread.")
    DD(887601B3, "Access to the surface is refused because it can not be locked.")
    DD(887601B8, "Access to the surface is refused because it is obscured.")
    DD(887601C2, "Access to this surface is being refused because the surface is gone. The DIRECTDRAWSURFACE object representing this surface should have Restore called on it.")
    DD(887601CC, "The surface to detach is not attached to this surface.")
    DD(887601D6, "The requested height is larger than the hardware supports.")
    DD(887601E0, "The requested size is larger than the hardware supports.")
    DD(887601EA, "The requested width is larger than the hardware supports.")
    DD(80004001, "The operation is not supported.")
    DD(887601FE, "The pixel format of the surface is not supported by DirectDraw.")
    DD(88760208, "The bit mask of the pixel format is not supported by DirectDraw.")
    DD(88760209, "The stream that was given is not valid.")
    DD(88760219, "A vertical blank is in progress.")
    DD(8876021C, "The previous blit operation that is transferring information to or from this surface is incomplete.")
    DD(8876021E, "The surface capabilities need the complex flag for this operation.")
    DD(88760230, "The rectangle is not aligned on the required horizontal boundary.")
    DD(88760231, "The display driver identifier that was given is not valid.")
    DD(88760232, "A DirectDraw object for this display driver has already been created.")
    DD(88760233, "The display driver has no hardware support and DirectDraw can not run on it.")
    DD(88760234, "A primary surface has already been created for this process.")
    DD(88760235, "Software emulation is not available.")
    DD(88760236, "The region passed to the clipper is too small.")
    DD(88760237, "The clipper is watching a window and can not take a clip list.")
    DD(88760238, "No clipper is attached to the surface.")
    DD(88760239, "The clipper has no window handle to take its clip list from.")
    DD(8876023A, "The window handle is subclassed by another DirectDraw object.")
    DD(8876023B, "The window handle for the cooperative level has already been set.")
    DD(8876023C, "No palette is attached to the surface.")
    DD(8876023D, "There is no hardware support for 16- or 256-colour palettes.")
    DD(8876023E, "The fast blit can not be done because a clipper is attached to the surface.")
    DD(8876023F, "There is no blitting hardware present or available.")
    DD(88760240, "There is no raster operation hardware present or available for this blit.")
    DD(88760241, "The overlay can not be positioned because it is not visible.")
    DD(88760242, "The overlay can not be positioned because it has no destination.")
    DD(88760243, "The requested overlay position is not valid.")
    DD(88760244, "The surface is not an overlay surface.")
    DD(88760245, "Another application has already requested exclusive mode.")
    DD(88760246, "The surface that is being flipped is not part of a flip chain.")
    DD(88760247, "Primary and implicitly created surfaces can not be duplicated.")
    DD(88760248, "The surface can not be unlocked because it is not locked.")
    DD(88760249, "A device context can not be created for this surface.")
    DD(8876024A, "There is no device context for this surface.")
    DD(8876024B, "The surface was created in a different display mode and can not be restored.")
    DD(8876024C, "An implicitly created surface can not be released on its own.")
    DD(8876024D, "The surface does not use a palette.")
    DD(8876024E, "The display is currently in an unsupported mode")
    DD(8876024F, "There is no mipmap hardware present or available.")
    DD(88760250, "The requested surface type is not valid for this operation.")
    DD(88760258, "The device does not support optimized surfaces.")
    DD(88760259, "The optimized surface has not been loaded yet.")
    DD(8876025A, "No focus window has been set for exclusive mode.")
    DD(8876025B, "The operation is not allowed on a mipmap sublevel.")
    DD(8876026C, "A device context has already been handed out for this surface.")
    DD(88760276, "Non-local video memory is not available on this device.")
    DD(88760280, "The surface could not be page-locked.")
    DD(88760294, "The surface could not be page-unlocked.")
    DD(887602A8, "The surface is not page-locked.")
    DD(887602B2, "There is more data available than the buffer that was given can hold.")
    DD(887602B3, "The data has expired and is no longer valid.")
    DD(887602B4, "The test has finished.")
    DD(887602B5, "The display mode is new to the test.")
    DD(887602B6, "Direct3D has not been initialized.")
    DD(887602B7, "The video port is not active.")
    DD(887602B8, "The monitor has no information in the registry.")
    DD(887602B9, "The display driver does not support this operation.")
    DD(887602BB, "The surface belongs to another DirectDraw device and can not be used here.")
    DD(800401F0, "An attempt was made to invoke an interface member of a DirectDraw object created by CoCreateInstance() before it was initialized.")
    {0, 0, nullptr, nullptr},
};
#undef DD
#undef DD_NO_MEMORY

// These tables are not const because errAddTexts and errAppendTexts write next when linking.
// Format 0 means long ErrText records and no table default level, so a lookup's level comes from
// the thread or the record. With no callback, a lookup through these tables always ends as
// errLOOKUP_TEXT.
ErrTextTable g_general{nullptr, kSelector, 0, kGeneral, nullptr};
ErrTextTable g_file{nullptr, kSelector, 0, kFile, nullptr};
ErrTextTable g_directDraw{nullptr, kSelector, 0, kDirectDraw, nullptr};

}  // namespace

// These accessors only hand out the tables; nothing here links them, so each must be passed to
// errAddTexts or errAppendTexts before the registered chain finds it. errAddTexts puts a table at
// the head, where it is searched first, so among tables searched in the same pass the last one
// added wins a code that two of them share.
ErrTextTable* errGeneralTexts() { return &g_general; }
ErrTextTable* errFileTexts() { return &g_file; }
ErrTextTable* errDirectDrawTexts() { return &g_directDraw; }
