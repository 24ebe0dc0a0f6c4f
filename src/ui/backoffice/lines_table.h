#pragma once
// The lines of a sales or purchase document beside its list, as both detail
// panels show them: the concept with its small detail under it (the SKU when
// asked for, the tax rate, a discount), the quantity, the unit price and the
// amount, in the document's currency and left to right.

#include <QString>

#include "base/json.h"

class QWidget;

namespace bo {

// `amount` in the document's `currency_code` ("eur" when it has none), as a
// left-to-right run.
QString documentMoney(double amount, const Json& document);

// A box named `name` holding a grid of the document's `lines`; `withSku`
// puts a line's SKU and " · " before its tax rate.
QWidget* makeLinesTable(const QString& name, const Json& document, QWidget* parent, bool withSku);

}  // namespace bo
