/*
 * Dialog for three audit-trail settings in the workstation's ini file: whether writing is
 * disabled, whether to warn about the trail's size, and the record count for that warning. The
 * constructor reads the current values once from QmkPaths::iniFile(). OK writes all three back
 * through IniFile::update and accepts. If the write throws, the error is shown and the dialog
 * stays open.
 */
#include "admin/TFrmAuditTrailSettings.h"

#include "core/OkCancelButtons.h"
#include "core/QmkPaths.h"
#include "core/WorkstationSettings.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

namespace {
using Ws = qmk::WorkstationSettings;
}

TFrmAuditTrailSettings::TFrmAuditTrailSettings(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAuditTrailSettings"));
    setWindowTitle(QStringLiteral("Audit Trail Settings"));

    // The file is read once here; values changed in it while the dialog is open are not seen.
    const ini::IniFile ini(qmk::QmkPaths::iniFile());
    CbDisable = new QCheckBox(QStringLiteral("Disable Writing to Audit Trail"));
    CbDisable->setObjectName(QStringLiteral("CbDisable"));
    CbDisable->setChecked(Ws::AuditTrailDisabled.read(ini));

    auto *group = new QGroupBox(QStringLiteral("  File Size Warning  "));
    CbWarn = new QCheckBox(QStringLiteral("Warn Me about Audit Trail size when"));
    CbWarn->setObjectName(QStringLiteral("CbWarn"));
    CbWarn->setChecked(Ws::AuditTrailWarn.read(ini));
    // The size is read and written as the text typed, up to 15 characters.
    EdWarnSize = new QLineEdit(Ws::AuditTrailWarnSize.read(ini));
    EdWarnSize->setObjectName(QStringLiteral("EdWarnSize"));
    EdWarnSize->setMaxLength(15);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("File size exceeds ")));
    sizeRow->addWidget(EdWarnSize);
    sizeRow->addWidget(new QLabel(QStringLiteral("Records.")));
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(CbWarn);
    groupLayout->addLayout(sizeRow);

    const qmk::OkCancelButtons buttons(this, QStringLiteral("BtnOK"), QStringLiteral("BtnCancel"));
    // OK goes through BtnOKClick, so the dialog closes only after the write has succeeded.
    connect(buttons.ok, &QPushButton::clicked, this, &TFrmAuditTrailSettings::BtnOKClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CbDisable);
    layout->addWidget(group);
    layout->addLayout(buttons.row);
}

void TFrmAuditTrailSettings::BtnOKClick()
{
    try {
        // The three values are written in the order shown, within a single update call on the
        // workstation's ini file.
        ini::IniFile::update(qmk::QmkPaths::iniFile(), [this](ini::IniFile &ini) {
            Ws::AuditTrailDisabled.write(ini, CbDisable->isChecked());
            Ws::AuditTrailWarn.write(ini, CbWarn->isChecked());
            Ws::AuditTrailWarnSize.write(ini, EdWarnSize->text());
        });
    } catch (const std::exception &e) {
        ui::dialogs().error(QString::fromLocal8Bit(e.what()));
        // On failure the dialog stays open with the user's choices still in the boxes.
        return;
    }
    accept();
}

} // namespace admin
