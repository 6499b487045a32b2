/*
 * Collects an export format, a target file name and an open-after-export flag, which the caller
 * reads after the dialog is accepted. The name field is read-only, so it can be filled only
 * through Browse. Browse proposes a name in the data folder for the chosen format and adds that
 * format's extension to a name typed without one. Ok refuses to close while no name has been
 * picked.
 */
#include "admin/TFrmExportGrid.h"

#include "core/OkCancelButtons.h"
#include "core/AppState.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace admin {

TFrmExportGrid::TFrmExportGrid(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmExportGrid"));
    setWindowTitle(QStringLiteral("Export Grid Data"));

    auto *types = new QGroupBox(QStringLiteral("  Export Type  "));
    types->setObjectName(QStringLiteral("RgExportType"));
    RbText = new QRadioButton(QStringLiteral("Text File"));
    RbText->setObjectName(QStringLiteral("RbText"));
    RbHtml = new QRadioButton(QStringLiteral("HTML File"));
    RbHtml->setObjectName(QStringLiteral("RbHtml"));
    RbSylk = new QRadioButton(QStringLiteral("Excel Spreadsheet File"));
    RbSylk->setObjectName(QStringLiteral("RbSylk"));
    // Text is the choice when the dialog opens.
    RbText->setChecked(true);
    auto *typesLayout = new QVBoxLayout(types);
    typesLayout->addWidget(RbText);
    typesLayout->addWidget(RbHtml);
    typesLayout->addWidget(RbSylk);

    auto *file = new QGroupBox(QStringLiteral("  File Name  "));
    EdFileName = new QLineEdit;
    EdFileName->setObjectName(QStringLiteral("EdFileName"));
    // Read-only so every name passes through BtnBrowseClick, which supplies the extension.
    EdFileName->setReadOnly(true);
    auto *browse = new QPushButton(QStringLiteral("Browse..."));
    browse->setObjectName(QStringLiteral("BtnBrowse"));
    connect(browse, &QPushButton::clicked, this, &TFrmExportGrid::BtnBrowseClick);
    CbOpenFile = new QCheckBox(QStringLiteral("Open File with associated program after exporting"));
    CbOpenFile->setObjectName(QStringLiteral("CbOpenFile"));
    CbOpenFile->setChecked(true);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(EdFileName);
    fileRow->addWidget(browse);
    auto *fileLayout = new QVBoxLayout(file);
    fileLayout->addLayout(fileRow);
    fileLayout->addWidget(CbOpenFile);

    // Only Ok is connected here, so closing with Ok always passes the empty-name check in
    // BtnOKClick.
    const qmk::OkCancelButtons buttons(this, QStringLiteral("BtnOK"), QStringLiteral("BtnCancel"));
    connect(buttons.ok, &QPushButton::clicked, this, &TFrmExportGrid::BtnOKClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(types);
    layout->addWidget(file);
    layout->addLayout(buttons.row);
}

qmk::AuditExport::Format TFrmExportGrid::format() const
{
    // Checked in order Html, then Sylk; if neither is checked the format falls back to Text.
    if (RbHtml->isChecked())
        return qmk::AuditExport::Format::Html;
    if (RbSylk->isChecked())
        return qmk::AuditExport::Format::Sylk;
    return qmk::AuditExport::Format::Text;
}

QString TFrmExportGrid::fileName() const
{
    return EdFileName->text();
}

bool TFrmExportGrid::openAfterExport() const
{
    return CbOpenFile->isChecked();
}

void TFrmExportGrid::BtnBrowseClick()
{
    const auto fmt = format();
    const QString ext = qmk::AuditExport::extension(fmt);
    QString start = EdFileName->text();
    // With no name yet, the proposal is DataFolder followed directly by "GridData." and the
    // format's extension, so DataFolder is expected to end with a separator. Once a name exists,
    // Browse starts from it even if the format has since changed.
    if (start.isEmpty())
        start = qmk::appState().DataFolder + QStringLiteral("GridData.") + ext;
    QString chosen = ui::dialogs().saveFileName(QStringLiteral("Select Export File Name"), start,
                                                qmk::AuditExport::filter(fmt));
    // An empty result means the save dialog was cancelled; the field keeps its previous name.
    if (chosen.isEmpty())
        return;
    // The type's extension is added to a name typed without one.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + ext;
    EdFileName->setText(chosen);
}

void TFrmExportGrid::BtnOKClick()
{
    // The dialog stays open after the notice, so the user can still browse or cancel.
    if (EdFileName->text().isEmpty()) {
        ui::dialogs().information(QStringLiteral("Please select a file name to export to."));
        return;
    }
    accept();
}

} // namespace admin
