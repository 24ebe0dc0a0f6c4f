#pragma once
// Lets GoogleTest print Qt values readably in failure messages.
#include <QByteArray>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& value, std::ostream* os) { *os << '"' << value.toStdString() << '"'; }
inline void PrintTo(const QByteArray& value, std::ostream* os) {
    *os << "bytes[" << value.size() << "] " << value.toHex(' ').toStdString();
}
