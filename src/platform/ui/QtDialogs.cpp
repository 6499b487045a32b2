#include "platform/ui/QtDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QUrl>

namespace ui {

QWidget *QtDialogs::parentWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

Answer QtDialogs::message(BoxKind kind, const QString &text, Buttons buttons, const QString &title)
{
    QMessageBox::Icon icon = QMessageBox::Question;
    switch (kind) {
    case BoxKind::Information:
        icon = QMessageBox::Information;
        break;
    case BoxKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case BoxKind::Error:
        icon = QMessageBox::Critical;
        break;
    case BoxKind::Confirmation:
        break;
    }
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    switch (buttons) {
    case Buttons::Ok:
        break;
    case Buttons::OkCancel:
        standard = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case Buttons::YesNo:
        standard = QMessageBox::Yes | QMessageBox::No;
        break;
    case Buttons::YesNoCancel:
        standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(icon, title.isEmpty() ? defaultTitle(kind) : title, text, standard, parentWindow());
    box.setObjectName(QStringLiteral("QmkMessageBox"));
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return safeAnswer(buttons);
    }
}

std::optional<QString> QtDialogs::inputText(const QString &title, const QString &label, const QString &initial,
                                            bool masked)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parentWindow(), title, label,
                                               masked ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtDialogs::openFileName(const QString &title, const QString &startFolder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parentWindow(), title, startFolder, filter);
}

QString QtDialogs::saveFileName(const QString &title, const QString &startPath, const QString &filter)
{
    return QFileDialog::getSaveFileName(parentWindow(), title, startPath, filter);
}

QString QtDialogs::folderName(const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(parentWindow(), title, startFolder);
}

bool QtDialogs::printSetup(QPrinter &printer, const QString &title)
{
    QPrintDialog dialog(&printer, parentWindow());
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

bool QtDialogs::startProcess(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

bool QtDialogs::openDocument(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool QtDialogs::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace ui
