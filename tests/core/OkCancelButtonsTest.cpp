/*
 * Checks that each listed dialog ends in the shared OK/Cancel row. A parameterised fixture builds
 * the dialog from its case's factory, finds both buttons by object name, reads the tab order by
 * walking the focus chain, and clicks Cancel to see the dialog reject and hide. Each case also
 * names the field that Tab must reach first.
 */
#include "admin/TFrmAuditTrailSettings.h"
#include "admin/TFrmExportGrid.h"

#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The focusable widgets of a dialog in tab order.
QStringList tabOrder(QWidget *dialog)
{
    QStringList names;
    // The focus chain is circular, so the walk starts after the dialog and stops on getting back
    // to it; widgets whose policy lacks Tab focus are skipped, leaving only those Tab can reach.
    for (QWidget *w = dialog->nextInFocusChain(); w != dialog; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus)
            names << w->objectName();
    }
    return names;
}

struct FootCase
{
    const char *dialog;
    // A factory rather than a dialog, so each run builds its own dialog and owns it through the
    // unique_ptr.
    std::function<std::unique_ptr<QDialog>()> make;
    const char *firstField;
};

class DialogFoot : public ::testing::TestWithParam<FootCase>
{
protected:
    qmktest::TempIni mIni;
};

// The shared foot row: OK (default) and Cancel come last in the tab order, after the fields, and
// Cancel rejects.
TEST_P(DialogFoot, OkAndCancelFollowTheFields)
{
    const FootCase &c = GetParam();
    auto dialog = c.make();
    auto *ok = qmktest::named<QPushButton>(dialog, "BtnOK");
    auto *cancel = qmktest::named<QPushButton>(dialog, "BtnCancel");
    ASSERT_TRUE(ok && cancel) << c.dialog;
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(cancel->isDefault());

    const QStringList order = tabOrder(dialog.get());
    // At least three: one field plus the two buttons, so the first-field and last-two checks
    // cannot overlap.
    ASSERT_GE(order.size(), 3) << c.dialog;
    EXPECT_EQ(order.first(), QString::fromLatin1(c.firstField)) << qPrintable(order.join(","));
    EXPECT_EQ(order.mid(order.size() - 2), (QStringList{"BtnOK", "BtnCancel"})) << qPrintable(order.join(","));

    QSignalSpy rejected(dialog.get(), &QDialog::rejected);
    // Shown first, so isVisible afterwards proves the Cancel click hid it.
    dialog->show();
    cancel->click();
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(dialog->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    CoreDialogs, DialogFoot,
    ::testing::Values(FootCase{"AuditTrailSettings",
                               [] { return std::make_unique<admin::TFrmAuditTrailSettings>(); }, "CbDisable"},
                      FootCase{"ExportGrid", [] { return std::make_unique<admin::TFrmExportGrid>(); }, "RbText"}),
    [](const auto &info) { return std::string(info.param.dialog); });

} // namespace
