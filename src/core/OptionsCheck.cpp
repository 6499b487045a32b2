#include "core/OptionsCheck.h"

namespace qmk {

QList<int> OptionsCheck::namesAfterBlank(const QStringList &names)
{
    QList<int> out;
    bool blankSeen = false;
    for (int i = 0; i < names.size(); ++i) {
        const bool blank = names.at(i).trimmed().isEmpty();
        if (blank)
            blankSeen = true;
        else if (blankSeen)
            out << i + 1;
    }
    return out;
}

} // namespace qmk
