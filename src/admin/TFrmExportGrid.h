#pragma once

#include "core/AuditExport.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace admin {

// "Export Grid Data": the kind of file and its name for exporting a grid.
class TFrmExportGrid : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmExportGrid(QWidget *parent = nullptr);

    qmk::AuditExport::Format format() const;
    QString fileName() const;
    bool openAfterExport() const;

public slots:
    void BtnBrowseClick();
    void BtnOKClick();

private:
    QRadioButton *RbText = nullptr;
    QRadioButton *RbHtml = nullptr;
    QRadioButton *RbSylk = nullptr;
    QLineEdit *EdFileName = nullptr;
    QCheckBox *CbOpenFile = nullptr;
};

} // namespace admin
