#pragma once
// The store wallet's rules: the currency its figures are written in, each
// movement's label, date and signed amount, and the movements as a table
// model for the view.

#include <QAbstractTableModel>
#include <QString>
#include <string>

#include "base/json.h"

namespace wallet {

// The wallet's currency, else the store's, else euros.
std::string currencyOf(const Json& wallet, const std::string& storeCurrency);

// "wallet.mv.cash" for a top-up paid in cash, "wallet.mv.order" for a payment
// tied to an order, "wallet.mv." + type when the catalogue has it, else
// "wallet.mv.other".
QString movementKey(const Json& movement, const QString& lang);

// The amount with "+" before a positive one.
QString signedAmount(double amount, const std::string& currency);

class MovementsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Date, Concept, Amount, ColumnCount };
    // Qt::UserRole: true for a negative amount (shown in red, the others green).
    static constexpr int NegativeRole = Qt::UserRole + 1;

    explicit MovementsModel(QObject* parent = nullptr);
    void setMovements(const Json& movements, const std::string& currency, const QString& lang);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        QString date, label, amount;
        bool negative = false;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> m_rows;
    QString m_lang = QStringLiteral("es");
};

}  // namespace wallet
