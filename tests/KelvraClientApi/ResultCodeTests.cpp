#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QVariant>
#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include <vector>

using LibKelvra::CGlobalResultCode;
using LibKelvra::CResultCode;

TEST(ResultCodeTable, HoldsEveryKnownCodeWithItsText) {
    {
        std::lock_guard<std::mutex> locker(LibKelvra::resultCodeTableLock());
        EXPECT_EQ(LibKelvra::resultCodeTable().size(), 265u);
    }
    struct Row {
        int code;
        const char* text;
    };
    const Row rows[] = {
        {0, "Success"},
        {1, "No response was received"},
        {4, "The command requested is not supported."},
        {7, "The CRC in the message was invalid."},
        {10, "The user canceled the operation."},
        {170, "Status item was not found."},
        {674, "LBM color sensor gain too low"},
        {1804, "Backup Los data is missing from database"},
        {11, "Undefined"},
        {5000, "Undefined"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_STREQ(CGlobalResultCode(row.code, "ignored", false).message(), row.text);
        CGlobalResultCode assigned;
        assigned.assign(row.code);
        EXPECT_STREQ(assigned.message(), row.text);
    }
}

TEST(ResultCodeTable, UnregisteredCodeReadsUndefinedAndComparesByCode) {
    const CGlobalResultCode code(5000, "some text", false);
    EXPECT_STREQ(code.message(), "Undefined");
    EXPECT_TRUE(code == 5000);
    EXPECT_EQ(code.code(), 5000);

    CResultCode plain(7, "The CRC in the message was invalid.");
    plain.assign(7);
    EXPECT_STREQ(plain.message(), "Undefined");
    EXPECT_EQ(plain.toString(), QStringLiteral("Undefined"));
    EXPECT_TRUE(CResultCode(0, nullptr).toString().isNull());
}

TEST(ResultCodeTable, RegisteringReplacesTheTextAndNullRegistersNothing) {
    static const char kFirst[] = "First text of a test code";
    static const char kSecond[] = "Second text of a test code";
    const CGlobalResultCode first(-123, kFirst, true);
    EXPECT_STREQ(CGlobalResultCode(-123, nullptr, false).message(), kFirst);
    LibKelvra::registerResultCode(-123, nullptr);
    EXPECT_STREQ(first.message(), kFirst);
    LibKelvra::registerResultCode(-123, kSecond);
    // The global code reads the table at each call.
    EXPECT_STREQ(first.message(), kSecond);

    CGlobalResultCode copied;
    copied.assignFrom(CResultCode(-124, kFirst));
    EXPECT_EQ(copied.toInt(), -124);
    CGlobalResultCode fromOther;
    fromOther.assign(CResultCode(7, "other"));
    EXPECT_STREQ(fromOther.message(), "The CRC in the message was invalid.");
}

TEST(ResultCode, HighCodesCompareAsNegative) {
    const CResultCode high(0x8000, "x");
    EXPECT_TRUE(high < 0);
    EXPECT_TRUE(high < CResultCode(0, "y"));
    EXPECT_FALSE(high >= 0);
    bool ok = false;
    EXPECT_EQ(high.toInt(&ok), -32768);
    EXPECT_TRUE(ok);
    EXPECT_EQ(high.code(), 32768);
    EXPECT_EQ(high.codeValue(), 32768);
    EXPECT_EQ(high.toVariant().toInt(), -32768);

    const CResultCode five(5, "five");
    EXPECT_TRUE(five > 4 && five >= 5 && five <= 5 && five != 6 && five == CResultCode(5, "other"));
    EXPECT_FALSE(five > CResultCode(5, "z") || five < 5 || five <= 4 || five != 5);
}

TEST(ResultCode, ConvertsThroughQVariant) {
    LibKelvra::resultCodeTable();
    const QVariant global = QVariant::fromValue(CGlobalResultCode(4, nullptr, false));
    EXPECT_EQ(global.toInt(), 4);
    EXPECT_EQ(global.toString(), QStringLiteral("The command requested is not supported."));
    const QVariant plain = QVariant::fromValue(CResultCode(-2, "Minus two"));
    EXPECT_EQ(plain.toInt(), -2);
    EXPECT_EQ(plain.toString(), QStringLiteral("Minus two"));
    EXPECT_STREQ(QMetaType::typeName(qMetaTypeId<CResultCode>()), "LibKelvra::CResultCode");
    EXPECT_STREQ(QMetaType::typeName(qMetaTypeId<CGlobalResultCode>()), "LibKelvra::CGlobalResultCode");
}

TEST(ResultCodeTableStress, RegistersAndReadsFromManyThreads) {
    static const char kText[] = "Registered by a stress thread";
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                const int code = -1000 - t * 2000 - i;
                const CGlobalResultCode registered(code, kText, true);
                if (std::strcmp(CGlobalResultCode(code, nullptr, false).message(), kText) != 0)
                    ++wrong[t];
                if (std::strcmp(CGlobalResultCode(7, nullptr, false).message(),
                                "The CRC in the message was invalid.") != 0)
                    ++wrong[t];
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
