// A client at a laid-out table with the game flow, the settlement and the item bridge connected,
// and a plug-in in the test's hands behind the loader.
#pragma once

#include <filesystem>
#include <random>

#include "../game/GameFixture.h"
#include "FakeItemPlugin.h"
#include "game/ConnectSettlement.h"
#include "items/ItemBridge.h"
#include "table/ConnectTable.h"

namespace pexadu::testing {

// A frame of a number with some bytes set.
inline GameFrame Frame(std::uint8_t msgNo, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes = {})
{
    GameFrame f{};
    f[frame::MsgNo] = msgNo;
    for (const auto& [at, value] : bytes) f[at] = value;
    return f;
}

// The fourth result of a hand and the three before it: seat 1 wins, the others lose.
inline GameFrame ResultFor(std::uint8_t seatBit, std::uint8_t place)
{
    GameFrame f{};
    f[frame::MsgNo] = 9;
    f[6] = seatBit;
    f[15] = 1;
    f[16] = 1;
    f[19] = place;
    f[156] = place == 1 ? 1 : 0;
    return f;
}

struct ItemFixture : GameFixture {
    test::PluginScript script;
    test::FakeItemPluginLoader loader{script};
    std::filesystem::path dir;
    std::vector<std::int16_t> keys, clicks, hovers;

    ItemFixture()
    {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("pexadu-items-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        fakes.services.programDir = dir;
        fakes.services.plugins = &loader;
        client.core.launch.Prop_swicth = 1;
        client.core.launch.PropOption = 7;
        client.core.launch.LoginAccount = QStringLiteral("me");
        client.core.launch.LoginTicket = QStringLiteral("TICKET");
        client.core.TimerKeepAlive = client.sys.loop.createTimer();
        ConnectSettlement(client);
        ConnectItemBridge(client);
        auto& s = client.items.seams;
        s.pic1KeyDown.replace([this](std::int16_t k, std::int16_t) { keys.push_back(k); });
        s.seatClick.replace([this](std::int16_t n) { clicks.push_back(n); });
        s.seatHover.replace([this](std::int16_t n) { hovers.push_back(n); });
    }
    ~ItemFixture() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    ItemState& items() { return client.items; }
    // Both lines of the ticker.
    QStringList ticker()
    {
        QStringList lines;
        for (int i = 0; i < 2; ++i)
            for (const QString& line : form().Sysmsg[i].Items) lines << line;
        return lines;
    }
    std::size_t lobbyMessages() const { return fakes.lobby.deliveries.size(); }
    int calls(const std::string& name) const { return script.count(name); }
    test::FakeItemPlugin* plugin() { return loader.library->last; }

    // Seated with the plug-in started by the own user information.
    void start()
    {
        seatFour();
        ASSERT_TRUE(items().loaded());
    }

    void tick(int n = 1) { for (int i = 0; i < n; ++i) TimerBongTick(client); }

    // Four results; the fourth is held while the plug-in runs.
    void results()
    {
        feed(ResultFor(2, 1));
        feed(ResultFor(4, 2));
        feed(ResultFor(8, 3));
        feed(ResultFor(1, 4));
    }
    bool boardWritten() const { return client.game.settle.EndShowState == 2 || client.game.settle.ResultCount == 4; }

    static ItemPluginRequest Request(std::int16_t kind, const std::string& text = {})
    {
        ItemPluginRequest r;
        r.kind = kind;
        r.text = text;
        return r;
    }
};

}  // namespace pexadu::testing
