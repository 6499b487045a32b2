#pragma once

#include <QString>

class QTextDocument;

namespace richtexttest {

// A normalized description of a document: page set-up, blocks with their format and
// table cell, fragments with their text and format. Two documents that look the same
// give the same dump.
QString dumpDocument(const QTextDocument *document);

// The fixture's bytes (tests/platform/richtext/fixtures/<name>).
QByteArray fixture(const QString &name);

} // namespace richtexttest
