#pragma once
// Texts of a refused PIN, for the lock screen and the discount authorisation:
// the refusal's reason picks the message; any other failure goes through the
// shared error text rule.

#include <QString>
#include <exception>

QString pinErrorText(std::exception_ptr failure);
