#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace dbf {
class Table;
}

namespace qmk {

// A carrier typed into a policy that is not on file is added on the spot: the account window
// and the batch patient selection both ask the same question, make the key the same way and
// show the same carrier properties dialog. The dialog lives in a layer above this one, so the
// program installs it at start (app::installProgramServices).
class CarrierOnTheFly
{
public:
    // Shows the properties of the carriers cursor's new row (in append state) modally and, on
    // OK, writes what the user typed into the row's edit buffer. True for OK.
    using PropsDialog = std::function<bool(dbf::Table &carriers, QWidget *parent)>;
    static void setPropsDialog(PropsDialog dialog);
    static bool isAvailable();

    enum class Outcome {
        Declined,  // "No" to the question: nothing was added
        Cancelled, // the properties were cancelled (or could not be stored): nothing was added
        Added,     // the carrier is stored under key
    };
    struct Result
    {
        Outcome outcome = Outcome::Declined;
        QString key;
    };

    // Asks "This insurance carrier is not on file.  Do you want to add it?"; on Yes appends a
    // carrier with a new key and the typed name, shows its properties, and stores it (flushed,
    // so other workstations see it) on OK or drops it on Cancel. Without an installed dialog it
    // throws GatewayMissing before asking anything. The cursor's index tag is kept.
    static Result AddCarrier(dbf::Table &carriers, const QString &typed, QWidget *parent);

    // The key of a new carrier: the typed text cut to the key's 80 characters, or, when a
    // carrier already has that key (or, with nameCounts, that name), the text followed by the
    // smallest number that no carrier has as its key.
    static QString NewCarrierKey(dbf::Table &carriers, const QString &typed, bool nameCounts = false);

    static constexpr int KeyLength = 80;
};

} // namespace qmk
