// A PNG written afresh for its decoder (inside the PNG walk, PngChunks.h): the signature, IHDR,
// PLTE and tRNS as given, the rows in one zlib stream of stored blocks, IEND. Every inflater
// copies a stored block as it stands, so the decoder's inflating is a copy of the rows and
// nothing else. Each IDAT carries one block of at most 65,535 bytes of rows (the first IDAT the
// zlib header too, the last the Adler-32): IDATs of 64 KiB. The file's size follows from the
// rows' before the first row comes, so it is made in one buffer of that size: it holds the rows
// once and the chunks' frames (17 bytes a block), nothing else.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pexadu::pngwalk {

inline constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A chunk around its data: length (4), type (4), data, CRC (4) over type and data.
inline constexpr qsizetype kFrameBytes = 12;

class PngWriter {
public:
    // header: the 13 bytes of IHDR's data; palette and transparency: the data of PLTE and tRNS,
    // each left out when empty; rowBytes: the rows' length, filter bytes included (above 0).
    PngWriter(const unsigned char* header, QByteArrayView palette, QByteArrayView transparency, qint64 rowBytes);

    // The next bytes of the rows.
    void Append(const unsigned char* bytes, qint64 length);

    // The file, once exactly rowBytes have come; empty otherwise.
    QByteArray Finish();

private:
    void Chunk(const char* type, QByteArrayView data);
    void OpenBlock();
    void CloseBlock();

    QByteArray out_;
    qint64 at_ = 0;
    qint64 rowBytes_;
    qint64 blocks_;
    qint64 block_ = 0;
    qint64 left_ = 0;
    qint64 written_ = 0;
    qint64 chunkAt_ = 0;
    unsigned long adler_;
};

}  // namespace pexadu::pngwalk
