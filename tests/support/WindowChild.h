#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace qmktest {

// A control a test looks for and the window does not hold. Thrown while a dialog's own loop runs
// (a watch acting on it), it is caught where the test's application delivers events, and the test
// fails naming the control.
struct MissingControl : std::logic_error
{
    using std::logic_error::logic_error;
};

// The widget of that type and object name inside window, at any depth (a window's own widgets come
// before those of the dialogs it holds). A name the window does not hold throws, so the test fails
// with the name instead of crashing on a null widget.
template <typename T> T *child(const QObject &window, const QString &name)
{
    T *found = window.findChild<T *>(name);
    if (!found)
        throw MissingControl("no widget " + name.toStdString() + " of type "
                             + std::string(T::staticMetaObject.className()) + " in "
                             + window.objectName().toStdString());
    return found;
}

template <typename T> T *child(const QObject &window, const char *name)
{
    return child<T>(window, QString::fromLatin1(name));
}

// As child(), among the window's own children only: a name its inner windows may hold too.
template <typename T> T *directChild(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (!found)
        throw MissingControl("no child " + std::string(name) + " of type "
                             + std::string(T::staticMetaObject.className()) + " directly in "
                             + window.objectName().toStdString());
    return found;
}

// The first widget of that type inside window, for one the window holds without a name of ours
// (a standard dialog's button box, the editor inside a dialog); throws naming the type when there
// is none.
template <typename T> T *firstChild(const QObject &window)
{
    T *found = window.findChild<T *>();
    if (!found)
        throw MissingControl("no widget of type " + std::string(T::staticMetaObject.className()) + " in "
                             + window.objectName().toStdString());
    return found;
}

} // namespace qmktest
