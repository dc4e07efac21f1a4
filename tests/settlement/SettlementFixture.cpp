/*
 * Builds result and account frames byte by byte and stands up a client that can settle them. The
 * constructor lays out the table before connecting its handlers, then seats four players with
 * matching accounts, seat bits and nicknames. A test passes frames from ResultFrame to Settle,
 * reads the score board with Lines, and calls NextHand before a further set. Settle hands the
 * frames straight to OnHandResult, so no socket or main loop takes part.
 */
#include "SettlementFixture.h"

#include <random>

#include "game/ConnectSettlement.h"
#include "game/Settlement.h"
#include "social/ScoreBoard.h"
#include "table/ConnectTable.h"
#include "table/Form.h"
#include "table/Browsers.h"
#include "table/FunctionButtons.h"
#include "table/Keys.h"

namespace pexadu::test {
namespace {

// Writes the whole part of v as eight bytes, lowest first: 300 becomes 2C 01 and six zeros. v must
// not be negative, since that conversion to an unsigned type is undefined; a loss is told by byte
// 156, not by a sign.
void PutAmount(GameFrame& f, std::size_t at, double v)
{
    auto n = static_cast<std::uint64_t>(v);
    for (std::size_t i = 0; i < 8; ++i) f[at + i] = static_cast<std::uint8_t>(n >> (8 * i));
}

}  // namespace

GameFrame ResultFrame(const ResultFields& s)
{
    GameFrame f{};
    f[frame::MsgNo] = 9;
    f[6] = s.seatBit;
    const auto base = static_cast<std::uint32_t>(s.roomBase);
    // Highest byte first, unlike the amounts: a base of 100 leaves bytes 8 to 10 zero and puts 100
    // in byte 11.
    for (std::size_t i = 0; i < 4; ++i) f[8 + i] = static_cast<std::uint8_t>(base >> (24 - 8 * i));
    f[15] = s.currency;
    f[16] = s.level;
    f[18] = static_cast<std::uint8_t>(s.cards.size());
    f[19] = s.place;
    // Four bytes a card from byte 20, so at most twenty cards fit: a twenty-first would take bytes
    // 100 to 103, and the capped flag is written at 102.
    for (std::size_t j = 0; j < s.cards.size(); ++j)
        frame::writeLittleEndian32(f, 20 + 4 * j, static_cast<std::uint32_t>(s.cards[j]));
    f[102] = s.capped ? 1 : 0;
    f[156] = s.won ? 1 : 0;
    PutAmount(f, 161, s.subtotal);
    PutAmount(f, 177, s.finalAmount);
    f[187] = s.percent;
    return f;
}

// Copies at most sixteen characters, keeping the low byte of each, so an account has to be Latin-1
// to arrive whole. A shorter one is followed by zeros.
GameFrame AccountFrame(std::uint8_t msgNo, const QString& account)
{
    GameFrame f{};
    f[frame::MsgNo] = msgNo;
    for (qsizetype i = 0; i < account.size() && i < 16; ++i) f[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(account[i].unicode());
    return f;
}

SettlementTest::SettlementTest()
{
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("pexadu-settle-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    t.fake.services.programDir = dir;
    LayOutTable(client);
    ConnectTable(client);
    InstallFunctionButtons(client);
    ConnectKeys(client);
    ConnectBrowsers(client);
    ConnectSettlement(client);
    // Set after the Connect calls, so that none of them can put its own player over this recorder.
    client.table.seams.playSound.replace([this](const QString& path) { sounds.push_back(path); });
    client.core.TimerKeepAlive = client.sys.loop.createTimer();

    static const char* const accounts[] = {"me", "west", "north", "east"};
    static const char* const nicks[] = {"我", "西家", "北家", "东家"};
    static const std::uint8_t bits[] = {1, 2, 4, 8};
    MainFormModel& f = Form(client);
    for (std::size_t s = 0; s < 4; ++s) {
        client.table.custom[s].name = QString::fromLatin1(accounts[s]);
        client.table.custom[s].ServerSeat = bits[s];
        client.game.UserInfo[s].Nickname = QString::fromUtf8(nicks[s]);
        client.game.BoardSeats[s] = {QString::fromUtf8(nicks[s]), QString::number(s)};
        f.Nid[static_cast<int>(s)].setCaption(QString::fromUtf8(nicks[s]));
    }
    client.core.UserInfoCount = 4;
}

SettlementTest::~SettlementTest()
{
    // With an error code remove_all reports a failure instead of throwing, and a throw out of a
    // destructor would end the whole test run.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void SettlementTest::Settle(const std::vector<GameFrame>& frames)
{
    for (GameFrame f : frames) OnHandResult(client, f);
}

void SettlementTest::NextHand()
{
    StartResultsAfresh(client);
}

std::vector<QString> SettlementTest::Lines(int list) const
{
    return client.social.Score->State[static_cast<std::size_t>(list)].Items;
}

}  // namespace pexadu::test
