// The bytes a fuzz input stands for, when it asks for repetition: a kept input of a few bytes can
// so stand for a page at the body cap, and the fuzzer reach the shapes whose cost grows with
// their length. 0xFF, a count of three bytes (big-endian), then a piece up to the next 0xFF or the
// end: the piece written count times, where a 0xFE in it stands for the number of each writing
// (0, 1, ... in base 36: attributes of distinct names). Every other byte stands for itself; 0xFF
// begins no character in UTF-8 or GBK, so no page needs it. The result is cut at most bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pexadu::fuzz {

inline QByteArray Expanded(QByteArrayView input, qsizetype most)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < input.size() && out.size() < most) {
        if (static_cast<unsigned char>(input[i]) != 0xFF) {
            const qsizetype next = input.indexOf('\xFF', i);
            const qsizetype end = next < 0 ? input.size() : next;
            out.append(input.sliced(i, end - i));
            i = end;
            continue;
        }
        if (input.size() - i < 4) break;
        long count = 0;
        for (int k = 1; k <= 3; ++k) count = count * 256 + static_cast<unsigned char>(input[i + k]);
        const qsizetype start = i + 4;
        const qsizetype close = input.indexOf('\xFF', start);
        const qsizetype end = close < 0 ? input.size() : close;
        const QByteArrayView piece = input.sliced(start, end - start);
        const bool numbered = piece.contains('\xFE');
        for (long k = 0; k < count && !piece.isEmpty() && out.size() < most; ++k) {
            if (!numbered) {
                out.append(piece);
                continue;
            }
            const QByteArray number = QByteArray::number(qlonglong(k), 36);
            for (const char c : piece) {
                if (static_cast<unsigned char>(c) == 0xFE)
                    out.append(number);
                else
                    out.append(c);
            }
        }
        i = close < 0 ? end : end + 1;
    }
    out.truncate(most);
    return out;
}

}  // namespace pexadu::fuzz
