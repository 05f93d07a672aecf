#pragma once

#include "entries/PassCol.h"

// n entries "Site1".."Siten", each with its own user, password and address.
inline PassCol sample(int n)
{
    PassCol col;
    for (int i = 1; i <= n; ++i)
        col.Add(QStringLiteral("Site%1").arg(i), QStringLiteral("user%1").arg(i),
                QStringLiteral("pw%1").arg(i), QStringLiteral("https://s%1.example/").arg(i));
    return col;
}
