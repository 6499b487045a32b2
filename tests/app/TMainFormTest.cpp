/*
 * Checks that the main form, built with a temporary settings file in place, shows itself and its
 * MdiArea, then closes.
 */
#include "app/TMainForm.h"

#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <QMdiArea>
#include <gtest/gtest.h>

TEST(MainForm, OpensAndClosesWithItsMdiArea)
{
    qmktest::TempIni ini;
    app::TMainForm form;
    form.show();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(qmktest::named<QMdiArea>(form, "MdiArea")->isVisible());
    EXPECT_TRUE(form.close());
}
