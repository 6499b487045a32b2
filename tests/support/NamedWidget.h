#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include <gtest/gtest.h>

namespace qmktest {

// A window's control as the user knows it: by its object name. The test fails, naming the
// control, when the window has none of that name and type.
template <typename T> T *named(const QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

template <typename T> T *named(const QObject &parent, const char *name)
{
    return named<T>(&parent, name);
}

template <typename T, typename P> T *named(const std::unique_ptr<P> &parent, const char *name)
{
    return named<T>(parent.get(), name);
}

} // namespace qmktest
