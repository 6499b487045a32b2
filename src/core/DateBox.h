#pragma once

#include <QDate>
#include <QLineEdit>
#include <QString>

namespace qmk {

// A box for one date, typed the way the workstation writes dates (DateFormat's short format,
// with or without separators: "2/28/2026", "02282026", "2-28-26"). It is a plain line of
// text: no sections that jump ahead while the user types, and Tab leaves it like any other box.
// Once the user leaves it, a date it can read is shown again in the short format; what it
// cannot read stays as typed until check() refuses it where the value is taken (a dialog's
// OK, a filter being applied), naming the box by its caption.
class DateBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit DateBox(QWidget *parent = nullptr);

    // How messages name the box ("Note Date").
    void setCaption(const QString &caption) { mCaption = caption; }
    QString caption() const { return mCaption; }
    // Whether an empty box is a value (no date); by default it is refused.
    void setEmptyAllowed(bool allowed) { mEmptyAllowed = allowed; }

    // The date typed; null when the box is empty or holds no date.
    QDate date() const;
    // Shows the date in the short format; a null date empties the box.
    void setDate(const QDate &date);
    // True when the box holds a date (or is empty where that is allowed). Otherwise the user
    // is told why, naming the box, the focus goes back to it with its text selected, and false
    // is returned.
    bool check();

private:
    QString mCaption;
    bool mEmptyAllowed = false;
};

} // namespace qmk
