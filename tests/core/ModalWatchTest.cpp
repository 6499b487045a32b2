// The tests' dialog watches: each acts once on its own dialog, and none outlives the step or the
// test it belongs to, so none acts on a window that a later step or test opens.
#include "support/ModalWatch.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

namespace {

// Shows a modal dialog named `name` and waits in its loop until a watch closes it; a dialog that
// nothing closes gives up after the watch deadline the test passes.
int showModal(const QString &name)
{
    QDialog d;
    d.setObjectName(name);
    return d.exec();
}

// Closes the next dialog named `name` after the event loop has had time to run every other watch.
qmktest::ModalWatch closeSlowly(const QString &name)
{
    return qmktest::whenModalNamed<QDialog>(name, [](QDialog *d) {
        QTest::qWait(80);
        d->reject();
    });
}

TEST(ModalWatch, ActsOnceOnTheDialogItWaitsFor)
{
    int acted = 0;
    const auto watch = qmktest::whenModalNamed<QDialog>(QStringLiteral("Wanted"), [&](QDialog *d) {
        ++acted;
        d->accept();
    });
    EXPECT_TRUE(watch.pending());
    EXPECT_EQ(showModal(QStringLiteral("Wanted")), QDialog::Accepted);
    EXPECT_TRUE(watch.fired());
    EXPECT_FALSE(watch.pending());
    closeSlowly(QStringLiteral("Wanted"));
    showModal(QStringLiteral("Wanted"));
    EXPECT_EQ(acted, 1);
}

// A watch that ended unfired, by its scope or by the end of the test, does not act on the next
// dialog of its kind.
TEST(ModalWatch, AnEndedWatchLeavesTheNextDialogAlone)
{
    const struct
    {
        const char *name;
        std::function<void(qmktest::ModalWatch)> end;
    } cases[] = {
        {"scope", [](qmktest::ModalWatch w) { qmktest::ScopedModalWatch scoped = w; }},
        {"cancel", [](qmktest::ModalWatch w) { w.cancel(); }},
        {"test's end", [](qmktest::ModalWatch) { EXPECT_EQ(qmktest::cancelAllModalWatches(), 1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool acted = false;
        const auto stale = qmktest::whenModal<QDialog>([&](QDialog *) { acted = true; });
        c.end(stale);
        EXPECT_FALSE(stale.pending());
        closeSlowly(QStringLiteral("Next"));
        showModal(QStringLiteral("Next"));
        EXPECT_FALSE(acted);
        EXPECT_FALSE(stale.fired());
    }
    EXPECT_EQ(qmktest::cancelAllModalWatches(), 0);
}

TEST(ModalWatch, AWatchPastItsDeadlineIsGone)
{
    bool acted = false;
    const auto watch = qmktest::whenModal<QDialog>([&](QDialog *) { acted = true; }, 30);
    QTest::qWait(100);
    EXPECT_FALSE(watch.pending());
    closeSlowly(QStringLiteral("Late"));
    showModal(QStringLiteral("Late"));
    EXPECT_FALSE(acted);
}

// A watch on a run of dialogs sees each one once and stops when it says so; a dialog opened by its
// own handler is left to the watch that handler started.
TEST(ModalWatch, ARunOfDialogsIsSeenOneByOne)
{
    QStringList seen;
    const qmktest::ScopedModalWatch watch = qmktest::whileModals([&](QWidget *w) {
        seen << w->objectName();
        auto *d = qobject_cast<QDialog *>(w);
        if (w->objectName() == QLatin1String("Outer")) {
            closeSlowly(QStringLiteral("Inner"));
            showModal(QStringLiteral("Inner"));
        }
        QTest::qWait(50); // the same dialog is not seen twice
        d->accept();
        return w->objectName() != QLatin1String("Last");
    });
    showModal(QStringLiteral("First"));
    showModal(QStringLiteral("Outer"));
    showModal(QStringLiteral("Last"));
    EXPECT_FALSE(watch.pending());
    closeSlowly(QStringLiteral("After"));
    showModal(QStringLiteral("After"));
    EXPECT_EQ(seen, QStringList({"First", "Outer", "Last"}));
}

} // namespace
