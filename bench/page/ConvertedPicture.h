// A picture as ImageMagick's convert writes it, for the page benchmarks' shapes: the options go
// after `convert input`; an output of the form FORMAT:name names convert's writer. The benchmark's
// build names the program (PEXADU_CONVERT).
#pragma once

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

inline QByteArray Converted(const QImage& picture, const QStringList& options, const QString& output)
{
    QTemporaryDir folder;
    const QString in = folder.path() + "/in.png";
    picture.save(in, "PNG");
    const QString out = folder.path() + "/" + output.section(u':', -1);
    const QString prefix = output.contains(u':') ? output.section(u':', 0, 0) + ":" : QString();
    QProcess convert;
    convert.start(PEXADU_CONVERT, QStringList{in} + options + QStringList{prefix + out});
    convert.waitForFinished(300000);
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
