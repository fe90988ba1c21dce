// Documents arrive from the projector: hostile texts are refused or read within bounded
// memory, and nothing outside the text is ever read.
#include "DeviceManager/Kelvra/clientapi/data/3DSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/FileList.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusList.h"
#include "KelvraTestSupport.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <functional>

#include <sys/resource.h>
#include <unistd.h>

using namespace LibClientApi;

namespace {

QString laughs() {
    QString text = QStringLiteral("<!DOCTYPE FileList [<!ENTITY l0 \"lol\">");
    for (int i = 1; i <= 9; ++i) {
        text += QStringLiteral("<!ENTITY l%1 \"").arg(i);
        for (int j = 0; j < 10; ++j)
            text += QStringLiteral("&l%1;").arg(i - 1);
        text += QStringLiteral("\">");
    }
    return text + QStringLiteral("]><FileList><Url>&l9;</Url></FileList>");
}

QString nested(int depth) {
    return QStringLiteral("<a>").repeated(depth) + QStringLiteral("<Url>deep</Url>") +
           QStringLiteral("</a>").repeated(depth);
}

QString hugeText() {
    return QStringLiteral("<FileList><Url>") + QString(10 * 1024 * 1024, QLatin1Char('u')) +
           QStringLiteral("</Url></FileList>");
}

/// Each reader kind: the event-driven readers and the status items' document reader.
struct Reader {
    const char* name;
    std::function<bool(const QString&)> read;
    const char* root;
    const char* element;  // one that holds text
};

const Reader kReaders[] = {
    {"file list", [](const QString& t) { return CFileList().fromXml(t); }, "FileList", "Url"},
    {"3D set-up", [](const QString& t) { return C3DSetup().fromXml(t); }, "C3DSetup", "DelaySec"},
    {"status item", [](const QString& t) { return LibKelvra::CStatusItem().fromXml(t); }, "StatusItem", "name"},
};

TEST(HostileDocuments, ExpandingEntitiesAndDeepNestingAreRefused) {
    for (const Reader& reader : kReaders) {
        SCOPED_TRACE(reader.name);
        EXPECT_FALSE(reader.read(laughs()));
        EXPECT_FALSE(reader.read(nested(100000)));
        EXPECT_FALSE(reader.read(nested(257)));
    }
    // Documents as deep as the projector's, and a little deeper, still read.
    CFileList list;
    EXPECT_TRUE(list.fromXml(nested(200)));
    EXPECT_EQ(list.url(), QStringLiteral("deep"));
    LibKelvra::CStatusList statuses;
    EXPECT_TRUE(statuses.fromXml(QStringLiteral("<StatusItems><StatusItem>") + nested(100000) +
                                 QStringLiteral("</StatusItem></StatusItems>")));
    EXPECT_EQ(statuses.items().keys(), QList<int>{-1});
}

// One entity of 100 kB used 5000 times is refused, and so is any document type declaring an
// entity; one declaring none, and the characters of a declaration inside the text, still read.
TEST(HostileDocuments, DocumentTypesDeclaringEntitiesAreRefused) {
    for (const Reader& reader : kReaders) {
        SCOPED_TRACE(reader.name);
        const QString root = QLatin1String(reader.root);
        const QString element = QLatin1String(reader.element);
        const auto document = [&](const QString& doctype, const QString& text) {
            return doctype + QStringLiteral("<%1><%2>%3</%2></%1>").arg(root, element, text);
        };
        EXPECT_FALSE(reader.read(KelvraTest::entityExpansionDocument(root, element)));
        EXPECT_FALSE(reader.read(document(QStringLiteral("<!DOCTYPE %1 [<!ENTITY e \"v\">]>").arg(root), "&e;")));
        EXPECT_FALSE(reader.read(
            document(QStringLiteral("<!DOCTYPE %1 [<!ENTITY % p \"<!ENTITY e 'v'>\"> %p;]>").arg(root), "&e;")));
        EXPECT_TRUE(reader.read(document(QStringLiteral("<!DOCTYPE %1 [<!ELEMENT %1 ANY>]>").arg(root), "v")));
        EXPECT_TRUE(reader.read(document(QString(), "<![CDATA[<!DOCTYPE x [<!ENTITY e \"v\">]>]]>")));
    }
}

TEST(HostileDocuments, ADocumentTypeNamingAFileReadsNothingFromIt) {
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SECRET");
    }
    for (const QString& text :
         {QStringLiteral("<!DOCTYPE FileList [<!ENTITY x SYSTEM \"file://%1\">]><FileList><Url>a&x;b</Url></FileList>")
              .arg(secret),
          QStringLiteral("<!DOCTYPE FileList SYSTEM \"file://%1\"><FileList><Url>ab</Url></FileList>").arg(secret)}) {
        SCOPED_TRACE(text.toStdString());
        CFileList list;
        list.fromXml(text);
        EXPECT_FALSE(list.url().contains(QLatin1String("SECRET")));
        LibKelvra::CStatusItem item;
        item.fromXml(QString(text)
                         .replace(QLatin1String("FileList"), QLatin1String("StatusItem"))
                         .replace(QLatin1String("Url"), QLatin1String("name")));
        EXPECT_FALSE(item.name().contains(QLatin1String("SECRET")));
    }
}

TEST(HostileDocuments, ATenMegabyteTextIsReadWhole) {
    CFileList list;
    ASSERT_TRUE(list.fromXml(hugeText()));
    EXPECT_EQ(list.url().size(), 10 * 1024 * 1024);
}

// The same texts in a child whose address space is capped a little above what it uses: a
// reader that blew up memory would fail there instead of passing on a big machine.
TEST(HostileDocuments, HostileTextsStayWithinBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a limit on the address space does not go with the sanitizers' shadow memory";
#else
    const auto readAllCapped = [] {
        const QString texts[] = {laughs(), nested(100000), hugeText()};
        CFileList().fromXml(QStringLiteral("<FileList/>"));  // the reader is loaded before the limit
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return false;
        CFileList list;
        return !list.fromXml(texts[0]) && !list.fromXml(texts[1]) && list.fromXml(texts[2]) &&
               list.url().size() == 10 * 1024 * 1024;
    };
    EXPECT_EXIT(std::_Exit(readAllCapped() ? 0 : 1), testing::ExitedWithCode(0), "");
#endif
}

// The entity document in a child allowed 64 MB more address space than it uses and a second of
// processor time: a reader expanding it would be stopped there.
TEST(HostileDocuments, AnExpandingEntityIsRefusedInBoundedTimeAndMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a limit on the address space does not go with the sanitizers' shadow memory";
#else
    const auto refuseCapped = [] {
        const QString list = KelvraTest::entityExpansionDocument(QStringLiteral("FileList"), QStringLiteral("Url"));
        const QString item = KelvraTest::entityExpansionDocument(QStringLiteral("StatusItem"), QStringLiteral("name"));
        CFileList().fromXml(QStringLiteral("<FileList/>"));  // the readers are loaded before the limits
        LibKelvra::CStatusItem().fromXml(QStringLiteral("<StatusItem/>"));
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit memory{};
        memory.rlim_cur = memory.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20);
        rusage used{};
        ::getrusage(RUSAGE_SELF, &used);
        rlimit time{};
        time.rlim_cur = time.rlim_max = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 2);
        if (::setrlimit(RLIMIT_AS, &memory) != 0 || ::setrlimit(RLIMIT_CPU, &time) != 0)
            return false;
        return !CFileList().fromXml(list) && !LibKelvra::CStatusItem().fromXml(item);
    };
    EXPECT_EXIT(std::_Exit(refuseCapped() ? 0 : 1), testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
