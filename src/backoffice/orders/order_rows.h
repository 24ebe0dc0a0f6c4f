#pragma once
// The orders view's list as rows of one height: each order card is cut into
// rows (its head, the headings, one row per line or item, the notes and the
// buttons), so that a plain list view with uniform item sizes and one
// painting delegate shows hundreds of orders without a widget per row. The
// model follows the watcher's list: an equal list changes no row at all.

#include <QAbstractListModel>
#include <QString>
#include <string>
#include <vector>

#include "base/json.h"

namespace orders {

enum class RowKind { Head, Heading, Line, Note, Button };
enum class Tone { Plain, Good, Warning, Muted };
enum class RowAction { None, Ready, CallCarrier };

struct OrderRow {
    RowKind kind = RowKind::Line;
    QString text;
    QString sub;   // the head's second line: city, date and time
    QString side;  // the head's carrier badge
    Tone tone = Tone::Plain;
    RowAction action = RowAction::None;
    std::string orderId;
    std::string packageId;
    bool first = false;  // first row of its card
    bool last = false;   // last row of its card

    bool operator==(const OrderRow&) const = default;
};

// The rows of `list` (order records in the server's order) in `lang`.
std::vector<OrderRow> orderRows(const Json& list, const QString& lang);

class OrderRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        SubRole,
        SideRole,
        ToneRole,
        ActionRole,
        EnabledRole,
        FirstRole,
        LastRole,
    };

    explicit OrderRowsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Takes the watcher's list: rows that did not change are not touched,
    // and an equal list sends no signal at all.
    void setOrders(const Json& list);
    // The texts again in `lang`.
    void setLanguage(const QString& lang);
    // Buttons are disabled while an action runs and while offline.
    void setActionsEnabled(bool enabled);
    bool actionsEnabled() const { return m_actionsEnabled; }

    const OrderRow& row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    // The row of the button `action` of an order (and package), or -1.
    int buttonRow(RowAction action, const std::string& orderId,
                  const std::string& packageId = {}) const;

private:
    void take(std::vector<OrderRow> rows);

    Json m_list = Json::array();
    QString m_lang = QStringLiteral("es");
    std::vector<OrderRow> m_rows;
    bool m_actionsEnabled = true;
};

}  // namespace orders
