#pragma once

#include <QList>
#include <QStringList>

namespace qmk {

// Rules of the practice's status type and priority level names: the named names come
// first, so that the lists the accounts choose from have no holes.
class OptionsCheck
{
public:
    // The names (1-based) holding a name after an empty slot; a list whose names all
    // come first, or an empty list, gives none. A name of blanks counts as empty.
    static QList<int> namesAfterBlank(const QStringList &names);
};

} // namespace qmk
