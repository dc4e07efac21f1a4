// What the table's tests share: a GUI application for fonts and picture decoding, a Client on
// the fake services at either scale with the table's own input, hover and frame handlers, and
// stand-in pictures for every resource number the table uses (small GIFs of the right sizes) for
// builds without the artwork.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "client/Client.h"
#include "platform/fake/FakeServices.h"

namespace pexadu::test {

inline constexpr float kReduced = 0.78125f;

void EnsureApplication();

// A GIF89a file of the image, 256 colours at most; enough for stand-in pictures.
QByteArray EncodeGif(const QImage& image);

// The size the table's design gives a resource number; nothing for numbers it does not use.
std::optional<QSize> ResourceSize(int number);

// A stand-in picture for a resource number, or nothing for one the table does not know.
std::optional<QByteArray> StandInGif(int number);

struct Picked {
    std::vector<int> numbers;  // every resource number asked for, in order
    std::set<int> missing;     // numbers to answer with nothing
};

struct TableClient {
    explicit TableClient(float scale = 1.0f, int screenWidth = 1280, int screenHeight = 1024);
    FakeServices fake;
    Client client{fake.services};
    std::shared_ptr<Picked> picked = std::make_shared<Picked>();
};

// InitResourceTables and both layouts, the way start-up calls them.
void LayOutTable(Client& client);

}  // namespace pexadu::test
