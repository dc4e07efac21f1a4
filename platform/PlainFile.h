// Reading a file the client opens by a name it did not make itself (the INI files, the record
// file, the phrase file, the sound files): opened without blocking, so that a FIFO or a device
// in its place cannot stop the client, and refused with one log line unless it is a regular
// file; the caller then goes on as for a missing file. A link is followed: a link to a regular
// file is read as that file, a link to anything else is refused by what it points to.
#pragma once

#include <QByteArray>

#include <cstddef>

namespace pexadu {

enum class PlainFileRead {
    Ok,
    Missing,   // no such file
    NotPlain,  // a folder, a FIFO, a device or a socket: refused, logged
    Failed,    // could not be read, or larger than the cap
};

// Reads the whole file into out, at most maxBytes of it; `what` names the file in the log line.
PlainFileRead ReadPlainFile(const QByteArray& path, std::size_t maxBytes, QByteArray& out, const char* what);

}  // namespace pexadu
