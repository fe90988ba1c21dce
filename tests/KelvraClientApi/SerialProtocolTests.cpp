#include "DeviceManager/Kelvra/clientapi/SerialClientBase.h"
#include "KelvraTestSupport.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <atomic>
#include <string>
#include <thread>

using KelvraTest::ScopedLogRecorder;
using LibKelvra::CSerialMessage;
using LibKelvra::CSerialParser;

namespace {

std::uint32_t command(const char* letters) {
    return (std::uint32_t(std::uint8_t(letters[0])) << 16) | (std::uint32_t(std::uint8_t(letters[1])) << 8) |
           std::uint8_t(letters[2]);
}

std::unique_ptr<CSerialMessage> parsed(const std::string& text, int& result) {
    auto message = std::make_unique<CSerialMessage>();
    result = message->parse(text.data(), text.size());
    return message;
}

std::string errorLine(const std::string& error, const std::string& text) {
    return "Serial parser error - " + error + " [" + text + "]";
}

}  // namespace

TEST(SerialMessage, AcceptsOrRejectsWholeMessages) {
    struct Case {
        const char* text;
        int result;
        const char* logged;  // the rejection's log text, or none
        int parameters;
    };
    const Case cases[] = {
        {"(AB1)", 2, "No command found.", 0},
        {"(12)", 2, "No command found.", 0},
        {"(&PWR 1 144)", 0, nullptr, 1},
        {"(&PWR 1 145)", 4, "Bad check sum found.", 0},
        {"(&PWR)", 3, "No check sum found.", 0},
        {"(&PNG?)", 0, nullptr, 0},
        {"(XYZ+AB1)", 5, "No sub command found.", 0},
        {"(XYZ+AB12 7)", 0, nullptr, 1},
        {"(PWR 1 2 \"a\\\"b\")", 0, nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScopedLogRecorder log;
        CSerialParser parser;
        const std::string text = c.text;
        parser.append(text.data(), text.size());
        const auto message = parser.nextMessage();
        EXPECT_EQ(parser.bufferedSize(), 0u);
        int result = -1;
        parsed(text, result);
        EXPECT_EQ(result, c.result);
        if (c.logged) {
            EXPECT_EQ(message, nullptr);
            const auto entries = log.entries();
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].message, errorLine(c.logged, text));
            EXPECT_EQ(entries[0].level, LibKelvra::CLogManager::Error);
            EXPECT_EQ(entries[0].function, "LibKelvra::CSerialParser::logError");
        } else {
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(message->parameterCount(), c.parameters);
            EXPECT_TRUE(log.entries().empty());
        }
    }
}

TEST(SerialMessage, ReadsPrefixesNumbersCommandsAndFlags) {
    int result = -1;
    const auto m = parsed("(#$12 34 pwr+ab3c!1 ?)", result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(m->flags(), CSerialMessage::FlagHash | CSerialMessage::FlagDollar | CSerialMessage::FlagBang |
                              CSerialMessage::FlagQuestion);
    EXPECT_EQ(m->firstLeadingNumber(), 12);
    EXPECT_EQ(m->secondLeadingNumber(), 34);
    EXPECT_EQ(m->command(), command("PWR"));
    EXPECT_EQ(m->subCommand(), 0x41423343u);  // "AB3C"
    EXPECT_EQ(m->parameterCount(), 1);

    const auto plain = parsed("(ABC)", result);
    EXPECT_EQ(plain->firstLeadingNumber(), 0xFFFD);
    EXPECT_EQ(plain->secondLeadingNumber(), 0xFFFD);
    EXPECT_EQ(plain->subCommand(), 0u);
    EXPECT_EQ(parsed("(ABC+WXYZ )", result)->flags(), CSerialMessage::FlagSpaceAfterSub);
}

TEST(SerialMessage, GivesEachParameterItsKind) {
    struct Case {
        const char* parameter;
        std::int32_t kind;
        std::uint16_t value;
        std::uint8_t letter;
    };
    const Case cases[] = {
        {"255", 67, 255, 0},        {"0255", 69, 255, 0},        {"-5", 69, 0xFFFB, 0},        {"256", 69, 256, 0},
        {"32767", 69, 32767, 0},    {"70000", 71, 0x1170, 0x01}, {"-40000", 71, 0x63C0, 0xFF}, {"000001", 71, 1, 0},
        {"h65535", 69, 65535, 'H'}, {"L7", 69, 7, 'L'},          {"Q65536", 71, 0, 0x01},      {"t", 71, 'T', 0},
        {"*", 128, '*', '*'},       {"\"ab\\h41\\n\"", 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        int result = -1;
        const auto m = parsed(std::string("(ABC ") + c.parameter + " *)", result);
        ASSERT_EQ(result, 0);
        ASSERT_EQ(m->parameterCount(), 2);
        EXPECT_EQ(m->parameter(0).kind, c.kind);
        EXPECT_EQ(m->parameter(0).value, c.value);
        EXPECT_EQ(m->parameter(0).letter, c.letter);
        EXPECT_EQ(m->parameter(1).kind, 160);  // a later character
        EXPECT_EQ(m->parameter(1).letter, 0);
    }
    int result = -1;
    const auto text = parsed("(ABC \"a\\\"\\g\\s\\hZZ\")", result);
    EXPECT_EQ(text->parameterCount(), 0);  // an h escape without two hex digits ends the list
    const auto escaped = parsed("(ABC \"a\\\"\\g\\s\\x\")", result);
    ASSERT_EQ(escaped->parameterCount(), 1);
    EXPECT_STREQ(escaped->parameter(0).text.get(), "a\"\x11\x13\x1B");
}

TEST(SerialMessage, KeepsSixtyFourParametersAndDropsTheRest) {
    std::string text = "(ABC";
    for (int i = 0; i < 70; ++i)
        text += " " + std::to_string(i);
    text += ")";
    int result = -1;
    const auto m = parsed(text, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(m->parameterCount(), 64);
    EXPECT_EQ(m->parameter(63).value, 63);
}

TEST(SerialParser, CutsMessagesOutOfTheStream) {
    ScopedLogRecorder log;
    CSerialParser parser;
    // Bytes before a "(" and a "(" without an end stay.
    const std::string head = "noise (PWR 1";
    parser.append(head.data(), head.size());
    EXPECT_EQ(parser.nextMessage(), nullptr);
    EXPECT_EQ(parser.bufferedSize(), head.size());
    // Flow-control bytes never reach the parser; a later "(" restarts the message.
    const std::string rest = std::string(" \x11") +
                             "2)(\x13"
                             "AB1)junk((SHU \"x y\" 3)";
    parser.append(rest.data(), rest.size());
    auto first = parser.nextMessage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->command(), command("PWR"));
    EXPECT_EQ(first->parameterCount(), 2);
    EXPECT_EQ(first->parameter(1).value, 2);
    auto second = parser.nextMessage();  // (AB1) is rejected on the way
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->command(), command("SHU"));
    ASSERT_EQ(second->parameterCount(), 2);
    EXPECT_STREQ(second->parameter(0).text.get(), "x y");
    EXPECT_EQ(parser.bufferedSize(), 0u);
    EXPECT_EQ(log.messages(), std::vector<std::string>{errorLine("No command found.", "(AB1)")});
}

TEST(SerialParser, LogsTheFirst256BytesOfALongRejectedMessage) {
    ScopedLogRecorder log;
    CSerialParser parser;
    const std::string text = "(AB1 " + std::string(294, 'x') + ")";
    ASSERT_EQ(text.size(), 300u);
    parser.append(text.data(), text.size());
    EXPECT_EQ(parser.nextMessage(), nullptr);
    EXPECT_EQ(log.messages(), std::vector<std::string>{errorLine("No command found.", text.substr(0, 256))});
}

TEST(SerialParser, AFullBufferDropsAllBeforeItsLastOpeningParenthesis) {
    struct Case {
        const char* name;
        std::string fill;  // exactly the capacity, no complete message
        std::size_t dropped;
    };
    const std::uint32_t capacity = 64;
    const Case cases[] = {
        {"no opening parenthesis", std::string(64, 'z'), 64},
        {"an opening parenthesis inside", std::string(40, 'z') + "(" + std::string(23, 'y'), 40},
        {"only the first byte opens", "(" + std::string(63, 'y'), 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogRecorder log;
        CSerialParser parser(capacity);
        EXPECT_EQ(parser.append(c.fill.data(), c.fill.size() + 10), capacity);  // the rest is dropped
        EXPECT_EQ(parser.nextMessage(), nullptr);
        EXPECT_EQ(parser.bufferedSize(), capacity - c.dropped);
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Serial parser buffer full - discarded " +
                                                           std::to_string(c.dropped) + " bytes."});
        // Reading goes on.
        const std::string next = ")(PNG)";
        EXPECT_EQ(parser.append(next.data(), next.size()), next.size());
        std::unique_ptr<CSerialMessage> message;
        while (parser.bufferedSize() > 0 && !message)
            message = parser.nextMessage();
        ASSERT_NE(message, nullptr);
    }
}

TEST(SerialClientBase, QueuesTheMessagesItReadsFromItsDevice) {
    QBuffer device;
    device.open(QIODevice::ReadWrite);
    LibClientApi::CSerialClientApi client(&device);
    const QByteArray bytes("(PWR 1)(SHU 0)(PNG");
    device.write(bytes);
    device.seek(0);
    Q_EMIT device.readyRead();
    EXPECT_EQ(client.queuedCount(), 2u);
    EXPECT_EQ(client.takeMessage()->command(), command("PWR"));
    EXPECT_EQ(client.takeMessage()->command(), command("SHU"));
    EXPECT_EQ(client.takeMessage(), nullptr);
    EXPECT_EQ(client.parser().bufferedSize(), 4u);
    // The wait loop ends once messages are queued.
    client.receiveBytes(")");
    EXPECT_EQ(client.waitLoop().exec(), 0);
    EXPECT_EQ(client.takeMessage()->command(), command("PNG"));
}

TEST(SerialClientBase, ReceivesOnOneThreadWhileOthersTakeMessages) {
    LibKelvra::CSerialClientBase client(nullptr, 1 << 20);
    constexpr int kMessages = 20000;
    std::atomic<int> taken{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done || client.queuedCount() > 0) {
                if (auto message = client.takeMessage()) {
                    EXPECT_EQ(message->command(), command("PWR"));
                    ++taken;
                }
            }
        });
    }
    std::thread receiver([&] {
        for (int i = 0; i < kMessages; ++i)
            client.receiveBytes(QByteArray("(PWR ") + QByteArray::number(i % 200) + ")");
        // Messages left in the parser while a reader held the queue come out with the next call.
        while (client.parser().bufferedSize() > 0)
            client.receiveBytes(QByteArray());
        done = true;
    });
    receiver.join();
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(taken.load(), kMessages);
}
