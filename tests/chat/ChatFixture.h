// A client at a table of four for the chat's tests: the player "张三" at seat bit 4, 李四, 王五
// and 赵六 at relative seats 1 to 3, logged in, its program folder a fresh temporary one; the
// frames it queues, the sounds it asks for and the chat box's focus requests are kept.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "../table/TableTestSupport.h"
#include "core/Rings.h"
#include "platform/Gbk.h"
#include "social/ConnectChat.h"
#include "table/Form.h"
#include "table/Resets.h"

namespace pexadu::test {

inline constexpr std::uint8_t kOwnBit = 4;
// Seat bits of relative seats 0 to 3 when the own bit is 4.
inline constexpr std::uint8_t kSeatBits[4] = {4, 8, 1, 2};

struct ChatTable {
    explicit ChatTable(float scale = 1.0f) : t(scale)
    {
        Client& c = client();
        c.sys.programDir = std::filesystem::path(folder.path().toStdString()) / "game";
        std::filesystem::create_directories(c.sys.programDir);
        LayOutTable(c);
        ResetTable(c);
        ConnectChat(c);
        static const char* const names[4] = {"张三", "李四", "王五", "赵六"};
        for (int r = 0; r < 4; ++r) {
            c.table.custom[std::size_t(r)].ServerSeat = kSeatBits[r];
            c.game.UserInfo[std::size_t(r)].Nickname = QString::fromUtf8(names[r]);
        }
        c.core.LoggedIn = true;
        Form(c).State = WindowState::Normal;
        c.core.table.isNormal.replace([&c] { return Form(c).State == WindowState::Normal; });
        c.core.table.focusChat.replace([this] { ++focusRequests; });
        c.core.table.stopSound.replace([this] { sounds.push_back("stop"); });
        c.table.seams.playSound.replace([this](const QString& path) { sounds.push_back("play " + path.toStdString()); });
        c.core.table.itemFrame.replace([this](GameFrame&) { ++itemFrames; });
    }

    Client& client() { return t.client; }

    // Every frame queued since the last call, in order.
    std::vector<GameFrame> sent()
    {
        std::vector<GameFrame> frames;
        GameFrame f;
        while (TakeSendFrame(client(), f)) frames.push_back(f);
        return frames;
    }

    // "chat.ini" beside the program, in GBK as the desktop writes it.
    void writePhraseFile(const QString& text)
    {
        QFile file(QString::fromStdString((client().sys.programDir / "chat.ini").string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(toGbk(text));
    }

    QTemporaryDir folder;
    TableClient t;
    int focusRequests = 0;
    int itemFrames = 0;
    std::vector<std::string> sounds;
};

// The text of a chat frame, bytes 16 to 215 up to the first 0, read as GBK.
inline QString FrameText(const GameFrame& f)
{
    std::size_t end = 16;
    while (end < 216 && f[end] != 0) ++end;
    return fromGbk(reinterpret_cast<const char*>(f.data() + 16), end - 16);
}

}  // namespace pexadu::test
