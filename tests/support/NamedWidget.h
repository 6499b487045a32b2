#pragma once

#include "support/WindowChild.h"

#include <QObject>

#include <memory>

namespace qmktest {

// A window's control as the user knows it: by its object name. The test fails, naming the
// control, when the window has none of that name and type (see child()).
template <typename T> T *named(const QObject *parent, const char *name)
{
    return child<T>(*parent, name);
}

template <typename T> T *named(const QObject &parent, const char *name)
{
    return named<T>(&parent, name);
}

template <typename T, typename P> T *named(const std::unique_ptr<P> &parent, const char *name)
{
    return named<T>(parent.get(), name);
}

template <typename T> T *named(const QObject *parent, const QString &name)
{
    return child<T>(*parent, name);
}

template <typename T> T *named(const QObject &parent, const QString &name)
{
    return child<T>(parent, name);
}

template <typename T, typename P> T *named(const std::unique_ptr<P> &parent, const QString &name)
{
    return named<T>(parent.get(), name);
}

} // namespace qmktest
