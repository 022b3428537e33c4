#pragma once

// The maker's texts, shared by the splash and the information window.
// The contact data is fictional: .example domains, a street that does not
// exist, a number from the range kept free for film and television.

#include <QString>

namespace maker {

inline const QString kCompany = QStringLiteral("Talvena Software GmbH");
inline const QString kStreet = QStringLiteral("Am Zeichenbrunnen 7");
inline const QString kCity = QStringLiteral("10999 Berlin");
inline const QString kMail = QStringLiteral("info@talvena.example");
inline const QString kPhone = QStringLiteral("030 23125 417");
inline const QString kWeb = QStringLiteral("www.talvena.example");
inline const QString kCopyright =
    QStringLiteral("Copyright © 2026 ") + kCompany + QStringLiteral(" – ") + kWeb;

} // namespace maker
