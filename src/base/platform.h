#pragma once
// The platform name the till reports ("windows", "macos" or "linux"). The
// local store accepts an unprotected data key only on a platform other than
// "windows"; device registration sends the same name.

#include <QtGlobal>
#include <string>

inline std::string platformName() {
#if defined(Q_OS_WIN)
    return "windows";
#elif defined(Q_OS_MACOS)
    return "macos";
#else
    return "linux";
#endif
}
