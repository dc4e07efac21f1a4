// The scans of a JPEG, counted from its marker segments before anything decodes it. A progressive
// JPEG's decoder makes a pass over every coefficient block of the picture for each scan, so a
// small file that repeats one scan tens of thousands of times costs seconds of decoding; one walk
// over its bytes finds out first.
//
// The walk reads markers as libjpeg does: a segment is skipped by its length (checked against the
// bytes left), entropy-coded data up to the next marker that is neither a stuffed 0xFF00 nor a
// restart marker, stray bytes and 0xFF fill between segments skipped. So every scan the decoder
// would start is counted.
//
// The same walk passes on only what the decoder needs to draw: comments (COM) and application
// segments (APPn) go, as Qt makes a comment the picture's text and the panes show no text of a
// picture. Two application segments stay because libjpeg reads its colours from them: APP0 "JFIF"
// (three components are YCbCr; Qt takes its density too) and APP14 "Adobe" (its transform names
// RGB, YCbCr, CMYK or YCCK). APP1 Exif goes: its orientation is applied only by a reader that
// asks for it, and the views' does not, so a picture draws as its pixels are stored either way.
//
// An arithmetic-coded JPEG goes whole: libjpeg decodes arithmetic coding some ten times slower a
// byte than Huffman coding, so that a small file of a few repeated scans costs hundreds of times
// its pixels, and the browsers that show banners decode none. Its frame (SOF9-SOF11, SOF13-SOF15)
// tells it before any scan. A table of its conditioning (DAC) does not: in a Huffman-coded picture
// it draws nothing and passes as read, as libjpeg reads it there.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pexadu::jpeg {

enum class Walk {
    Complete,         // walked to the end-of-image marker
    Truncated,        // the bytes end first: inside a segment, its length or its entropy-coded data
    TooManyScans,     // more than the limit: the walk stopped at the first scan over it
    TooManySegments,  // more marker segments than any picture needs: the walk stopped there
    Malformed,        // a segment length below 2, or a second start-of-image marker
    Arithmetic,       // an arithmetic-coded frame: the walk stopped at its marker
    NotJpeg,          // the bytes do not begin with a start-of-image marker
};

struct ScanCount {
    Walk walk;
    // Start-of-scan markers seen, at most limit + 1.
    int scans;
};

// Walks at most kMaxSegments marker segments (restart markers inside entropy-coded data are not
// segments and are not counted).
inline constexpr int kMaxSegments = 4096;

ScanCount CountScans(QByteArrayView bytes, int limit);

struct Walked {
    Walk walk;
    int scans;
    // The bytes up to the end-of-image marker (or the end, when cut off) without the segments left
    // out; empty unless the walk is Complete or Truncated.
    QByteArray kept;
};

// CountScans's walk, keeping what draws.
Walked KeepDrawingSegments(QByteArrayView bytes, int limit);

}  // namespace pexadu::jpeg
