#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace qmktest {

// The widget of that type and object name inside window, at any depth (a window's own widgets come
// before those of the dialogs it holds). A name the window does not hold throws, so the test fails
// with the name instead of crashing on a null widget.
template <typename T> T *child(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1String(name));
    if (!found)
        throw std::logic_error("no widget " + std::string(name) + " of that type in "
                               + window.objectName().toStdString());
    return found;
}

} // namespace qmktest
