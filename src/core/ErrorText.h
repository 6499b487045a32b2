#pragma once

#include <QString>

#include <exception>

namespace qmk {

// What the user is told about a failure. A record or table that another workstation holds is
// told in the window's own words; any other failure shows the engine's message, which names the
// file and the cause, so that a damaged or missing file is never mistaken for a busy one.
class ErrorText
{
public:
    // True when the failure is a lock held by another workstation or window.
    static bool isLockConflict(const std::exception &e);
    // lockMessage for a lock conflict, otherwise the failure's own message.
    static QString forUser(const std::exception &e, const QString &lockMessage);
    // The message of the exception being handled (call inside a catch block); a failure without
    // a message of its own gets a general one.
    static QString current();
    // The failure's message under a line that already names `file`: the engine's cause alone when
    // it failed on that very file, its whole message (which names the other file) otherwise.
    static QString causeFor(const std::exception &e, const QString &file);
    // A cause made a sentence of its own, to stand before the next one: ended with a full stop.
    static QString sentence(const QString &cause);
};

} // namespace qmk
