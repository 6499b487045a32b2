#pragma once

#include "platform/dbf/Table.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>

class QLineEdit;
class QTabWidget;
class QPushButton;

namespace admin {

// "Configuration Options": the practice's settings shared by every workstation (the
// default provider, letter margins, header and footer, the captions of the user
// fields, the names of the status types and priority levels), edited on the single
// rows of config.dbf, stattype.dbf and plevels.dbf. A row stays in edit state from
// its first change until OK or Cancel; Cancel gives back every row as it was.
class TFrmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmOptions(QWidget *parent = nullptr);
    ~TFrmOptions() override;

    dbf::Table TblConfig;
    dbf::Table TblStatTypes;
    dbf::Table TblPriorityLevels;

    // The checks of OK: a warning for every named slot after an empty one; false when any.
    bool CheckLists();

public slots:
    void BtnOKClick();
    void BtnCancelClick();
    void BtnHeaderFooterClick();
    // The session's end: as OK without a question or a message. What passes its check is saved;
    // a list with a blank in the middle stays as it was stored; the dialog closes in any case.
    void WMForceClose();
    void reject() override;

protected:
    bool event(QEvent *e) override;

private:
    struct Binding
    {
        QLineEdit *edit = nullptr;
        dbf::Table *table = nullptr;
        QString field;
        bool numeric = false;
    };
    struct Snapshot
    {
        QHash<QString, QVariant> values; // memos as bytes
        bool hadRow = false;
    };

    QWidget *makeProviderPage();
    QWidget *makeLettersPage();
    QWidget *makeFieldsPage();
    QWidget *makeSlotsPage(const QString &note, dbf::Table *table, const QString &prefix);
    QLineEdit *bind(dbf::Table *table, const QString &field, int maxLength, bool numeric = false);
    void loadEdits();
    void fieldEdited(const Binding &b, const QString &text);
    bool beginEdit(dbf::Table &table);
    bool postAll();
    // Every box's text the tables can hold, and margins that leave a page room for text; false
    // when one is refused (the user was told, naming the box, which has the focus).
    bool checkTypedValues();
    void cancelAll();
    QStringList slotValues(dbf::Table &table, const QString &prefix) const;
    bool listHasHole(dbf::Table &table) const;
    static Snapshot snapshotOf(const dbf::Table &table);
    void restoreTouched(dbf::Table &table, const Snapshot &snapshot);

    // One page a group of settings.
    QTabWidget *mPages = nullptr;
    QPushButton *BtnHeader = nullptr;
    QPushButton *BtnFooter = nullptr;
    QList<Binding> mBindings;
    QHash<const dbf::Table *, Snapshot> mSnapshots;
    QHash<const dbf::Table *, QSet<QString>> mTouched;
    bool mClosing = false;
};

} // namespace admin
