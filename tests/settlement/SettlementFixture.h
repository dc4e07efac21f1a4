// What the settlement's tests share: a laid-out table on the fake services with the settlement
// connected, four seated players, a private program folder for the record file, a builder of
// result frames and a recorder of the sounds played.
#pragma once

#include <QString>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#include "../table/TableTestSupport.h"
#include "client/Client.h"

namespace pexadu::test {

struct ResultFields {
    std::uint8_t seatBit = 1;
    std::uint8_t place = 1;
    bool won = true;
    double subtotal = 0;
    double finalAmount = 0;
    std::uint8_t level = 0;
    std::uint8_t currency = 1;
    std::vector<std::int32_t> cards;
    bool capped = false;
    std::uint8_t percent = 0;
    std::int32_t roomBase = 100;
};

GameFrame ResultFrame(const ResultFields& fields);
GameFrame AccountFrame(std::uint8_t msgNo, const QString& account);

class SettlementTest : public ::testing::Test {
protected:
    SettlementTest();
    ~SettlementTest() override;

    // The four results, in the order given.
    void Settle(const std::vector<GameFrame>& frames);
    // What the next deal does to the results: a set of the next hand may come.
    void NextHand();
    std::vector<QString> Lines(int list) const;

    TableClient t;
    Client& client = t.client;
    std::filesystem::path dir;
    std::vector<QString> sounds;
};

}  // namespace pexadu::test
