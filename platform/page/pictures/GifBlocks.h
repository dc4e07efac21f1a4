// The blocks of a GIF, walked before a page view lets it be decoded, and the GIF written afresh from
// what the walk read. A page shows a still, its first image; the decoder gets a file the walk
// wrote, in the one form that every GIF reader reads alike, and nothing of the file that the walk
// did not read:
//
//   GIF89a (or GIF87a, as read, when no control block is written), the logical screen (its
//   sides, its colour table's flag and size, its background) and its colour table;
//   at most one graphic control extension, 21 F9 04 <flags> 00 00 <index> 00, with only what a
//   still needs of it: the transparent flag and index;
//   the first image's descriptor (place, sides, its colour table's flag and size, interlace),
//   its colour table, its LZW code size, its codes in sub-blocks of 255 bytes (the last
//   shorter), an end code, the terminator; the trailer.
//
// The control block written is the last of the graphic control extensions before the first
// image whose first sub-block has 4 bytes (sub-blocks after those 4 are skipped, as every reader
// skips them); without its transparent flag none is written. One of another size (21 F9 00, or a
// block of 3 or 5) is dropped, never passed, and changes nothing: readers part on where such a
// block ends (Qt's takes the block's first byte as its size and reads on from there, so an empty
// block makes the next extension's sub-blocks an image to it). Delay and disposal change nothing
// in a still. Comment, application (looping, XMP), plain-text and unknown extensions go, whatever
// their length, and so does everything after the first image; the rest of the file is still
// walked (but after data cut, below), so that a file of more blocks than any banner has is
// refused.
//
// The first image's LZW codes are followed as a decoder follows them (lzw/LzwCodes.h), from the
// string lengths alone, and they pass only as far as they draw that image: at most its pixels
// and the rest of the string that makes its last one. A code after that, a code not in the
// table, or a run of clear codes ends the data there (what a decoder would draw of them is past
// the image, or is damage); the codes passed are written with an end code after them, and
// nothing of the data after that end code, or after the file's own, is written. Data cut so ends
// the walk: a megabyte of codes left out costs no walk. So the decoder makes at most the image's
// pixels and one string more, whatever the data holds. An image larger than the logical screen
// is refused, since what the view shows is the screen.
//
// Every sub-block's length is checked against the bytes left. A cut-off file keeps what it has,
// as a decoder would read it: an image whose data has begun (a byte of it, or its terminator) is
// written with the whole codes it has and an end code; one cut before that draws nothing for a
// decoder, and nothing is written. A byte where a block should start ends the walk there, as it
// ends the decoder's.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pexadu::gifwalk {

enum class Walk {
    Complete,         // walked to the trailer
    StrayByte,        // a byte that starts no block: the walk ended there
    Cut,              // the first image's data cut (above): the walk ended there
    Truncated,        // the bytes end first
    NotGif,           // the bytes do not begin with GIF87a or GIF89a
    TooManyBlocks,    // more extensions and images than any banner has: the walk stopped there
    BadCodeSize,      // the first image's LZW minimum code size is outside 2 to 8
    LargerThanScreen, // the first image is wider or taller than the logical screen
};

struct Walked {
    Walk walk;
    // The GIF written from what the walk read (above); empty where it has no first image whose
    // data has begun, and for NotGif, TooManyBlocks, BadCodeSize and LargerThanScreen.
    QByteArray written;
    // The pixels the first image's passed codes make (those the walk counted).
    qint64 codePixels = 0;
};

// Walks at most kMaxBlocks extensions and images together.
inline constexpr int kMaxBlocks = 4096;
// Passes at most this many clear codes in a row: a second one changes nothing a decoder draws,
// but each costs it a step, and a flood of them makes no pixel at all.
inline constexpr int kMaxClearCodesInARow = 8;

Walked WriteAfresh(QByteArrayView bytes);

// The pixels the LZW codes of a GIF's first image make, to its end code or the end of its data,
// every code counted however far past the image it draws: what its decoder would be let do. For
// tests and fuzz targets, on what the walk wrote.
qint64 CodePixels(QByteArrayView bytes);

}  // namespace pexadu::gifwalk
