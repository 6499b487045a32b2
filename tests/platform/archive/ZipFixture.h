#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace archivetest {

// An entry of a hand-made archive: any name, even ones a careful writer would never make.
struct RawEntry
{
    QString name;
    QByteArray content;
    bool link = false; // recorded as a Unix symbolic link whose target is the content
};

// Writes an archive with exactly these entries (traditional zip encryption when a password is
// given, as older archivers made them).
void makeZip(const QString &path, const QList<RawEntry> &entries, const QString &password = QString());

// Every file directly in a folder with its content (the folder's state, to compare before and after).
QMap<QString, QByteArray> folderState(const QString &folder);

// Content that does not compress to nothing, of the given size.
QByteArray noise(int size, int seed);

} // namespace archivetest
