// Status items and the status list as the projector writes them.
#include "DeviceManager/Kelvra/clientapi/data/StatusList.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QLocale>

using LibKelvra::CStatusItem;
using LibKelvra::CStatusList;

namespace {

QDateTime g_now;
QDateTime fixedNow() {
    return g_now;
}

/// Items made while it lives take their time from `g_now`.
class StatusItems : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = QDateTime(QDate(2026, 12, 19), QTime(22, 30, 5, 123), Qt::UTC);
        CStatusItem::setClock(&fixedNow);
    }
    // The clock belongs to the class and not to one item, so fixedNow would stay in use after this
    // fixture unless taken out.
    void TearDown() override { CStatusItem::setClock(nullptr); }
    static CStatusItem item(int id, int type, const QVariant& value, const QString& name = QString(),
                            int category = 0) {
        CStatusItem out;
        out.setId(id);
        out.setType(type);
        out.setValue(value);
        out.setName(name);
        out.setCategory(category);
        return out;
    }
};

TEST_F(StatusItems, ANewItemHoldsNothingAndWritesEmptyTexts) {
    const CStatusItem fresh;
    EXPECT_FALSE(fresh.isValid());
    EXPECT_EQ(fresh.type(), 255);
    EXPECT_EQ(fresh.category(), -1);
    EXPECT_FALSE(fresh.value().isValid());
    EXPECT_EQ(fresh.timestamp(), g_now);
    // The whole text is compared, with its line breaks and the space before the first inner tag.
    // Unset shows as -1 for id and category and as 255 for the type, while the alarm state is 0.
    EXPECT_EQ(fresh.toXml().toStdString(),
              "<StatusItem>\n <id>-1</id>\n<type>255</type>\n<alarmstate>0</alarmstate>\n"
              "<name></name>\n<value></value>\n<category>-1</category>\n"
              "<timestamp>Sat Dec 19 22:30:05.123 2026</timestamp>\n</StatusItem>");
}

TEST_F(StatusItems, ValuesAreWrittenByTheirKind) {
    // text is the value element of toXml, statusText that of toStatusXml. They part ways for
    // booleans: a true value is 1 in the first and the word true in the second.
    struct Case {
        int type;
        QVariant value;
        const char* text;
        const char* statusText;
        const char* typeName;
    };
    // 3000000000 does not fit 32 bits signed, so it would come out changed if the long kind went
    // through an int. 0.1 has to appear in its short form and not with the digits of its binary
    // value. Type 255 writes no value and no type name, even though the item was given 7.
    const Case cases[] = {
        {0, 42, "42", "42", "INT"},
        {1, QStringLiteral("a<b\x01\tc\"&>"), "a&lt;b\tc&quot;&amp;&gt;", "a&lt;b\tc&quot;&amp;&gt;", "STRING"},
        // what XML cannot carry is dropped: a lone surrogate and U+FFFF (which the reader
        // makes of "&#x10FFFF;"), while a character beyond U+FFFF stays whole
        {1,
         QString::fromUtf16(u"a\xFFFF\xD800"
                            u"b\xDC00"
                            u"c\U0001F600"),
         "abc\xF0\x9F\x98\x80", "abc\xF0\x9F\x98\x80", "STRING"},
        {2, true, "1", "true", "BOOL"},
        {2, false, "0", "false", "BOOL"},
        {3, qint64(3000000000), "3000000000", "3000000000", "LONG"},
        {4, 0.1, "0.1", "0.1", "DOUBLE"},
        {5, 1.5f, "1.5", "1.5", "FLOAT"},
        {255, 7, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CStatusItem it = item(12, c.type, c.value, QStringLiteral("Lamp"));
        const std::string xml = it.toXml().toStdString();
        EXPECT_NE(xml.find(std::string("<value>") + c.text + "</value>"), std::string::npos) << xml;
        EXPECT_EQ(it.toStatusXml().toStdString(), std::string("<status>\n <id>12</id>\n<name>Lamp</name>\n<value>") +
                                                      c.statusText + "</value>\n<type>" + c.typeName +
                                                      "</type>\n<alarmstate>0</alarmstate>\n</status>");
    }
}

// toXml writes the time last, after the value and the alarm state, whose reading could otherwise
// leave the clock's time on the item. The fractions 2.5 and 0.25 are exact in binary, so equality
// needs no tolerance.
TEST_F(StatusItems, AnItemReadsBackWhatItWrote) {
    const CStatusItem cases[] = {
        item(701, 0, -5, QStringLiteral("A&B <power>"), 3),
        item(702, 1, QStringLiteral("tab\there & \"there\""), QStringLiteral("Text"), 1),
        item(703, 2, true),
        item(704, 3, qint64(-9000000000)),
        item(705, 4, 2.5),
        item(706, 5, 0.25f),
    };
    for (const CStatusItem& original : cases) {
        SCOPED_TRACE(original.id());
        g_now = g_now.addSecs(60);  // reading must not take the clock's time
        CStatusItem back;
        ASSERT_TRUE(back.fromXml(original.toXml()));
        EXPECT_TRUE(back == original) << back.toXml().toStdString();
    }
    EXPECT_NE(item(1, 0, 1, QStringLiteral("A&B")).toXml().indexOf(QLatin1String("<name>A&amp;B</name>")), -1);

    // A name read from "&#x10FFFF;" holds U+FFFF; written again, it must still read.
    CStatusItem read;
    // U+FFFF is a character that XML 1.0 does not allow, so toXml leaves it out and the name comes
    // back as Temp.
    ASSERT_TRUE(read.fromXml(QStringLiteral("<StatusItem><id>9</id><name>Te&#x10FFFF;mp</name></StatusItem>")));
    CStatusItem again;
    ASSERT_TRUE(again.fromXml(read.toXml()));
    EXPECT_EQ(again.name().toStdString(), "Temp");
}

// Pins what an element does at the moment it is read. An item is made at 22:30:05.123 and read
// with the clock an hour later, so the expected time tells whether the reading moved it: g_now in
// the table means untouched, later means set from the clock.
TEST_F(StatusItems, ReadingFollowsTheOrderOfTheElements) {
    const QDateTime later = g_now.addSecs(3600);
    struct Case {
        const char* text;
        bool result;
        QVariant value;
        int alarmState;
        QDateTime timestamp;
    };
    const Case cases[] = {
        // the value before its type is read with the type the item had: none
        {"<StatusItem><value>5</value><type>0</type></StatusItem>", true, QVariant(), 2, g_now},
        {"<StatusItem><type>0</type><value>5</value></StatusItem>", true, 5, 2, later},
        // an alarm state of 4 keeps the old one; the time still moves
        {"<StatusItem><alarmstate>4</alarmstate></StatusItem>", true, QVariant(), 2, later},
        {"<StatusItem><alarmstate>1</alarmstate></StatusItem>", true, QVariant(), 1, later},
        // a timestamp read before the value stays; a later alarm state overrides it
        {"<StatusItem><timestamp>Mon Jan 5 01:02:03.004 2026</timestamp><type>0</type><value>5</value></StatusItem>",
         true, 5, 2, QDateTime(QDate(2026, 1, 5), QTime(1, 2, 3, 4), Qt::UTC)},
        {"<StatusItem><timestamp>Mon Jan 5 01:02:03.004 2026</timestamp><alarmstate>3</alarmstate></StatusItem>", true,
         QVariant(), 3, later},
        {"<StatusItem/>", false, QVariant(), 2, g_now},
        {"<StatusItem><id>3</id>", false, QVariant(), 2, g_now},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CStatusItem it;
        it.setAlarmState(2);
        g_now = later;
        EXPECT_EQ(it.fromXml(QString::fromLatin1(c.text)), c.result);
        // Back to the starting time before the next item is made, or its first timestamp would
        // already be the later one.
        g_now = later.addSecs(-3600);
        EXPECT_EQ(it.value(), c.value);
        EXPECT_EQ(it.alarmState(), c.alarmState);
        EXPECT_EQ(it.timestamp(), c.timestamp);
    }
}

// Timestamps are read as Qt's parser of their format reads them, in UTC.
TEST_F(StatusItems, TimestampsReadAsTheirFormatSays) {
    const char* const texts[] = {
        "Mon Jan 5 01:02:03.004 2026",
        "Sat Dec 19 23:59:59.999 2026",
        "Thu Feb 29 12:00:00.000 2024",
        "Tue Jan 5 01:02:03.004 2026",  // the wrong day of the week
        "Mon Jan 05 01:02:03.004 2026",
        "Mon Jan 5 1:02:03.004 2026",
        "Mon Jan 5 01:02:03.4 2026",
        "Mon Jan 5 01:02:03.004 26",
        "Mon Jan 32 01:02:03.004 2026",
        "Mon Jen 5 01:02:03.004 2026",
        "Mon Jan 5 25:02:03.004 2026",
        "Mon Jan  5 01:02:03.004 2026",
        "",
        "garbage",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        CStatusItem it;
        // A timestamp that cannot be read does not make the document fail; it leaves the item with
        // an invalid time.
        ASSERT_TRUE(it.fromXml(QStringLiteral("<StatusItem><timestamp>%1</timestamp></StatusItem>").arg(text)));
        // The C locale knows the English names of days and months whatever the machine's language.
        QDateTime expected =
            QLocale::c().toDateTime(QString::fromLatin1(text), QLatin1String(CStatusItem::kTimestampFormat));
        // Qt's parser gives local time; this relabels it, so 01:02:03.004 stays 01:02:03.004 and
        // becomes UTC without being converted.
        expected.setTimeSpec(Qt::UTC);
        EXPECT_EQ(it.timestamp().isValid(), expected.isValid());
        if (expected.isValid()) {
            EXPECT_EQ(it.timestamp(), expected);
        }
    }
}

TEST_F(StatusItems, AListKeepsTheLaterOfTwoItemsAndFilesBrokenPiecesUnderMinusOne) {
    CStatusList list;
    // Present before the read and still there after it: reading adds to the list and does not
    // clear it.
    list.setItem(99, item(99, 0, 1));
    // Item 7 comes twice and ends with the value 2. Item 8 has an unclosed value and is not filed
    // under 8; the piece without an id lands under -1. Item 50 stands after the list's end tag and
    // is not taken. With 99 this makes the keys -1, 7 and 99.
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\"?><StatusItems>"
        "<StatusItem><id>7</id><type>0</type><value>1</value></StatusItem>\n"
        "<StatusItem><id>7</id><type>0</type><value>2</value></StatusItem>"
        "<StatusItem><id>8</id><type>1</type><value>x</StatusItem>"
        "<StatusItem><type>0</type><value>3</value></StatusItem>"
        "</StatusItems><StatusItem><id>50</id></StatusItem>");
    EXPECT_TRUE(list.fromXml(text));
    EXPECT_EQ(list.items().keys(), (QList<int>{-1, 7, 99}));
    CStatusItem seven;
    ASSERT_TRUE(list.getItem(7, seven));
    EXPECT_EQ(seven.valueInt(), 2);
    // A failed lookup must leave the caller's item as it was, which the id of 1 shows.
    CStatusItem untouched = item(1, 0, 1);
    EXPECT_FALSE(list.getItem(8, untouched));
    EXPECT_EQ(untouched.id(), 1);
    EXPECT_TRUE(list.fromXml(QStringLiteral("no items here")));
    EXPECT_EQ(list.items().size(), 3);
}

TEST_F(StatusItems, UpdateTakesValuesButKeepsNamesAndCategories) {
    CStatusList cache;
    cache.setItem(701, item(701, 0, 1, QStringLiteral("Power"), 4));
    CStatusList news;
    // Differs from the cached item in type, value, name, category, alarm state and time, so the
    // checks below show which side won: name, category and type stay with the cache, while value,
    // alarm state and time come from the news.
    CStatusItem changed = item(701, 1, 9, QStringLiteral("Other"), 8);
    changed.setAlarmState(3);
    changed.setTimestamp(g_now.addSecs(5));
    news.setItem(701, changed);
    news.setItem(702, item(702, 0, 2, QStringLiteral("Shutter"), 5));
    cache.update(news);
    CStatusItem got;
    ASSERT_TRUE(cache.getItem(701, got));
    EXPECT_EQ(got.name(), QStringLiteral("Power"));
    EXPECT_EQ(got.category(), 4);
    EXPECT_EQ(got.type(), 0);
    EXPECT_EQ(got.valueInt(), 9);
    EXPECT_EQ(got.alarmState(), 3);
    EXPECT_EQ(got.timestamp(), g_now.addSecs(5));
    ASSERT_TRUE(cache.getItem(702, got));
    EXPECT_TRUE(got == news.items().value(702));
}

TEST_F(StatusItems, AListWritesItsItemsByAscendingIdAndReadsThemBack) {
    CStatusList list;
    list.setItem(30, item(30, 0, 3));
    list.setItem(-1, CStatusItem());
    list.setItem(4, item(4, 1, QStringLiteral("<&>")));
    const QString xml = list.toXml();
    EXPECT_EQ(xml, QStringLiteral("<StatusItems>") + CStatusItem().toXml() + item(4, 1, QStringLiteral("<&>")).toXml() +
                       item(30, 0, 3).toXml() + QStringLiteral("</StatusItems>"));
    CStatusList back;
    ASSERT_TRUE(back.fromXml(xml));
    // Checked first because looking up a missing id gives a default-made item, and the item under
    // -1 is just that: its loss would pass the comparison below.
    ASSERT_EQ(back.items().keys(), list.items().keys());
    for (int id : list.items().keys())
        EXPECT_TRUE(back.items().value(id) == list.items().value(id)) << id;
}

}  // namespace
