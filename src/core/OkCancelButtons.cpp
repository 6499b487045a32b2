/*
 * Builds a dialog's OK and Cancel buttons in a row behind a stretch, with OK as the default button
 * and Cancel wired to the dialog's reject.
 */
#include "core/OkCancelButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace qmk {

OkCancelButtons::OkCancelButtons(QDialog *dialog, const QString &okName, const QString &cancelName)
    : ok(new QPushButton(QStringLiteral("OK")))
    , cancel(new QPushButton(QStringLiteral("Cancel")))
    , row(new QHBoxLayout)
{
    ok->setObjectName(okName);
    ok->setDefault(true);
    cancel->setObjectName(cancelName);
    // OK is left unconnected here, so it does nothing until the dialog connects it.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
}

} // namespace qmk
