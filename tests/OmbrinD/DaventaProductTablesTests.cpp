/*
 * Checks how the product tables are parsed from INI text, loaded from a settings file whose
 * permissions matter, and shared between threads. Parsing is tested on strings alone, while the
 * other two tests go through the shared table that install() replaces and current() hands out.
 * After install(nullptr) the next current() loads the settings file, so a test that touches the
 * shared table holds a TablesScope to put the earlier one back.
 */
#include "geometry/GeometryTestSupport.h"

#include "DeviceManager/Ombrin/device/DaventaProductTables.h"
#include "DeviceManager/Ombrin/device/SettingsFile.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Halvane::DeviceFramework2::DaventaProductTables;
using OmbrinGeometryTest::SettingsFolder;

namespace {

// Gives the tables in use back when it ends.
class TablesScope {
public:
    // install() returns the table it replaces. Installing null therefore both saves the earlier
    // table for the destructor and makes the test start with nothing loaded.
    TablesScope() : m_previous(DaventaProductTables::install(nullptr)) {}
    ~TablesScope() { DaventaProductTables::install(m_previous); }

private:
    std::shared_ptr<const DaventaProductTables> m_previous;
};

std::string versionsOf(const DaventaProductTables& tables) {
    std::string text;
    for (const auto& [model, version] : tables.firmwareMinimum)
        text += model + "=" + version + ";";
    return text;
}

std::string subfamiliesOf(const DaventaProductTables& tables) {
    std::string text;
    for (const auto& [model, subfamily] : tables.subfamilies)
        text += model + "=" + subfamily + ";";
    return text;
}

}  // namespace

TEST(DaventaProductTables, ReadsTheFirmwareAndSubfamilyGroups) {
    struct Case {
        const char* name;
        std::string ini;
        std::string versions, subfamilies;
        std::size_t warnings;
    };
    // "Velkor B = Rev1.0.2" must come out as "Velkor B=1.0.2;": the blanks around the equals sign
    // and the Rev prefix are dropped. In the repeated group the later line wins, so A ends as
    // K519, not J52. The five unusable lines are expected to give four log entries.
    const Case cases[] = {
        {"both groups", "[FirmwareMinimum]\nVelkor A=1.3.0\nVelkor B = Rev1.0.2\n[Subfamily]\nVelkor A=J52\n",
         "Velkor A=1.3.0;Velkor B=1.0.2;", "Velkor A=J52;", 0},
        {"byte-order mark, CR LF, comments and other groups",
         "\xEF\xBB\xBF[Subfamily]\r\n; a comment\r\n# another\r\nK=K519\r\n[MeshSigning]\r\nkey=abc\r\n", "", "K=K519;",
         0},
        {"a group given twice, a model twice", "[Subfamily]\nA=J52\n[Other]\nA=X\n[ Subfamily ]\nA=K519\n", "",
         "A=K519;", 0},
        {"entries that are no data", "[FirmwareMinimum]\nA=one\nB=1..2\nC=\nD 1.0\n[Subfamily]\nE=\n", "", "", 4},
        {"case counts", "[subfamily]\nA=J52\n", "", "", 0},
        {"empty", "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the entries of one case out of the count of the next.
        PlyraTest::LogCapture log("DeviceManager.Velkor.ProductTables");
        std::istringstream in(c.ini);
        const DaventaProductTables tables = DaventaProductTables::read(in);
        EXPECT_EQ(versionsOf(tables), c.versions);
        EXPECT_EQ(subfamiliesOf(tables), c.subfamilies);
        EXPECT_EQ(log.entries().size(), c.warnings);
    }
}

TEST(DaventaProductTables, TheSettingsFileIsReadOnceAndOnlyWhenItsOwnerAloneMayReadIt) {
    SettingsFolder folder;
    // Declared after the folder, so it is destroyed first and the earlier table is back before the
    // folder object goes.
    TablesScope scope;
    const std::string path = folder.iniFile().string();
    {
        PlyraTest::LogCapture log("DeviceManager.Velkor.ProductTables");
        EXPECT_TRUE(DaventaProductTables::readFile(path).subfamilies.empty()) << "no file: empty tables";
        for (const auto& entry : log.entries())
            EXPECT_NE(entry.level, "ERROR");
    }
    const std::string ini = "[FirmwareMinimum]\nM=1.3.0\n[Subfamily]\nM=J52\n";
    // The text is valid, so empty tables from the next read can only come from the file mode.
    folder.write(ini, 0644);
    {
        PlyraTest::LogCapture log("DeviceManager.Velkor.ProductTables");
        const DaventaProductTables refused = DaventaProductTables::readFile(path);
        EXPECT_TRUE(refused.firmwareMinimum.empty());
        EXPECT_TRUE(refused.subfamilies.empty());
        EXPECT_TRUE(log.contains("group or others can read " + path));
    }
    EXPECT_TRUE(Halvane::DeviceFramework2::isReadableByOthers(path));

    folder.write(ini, 0600);
    EXPECT_FALSE(Halvane::DeviceFramework2::isReadableByOthers(path));
    // The first current() after the reset loads the file. The later comparison is between
    // pointers, so it shows that the same table object comes back although the file now says K519.
    const auto first = DaventaProductTables::current();
    EXPECT_EQ(subfamiliesOf(*first), "M=J52;");
    EXPECT_EQ(versionsOf(*first), "M=1.3.0;");
    folder.write("[Subfamily]\nM=K519\n", 0600);
    EXPECT_EQ(DaventaProductTables::current(), first) << "read once";
    DaventaProductTables::install(nullptr);
    EXPECT_EQ(subfamiliesOf(*DaventaProductTables::current()), "M=K519;") << "read again after a reset";
}

TEST(DaventaProductTables, ReadersKeepTheirSnapshotWhileTablesAreReplaced) {
    TablesScope scope;
    DaventaProductTables::install(std::make_shared<DaventaProductTables>());
    std::atomic<bool> stop{false};
    // Counted over all four readers. The writer makes at least 2000 replacements, then goes on
    // until there are 400 reads or two million rounds.
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                // This local pointer keeps its table alive through the inner loop even if the
                // writer installs another one meanwhile.
                const auto tables = DaventaProductTables::current();
                // Each installed table names its one model after its subfamily.
                for (const auto& [model, subfamily] : tables->subfamilies)
                    if (model != subfamily)
                        ADD_FAILURE() << model << " " << subfamily;
                ++reads;
            }
        });
    // Replaced until every reader has had its turns, within a bound.
    for (int i = 0; i < 2000 || (reads < 400 && i < 2000000); ++i) {
        // Each table is filled before it is installed and not changed afterwards. Round 7 installs
        // the single entry "7"="7", so a pair that differs would mean that a reader saw a
        // half-made table.
        auto tables = std::make_shared<DaventaProductTables>();
        tables->subfamilies[std::to_string(i)] = std::to_string(i);
        DaventaProductTables::install(std::move(tables));
    }
    // Has to come before the joins, since the readers leave their loops only on this flag.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_GT(reads.load(), 0);
}
