#pragma once

#include <QString>

#include <optional>

namespace dbf {
class Table;
}

namespace accounts {

// The fields of an account that fill themselves in: when the user leaves the patient's name or
// phone, an empty responsible party name or phone takes it; when the user leaves any of the
// account's dates, an empty discharge date takes the admission date. A field that already holds
// a value is never overwritten.
class AccountFieldDefaults
{
public:
    struct Copy
    {
        QString target;
        QString source;
    };

    // The copy that leaving this field (an accounts field name) asks for; none for most fields.
    static std::optional<Copy> copyOnLeaving(const QString &field);
    // Whether the account's current row (or its edit buffer) takes the copy: the target is blank
    // and the source is not.
    static bool applies(const dbf::Table &account, const Copy &copy);
};

} // namespace accounts
