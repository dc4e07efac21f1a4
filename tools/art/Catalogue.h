#pragma once
// Every picture the client uses, with the file it goes to and the size it must have.
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace pexadu::art {

struct Picture {
    QString path;   // relative to the output folder: "gif/<number>.gif" or "pictures/<name>.gif"
    QSize size;
    QString what;   // one line for the README listing
    std::function<QImage()> draw;
};

std::vector<Picture> catalogue();

// Sizes of the two back-fan series: n backs, widening in even steps from one back to
// the largest fan of the series.
QSize fanSize(int count);       // 1..20 -> 78 x 103 .. 230 x 169
QSize smallFanSize(int count);  // 1..6  -> 78 x 103 .. 142 x 123

} // namespace pexadu::art
