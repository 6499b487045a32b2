#include "accounts/AccountFieldBinding.h"

#include "core/DateFormat.h"
#include "core/TextRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace accounts {

namespace {

dbf::FieldType typeOf(const dbf::Table &t, const QString &field)
{
    const int i = t.fieldIndex(field);
    return i < 0 ? dbf::FieldType::Character : t.fields().at(i).type;
}

int decimalsOf(const dbf::Table &t, const QString &field)
{
    const int i = t.fieldIndex(field);
    return i < 0 ? 0 : t.fields().at(i).decimals;
}

} // namespace

AccountFieldBinding::AccountFieldBinding(dbf::Table *table, EditStarter starter, QObject *parent)
    : QObject(parent), mTable(table), mStarter(std::move(starter))
{
}

void AccountFieldBinding::add(Kind kind, QWidget *widget, const QString &field)
{
    mBindings.append({kind, widget, field.toUpper(), false});
}

int AccountFieldBinding::indexOf(const QString &field) const
{
    for (int i = 0; i < mBindings.size(); ++i)
        if (mBindings[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void AccountFieldBinding::bindLine(QLineEdit *edit, const QString &field)
{
    const int index = mBindings.size();
    add(Kind::Line, edit, field);
    connect(edit, &QLineEdit::textEdited, this, [this, index] { userChanged(index); });
    connect(edit, &QLineEdit::editingFinished, this, [this, index] {
        Binding &b = mBindings[index];
        if (b.dirty && !commitOne(b))
            return;
        emit fieldLeft(b.field);
    });
}

void AccountFieldBinding::bindMemo(QPlainTextEdit *edit, const QString &field)
{
    const int index = mBindings.size();
    add(Kind::Memo, edit, field);
    connect(edit, &QPlainTextEdit::textChanged, this, [this, index] { userChanged(index); });
}

void AccountFieldBinding::bindCheck(QCheckBox *box, const QString &field)
{
    const int index = mBindings.size();
    add(Kind::Check, box, field);
    connect(box, &QCheckBox::clicked, this, [this, index] {
        userChanged(index);
        if (mBindings[index].dirty)
            commitOne(mBindings[index]);
    });
}

void AccountFieldBinding::bindCombo(QComboBox *box, const QString &field)
{
    const int index = mBindings.size();
    add(Kind::Combo, box, field);
    connect(box, &QComboBox::activated, this, [this, index] {
        userChanged(index);
        if (mBindings[index].dirty)
            commitOne(mBindings[index]);
    });
}

void AccountFieldBinding::userChanged(int index)
{
    if (mLoading)
        return;
    Binding &b = mBindings[index];
    if (b.dirty)
        return;
    if (!mStarter || !mStarter()) {
        show(b);
        return;
    }
    b.dirty = true;
}

bool AccountFieldBinding::commitOne(Binding &b)
{
    if (!b.dirty)
        return true;
    const auto type = typeOf(*mTable, b.field);
    switch (b.kind) {
    case Kind::Line: {
        const QString text = static_cast<QLineEdit *>(b.widget)->text().trimmed();
        if (type == dbf::FieldType::Date) {
            const QDate date = text.isEmpty() ? QDate() : qmk::DateFormat::parseDate(text);
            if (!text.isEmpty() && !date.isValid()) {
                b.dirty = false;
                ui::dialogs().error(QStringLiteral("'%1' is not a valid date.").arg(text));
                show(b);
                return false;
            }
            mTable->setDate(b.field, date);
        } else if (type == dbf::FieldType::Numeric) {
            if (text.isEmpty()) {
                mTable->setNull(b.field);
            } else {
                bool ok = false;
                const double value = qmk::ParseAmount(text).toDouble(&ok);
                const bool looksNumeric = text.contains(QRegularExpression(QStringLiteral("[0-9]")))
                    && !text.contains(QRegularExpression(QStringLiteral("[^0-9$,.()\\- ]")));
                if (!ok || !looksNumeric) {
                    b.dirty = false;
                    ui::dialogs().error(QStringLiteral("'%1' is not a valid number.").arg(text));
                    show(b);
                    return false;
                }
                mTable->setNumber(b.field, value);
            }
        } else {
            mTable->setText(b.field, static_cast<QLineEdit *>(b.widget)->text());
        }
        break;
    }
    case Kind::Memo:
        mTable->setMemo(b.field, static_cast<QPlainTextEdit *>(b.widget)->toPlainText());
        break;
    case Kind::Check:
        mTable->setBoolean(b.field, static_cast<QCheckBox *>(b.widget)->isChecked());
        break;
    case Kind::Combo: {
        auto *box = static_cast<QComboBox *>(b.widget);
        const QVariant data = box->currentIndex() < 0 ? QVariant() : box->currentData();
        if (!data.isValid() || data.toString().isEmpty())
            mTable->setNull(b.field);
        else if (type == dbf::FieldType::Numeric)
            mTable->setInteger(b.field, data.toInt());
        else
            mTable->setText(b.field, data.toString());
        break;
    }
    }
    b.dirty = false;
    return true;
}

bool AccountFieldBinding::commit()
{
    bool ok = true;
    for (Binding &b : mBindings)
        ok = commitOne(b) && ok;
    return ok;
}

void AccountFieldBinding::show(Binding &b)
{
    const bool wasLoading = mLoading;
    mLoading = true;
    b.dirty = false;
    const bool hasRow = mTable->isOpen()
        && (mTable->state() == dbf::Table::State::Edit || mTable->state() == dbf::Table::State::Append
            || !mTable->isEmpty());
    const auto type = typeOf(*mTable, b.field);
    switch (b.kind) {
    case Kind::Line: {
        QString text;
        if (hasRow && !mTable->isNull(b.field)) {
            if (type == dbf::FieldType::Date)
                text = qmk::DateFormat::formatDate(mTable->date(b.field));
            else if (type == dbf::FieldType::Numeric)
                text = QString::number(mTable->number(b.field), 'f', decimalsOf(*mTable, b.field));
            else
                text = mTable->text(b.field);
        }
        auto *edit = static_cast<QLineEdit *>(b.widget);
        edit->setText(text);
        edit->setCursorPosition(0);
        break;
    }
    case Kind::Memo:
        static_cast<QPlainTextEdit *>(b.widget)->setPlainText(hasRow ? mTable->memo(b.field) : QString());
        break;
    case Kind::Check:
        static_cast<QCheckBox *>(b.widget)->setChecked(hasRow && mTable->boolean(b.field));
        break;
    case Kind::Combo: {
        auto *box = static_cast<QComboBox *>(b.widget);
        int found = -1;
        if (hasRow && !mTable->isNull(b.field)) {
            const QString stored = type == dbf::FieldType::Numeric ? QString::number(mTable->integer(b.field))
                                                                   : mTable->text(b.field);
            for (int i = 0; i < box->count() && found < 0; ++i)
                if (box->itemData(i).toString().compare(stored, Qt::CaseInsensitive) == 0)
                    found = i;
        }
        box->setCurrentIndex(found);
        break;
    }
    }
    mLoading = wasLoading;
}

void AccountFieldBinding::load()
{
    for (Binding &b : mBindings)
        show(b);
}

void AccountFieldBinding::loadField(const QString &field)
{
    const int i = indexOf(field);
    if (i >= 0)
        show(mBindings[i]);
}

} // namespace accounts
