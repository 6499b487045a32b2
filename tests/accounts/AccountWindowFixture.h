#pragma once

#include "accounts/TFrmAccounts.h"
#include "core/TFrmOpenFile.h"
#include "core/AppState.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/InstalledDataFolder.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"
#include "support/NamedWidget.h"

#include <QAction>
#include <QTableView>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>

#include <gtest/gtest.h>

namespace qmktest {

// A copy of an installed data folder with the group "Working" current and the shared tables that
// the account window reads open, as the main window leaves them before it opens a group.
class AccountWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = dir.path() + QStringLiteral("Data/");
        ASSERT_NO_FATAL_FAILURE(useInstalledDataFolderCopy(folder));
        qmk::appState().CurrentGroupName = QStringLiteral("Working");
        auto &shared = qmk::SharedTables::instance();
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblUsers, QStringLiteral("users.dbf")));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblDenialTypes, QStringLiteral("DenialTypes.dbf")));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblAuditTrail, QStringLiteral("PatientTracking.dbf")));
    }

    void TearDown() override
    {
        window.reset();
        qmk::SharedTables::instance().closeAll();
    }

    template <typename T> T *child(const QString &name)
    {
        return qmktest::named<T>(window, name.toLatin1().constData());
    }

    void trigger(const QString &action)
    {
        qmktest::named<QAction>(window, action.toLatin1().constData())->trigger();
    }

    // Moves the window's account to the group as a user does: the group's row is chosen in the
    // picker, then the question is answered Yes. The picker's watch is returned, for a move that
    // may be refused before the picker shows.
    qmktest::ModalWatch moveAccountTo(const QString &group)
    {
        qmktest::ModalWatch watch = qmktest::whenModal<qmk::TFrmOpenFile>([group](qmk::TFrmOpenFile *picker) {
            auto *groups = named<QTableView>(picker, "DBGrid1");
            for (int r = 0; r < groups->model()->rowCount(); ++r) {
                const QModelIndex i = groups->model()->index(r, 0);
                if (i.data().toString() == group)
                    groups->setCurrentIndex(i);
            }
            picker->DBGrid1DblClick();
        });
        dialogs.pushAnswer(ui::Answer::Yes);
        window->MoveAccount1Click();
        return watch;
    }

    // Carriers whose key is given and whose name is "Carrier " and the key.
    void addCarriers(std::initializer_list<const char *> keys)
    {
        dbf::Table carriers;
        carriers.open(folder + QStringLiteral("Carriers.dbf"));
        for (const char *key : keys) {
            carriers.append();
            carriers.setText(QStringLiteral("CARRIER"), QString::fromLatin1(key));
            carriers.setText(QStringLiteral("NAME"), QStringLiteral("Carrier ") + QString::fromLatin1(key));
            carriers.post();
        }
    }

    // The stored row, read by a cursor of its own.
    QVariant stored(const QString &table, const QString &number, const QString &field)
    {
        dbf::Table t;
        t.open(folder + table);
        t.setCurrentTag(QStringLiteral("ACTNUMBER"));
        if (!t.findKey({number}))
            return QStringLiteral("<no row>");
        return t.value(field);
    }

    TempFolder dir;
    TempIni ini;
    ui::ScriptedDialogs dialogs;
    QString folder;
    std::unique_ptr<accounts::TFrmAccounts> window;
};

} // namespace qmktest
