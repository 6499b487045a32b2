#pragma once

#include "app/TMainForm.h"
#include "support/TestSupport.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

class QMdiSubWindow;

namespace qmktest {

// A workstation on the real display: its own QMK.INI pointing at a copy of the installed data
// folder (the welcome window already seen), and the main window as the program makes it.
class DesktopWorkstation : public ::testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    // QMK.INI as SetUp writes it: the data folder, and the welcome window already seen.
    void writeSettings();
    // The main window's start-up and its sign-in as the administrator.
    void signIn();
    bool signedIn() const;
    // Opens the group through the group tree, as a user does.
    void openGroup(const QString &name);
    // Account A100 "Adams, Ann", the first of the group "Working", with its fields row and one
    // letter ("Appeal", "First appeal") whose body is the given RTF.
    void seedAccount(const QByteArray &letterBody);
    // The open frames holding a window of this name.
    QList<QMdiSubWindow *> frames(const QString &name) const;

    TempFolder data;
    TempIni qmkIni;
    QString folder;
    std::unique_ptr<app::TMainForm> form;
};

} // namespace qmktest
