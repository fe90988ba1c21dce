/*
 * Checks how a dialog's window flags come together, either from flags passed to the constructor or
 * from a policy object held in the static HVLApplicationDialog::dialogFlags. That pointer is
 * shared by the whole process, so tests that replace it hold a guard which puts the old one back,
 * and the tests relying on the null policy can then run in any order. Most expected values come
 * from a plain QDialog built with the same flags, so whatever Qt itself adds stands on both sides
 * of the comparison.
 */
#include "Qt/HVLQtGui/HVLApplicationDialog.h"

#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

class FixedFlags : public IApplicationDialogFlags {
public:
    FixedFlags(int added, int removed) : m_added(added), m_removed(removed) {}
    Qt::WindowFlags addedFlags() const override { return Qt::WindowFlags(m_added); }
    Qt::WindowFlags removedFlags() const override { return Qt::WindowFlags(m_removed); }

private:
    int m_added;
    int m_removed;
};

// Installs a policy for one test and puts the one before back.
class ScopedDialogFlags {
public:
    // std::exchange saves and installs in one step: the old pointer goes into m_previous while the
    // new one takes its place. Guards that nest must end in reverse order, as locals do.
    explicit ScopedDialogFlags(std::shared_ptr<IApplicationDialogFlags> policy)
        : m_previous(std::exchange(HVLApplicationDialog::dialogFlags, std::move(policy))) {}
    ~ScopedDialogFlags() { HVLApplicationDialog::dialogFlags = m_previous; }

private:
    std::shared_ptr<IApplicationDialogFlags> m_previous;
};

int flagsOf(const QWidget& w) {
    return int(w.windowFlags());
}

}  // namespace

TEST(ApplicationDialogFlags, TheLibraryStartsWithTheNullPolicy) {
    ASSERT_NE(HVLApplicationDialog::dialogFlags, nullptr);
    EXPECT_NE(dynamic_cast<NullApplicationDialogFlags*>(HVLApplicationDialog::dialogFlags.get()), nullptr);
    EXPECT_EQ(int(HVLApplicationDialog::dialogFlags->addedFlags()), 0);
    EXPECT_EQ(int(HVLApplicationDialog::dialogFlags->removedFlags()), 0);
}

TEST(ApplicationDialogFlags, WithTheNullPolicyADialogHasExactlyAQDialogsFlags) {
    QWidget parent;
    const int passed[] = {0, 0x100, 0x2000100, 0x80d};
    // Passed flags go with an empty removal set here, so any difference from the plain dialog
    // would come from the constructor itself.
    for (int flags : passed) {
        SCOPED_TRACE(flags);
        QDialog plain(&parent, Qt::WindowFlags(flags));
        HVLApplicationDialog ordinary(&parent, Qt::WindowFlags(flags), Qt::WindowFlags());
        EXPECT_EQ(flagsOf(ordinary), flagsOf(plain));
    }
    QDialog plain;
    HVLApplicationDialog byPolicy;
    EXPECT_EQ(flagsOf(byPolicy), flagsOf(plain));
    EXPECT_STREQ(byPolicy.metaObject()->className(), "HVLApplicationDialog");
}

TEST(ApplicationDialogFlags, ThePolicyAddsItsFlagsAndTakesAwayWhatQDialogAdded) {
    // Must stand before the dialog below is made: the default constructor takes its flags from the
    // policy present at that moment.
    ScopedDialogFlags installed(std::make_shared<FixedFlags>(0x100, 0x1c000));
    QDialog plain(nullptr, Qt::WindowFlags(0x100));
    // QDialog gives a dialog the context-help button by itself: there is something to take away.
    ASSERT_NE(flagsOf(plain) & 0x10000, 0);

    HVLApplicationDialog dialog;
    EXPECT_EQ(flagsOf(dialog) & 0x100, 0x100);
    for (int gone : {0x4000, 0x8000, 0x10000}) {
        SCOPED_TRACE(gone);
        EXPECT_EQ(flagsOf(dialog) & gone, 0);
    }
    // 0x1c000 is 0x4000 + 0x8000 + 0x10000, the three bits tested above. Comparing the whole value
    // also catches a change to some other bit.
    EXPECT_EQ(flagsOf(dialog), flagsOf(plain) & ~0x1c000);
}

TEST(ApplicationDialogFlags, RemovedBitsThatAreNotSetStayUnset) {
    QDialog plain(nullptr, Qt::WindowFlags(0x100));
    const int absent = 0xc000;  // minimise and maximise: a QDialog has neither
    ASSERT_EQ(flagsOf(plain) & absent, 0);
    // A removal that toggled bits would switch 0xc000 on here, since neither bit is set
    // beforehand. Clearing them leaves the value alone.
    HVLApplicationDialog dialog(nullptr, Qt::WindowFlags(0x100), Qt::WindowFlags(absent));
    EXPECT_EQ(flagsOf(dialog), flagsOf(plain));
}

TEST(ApplicationDialogFlags, DialogsKeepTheFlagsTheyWereMadeWith) {
    ScopedDialogFlags restore(HVLApplicationDialog::dialogFlags);  // the present one comes back at the end
    auto first = std::make_shared<FixedFlags>(0x100, 0x10000);
    std::weak_ptr<IApplicationDialogFlags> watch = first;
    // The move leaves the static pointer as the sole owner. A copy kept in this test would stop
    // the weak pointer from expiring below.
    HVLApplicationDialog::dialogFlags = std::move(first);
    HVLApplicationDialog before;
    const int flagsBefore = flagsOf(before);
    ASSERT_EQ(flagsBefore & 0x100, 0x100);

    HVLApplicationDialog::dialogFlags = std::make_shared<FixedFlags>(0, 0);
    EXPECT_TRUE(watch.expired());  // the replaced policy went with its last copy
    HVLApplicationDialog after;
    EXPECT_EQ(flagsOf(after) & 0x100, 0);
    EXPECT_EQ(flagsOf(before), flagsBefore);
}
