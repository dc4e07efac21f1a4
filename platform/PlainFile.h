// Reading a file the client opens by a name it did not make itself (the INI files, the record
// file, the phrase file, the sound files): opened without blocking, so that a FIFO or a device
// in its place cannot stop the client, and refused unless it is a regular file within the cap;
// the caller then goes on as for a missing file and logs the refusal in its own words. A link is
// followed: a link to a regular file is read as that file, a link to anything else is refused by
// what it points to.
#pragma once

#include <QByteArray>

#include <cstddef>

namespace pexadu {

enum class PlainFileRead {
    Ok,
    Missing,   // no such file
    NotPlain,  // a folder, a FIFO, a device or a socket
    TooLarge,  // larger than the cap, by its size (a sparse file too) or by what it held when read
    Failed,    // could not be opened, examined or read: the errno is in `error`
};

// Reads the whole file into out, at most maxBytes of it. `error` is set for Failed only.
PlainFileRead ReadPlainFile(const QByteArray& path, std::size_t maxBytes, QByteArray& out, int& error);

}  // namespace pexadu
