// A 16-bit RGB PNG's transparent colour carried as an alpha channel (inside the PNG walk,
// PngChunks.h). Qt 6.4 reads such a picture (a tRNS colour, no alpha channel) into 64-bit pixels
// from libpng's 48-bit ones: the rows go out of step, and the last quarter of each keeps what the
// heap held. Grey pictures of 16 bits, and pictures of 8 bits or fewer, with a transparent colour
// it reads as they are (the tests look at their pixels). Since the walk writes the rows anyway, it
// writes this one as 16-bit RGBA: each pixel its colour, alpha 0 where the colour is the
// transparent one and 65,535 elsewhere, without the tRNS, each row of filter type 0 (Adam7 passes
// stay as they are).
#pragma once

#include <QByteArrayView>
#include <vector>

#include "platform/page/pictures/PngRows.h"
#include "platform/page/pictures/PngWriter.h"

namespace pexadu::pngwalk {

// Whether the picture of the header (IHDR's data) and tRNS data is one Qt 6.4 shows heap bytes of.
bool NeedsAlpha(const unsigned char* header, QByteArrayView transparency);

// The header of the same picture in 16-bit RGBA.
void AlphaHeader(const unsigned char* header, unsigned char* out);

// Takes the rows of a 16-bit RGB picture, writes them in 16-bit RGBA.
class ColourToAlpha final : public RowSink {
public:
    // colour: the tRNS data, 6 bytes; widest: the longest row in, filter byte included.
    ColourToAlpha(PngWriter& writer, const unsigned char* colour, qint64 widest);
    void Take(unsigned char* row, qint64 bytes, bool firstOfPass) override;

private:
    PngWriter& writer_;
    unsigned char colour_[6];
    std::vector<unsigned char> previous_;
    std::vector<unsigned char> out_;
};

}  // namespace pexadu::pngwalk
