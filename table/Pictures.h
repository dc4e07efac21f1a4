// How every picture of the table window reaches the screen. Pictures are GIF resources by number;
// the id tables map a role to its number for the layout's scale. A picture is never kept: each
// use writes the resource to the temporary file TempGifFile, loads it into the control and
// deletes the file at once, then advances TempGifNumber (0 .. 1000, then 0 again).
#pragma once

#include <QSize>
#include <QString>
#include <cstdint>

namespace pexadu {

struct Client;
class Control;
class ControlPicture;

// The canvas size a GIF file's header gives; an empty size for bytes that are not a GIF.
QSize GifCanvasSize(const char* data, qsizetype size);

// A compiled-in picture (":/pictures/...", ":/gif/..."), decoded when it is first looked at;
// read at once when its size cannot be told from its header.
ControlPicture DeferredPicture(const QString& resourcePath);

// Fills the id tables for the present ScaleX (exactly 1.0 is full scale). Once, at start-up.
void InitResourceTables(Client& client);

// The temporary picture file of the present TempGifNumber, in the process's private folder;
// empty when no such folder can be made.
QString TempGifFile(Client& client);

// Removes the private picture folder, for the program's end (see ProgramEnd::EndHook); a later
// picture makes a new one.
void RemoveTempGifFolder(Client& client) noexcept;

// Writes the resource's bytes to path, which must name a file of the private picture folder.
// False on any failure, reported to nobody.
bool ExtractResourceToFile(Client& client, std::int16_t number, const QString& type, const QString& path);

// Resource number into the control through the temporary file. True when the control took the
// picture; on false it keeps what it showed and TempGifNumber stays.
bool LoadGifIntoImage(Client& client, Control& image, std::int16_t number);

// A card picture into element imageIndex of cardImage0 .. cardImage3 for seat 0 .. 3. A code
// without a picture minimises the table window and hands the desktop back to the lobby.
void ShowCardImage(Client& client, std::int16_t seat, std::int16_t imageIndex, std::int16_t picCode);

}  // namespace pexadu
