#pragma once
// The treasury view's rules that need no screen: the forecast's figures, the
// weekly chart's geometry, the concept of an upcoming income or payment, the
// bank line filter and the account cards' notes, and the two tables (upcoming
// items, bank lines) as models. Texts are read in the language given.

#include <QAbstractTableModel>
#include <QRectF>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace treasury {

// The forecast's currency, "eur" when absent.
std::string currencyOf(const Json& forecast);

// Expected income (the positive upcoming amounts) and payments (the negative
// ones, as a positive sum), in whole cents; and the latest statement date of
// the opening's accounts (compared as text; empty when none has one).
struct Figures {
    double inflows = 0;
    double outflows = 0;
    QString statementDate;
};
Figures figures(const Json& forecast);

// A date YYYY-MM-DD as day and short month in `lang`, read at noon so that no
// time zone moves it; the text itself when it is no date.
QString shortDate(const QString& isoDate, const QString& lang);

// The weekly chart, drawn in a box of 100 × 180 units that is stretched to
// the widget: the zero line at top / range × 180 from the top, each week's
// slot 100 / n wide, its bar 15 % into the slot and 70 % of it wide, its
// height |balance| / range × 180 (at least 0.5), standing on the zero line or
// hanging under it when negative.
inline constexpr double kChartWidth = 100;
inline constexpr double kChartHeight = 180;
inline constexpr double kLowestBar = 0.5;
struct WeekBar {
    QRectF rect;        // in chart units, y downwards
    bool negative = false;
    bool now = false;   // the first week
    QString tooltip;    // start " – " end ": " balance " (+" inflows " / −" outflows ")"
    QString label;      // the start date for every other week (1st, 3rd, …), else empty
};
struct Chart {
    double zeroY = 0;  // in chart units from the top
    std::vector<WeekBar> bars;
};
Chart chart(const Json& weeks, const std::string& currency, const QString& lang);

// The concept of an upcoming item and the reference shown after it in small
// type (empty for taxes).
struct Concept {
    QString text;
    QString reference;
};
Concept upcomingConcept(const Json& item, const QString& lang);
// "ok" for receivables and usual sales, "warning" for taxes, else "grey".
std::string kindTone(const std::string& kind);

// The query of the bank lines for the filters chosen.
struct LineFilter {
    QString accountId;  // empty: every account
    QString direction;  // "in", "out" or empty
    QString status;     // "unmatched", "matched", "ignored" or empty
    QString q;
    bool operator==(const LineFilter&) const = default;
};
Json lineQuery(const LineFilter& filter, int offset);

// An account card's label ("name · bank") and note ("•••• 1332 · " and the
// lines to reconcile, or all reconciled).
QString accountLabel(const Json& account);
QString accountNote(const Json& account, const QString& lang);
// The account's closing balance of its last statement, or "—".
QString accountBalance(const Json& account);

// A table of ready texts, the two below: each row's cells, the small text
// after its concept, its pill's tone name and whether its amount is negative.
// Setting the same rows again in the same language sends no signal.
class LinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int DetailRole = Qt::UserRole + 1;
    static constexpr int ToneRole = Qt::UserRole + 2;
    static constexpr int NegativeRole = Qt::UserRole + 3;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    struct Row {
        std::vector<QString> cells;
        QString detail;
        std::string tone;
        bool negative = false;
        bool operator==(const Row&) const = default;
    };
    // `headers` are the columns' catalogue keys.
    LinesModel(std::vector<const char*> headers, QObject* parent);
    void replaceRows(std::vector<Row> rows, const QString& lang);
    void appendRows(std::vector<Row> rows);
    void clearRows();

private:
    std::vector<const char*> m_headers;
    std::vector<Row> m_rows;
    QString m_lang = QStringLiteral("es");
};

// The upcoming items: date, concept (bold, with its reference), kind pill, amount.
class UpcomingModel : public LinesModel {
    Q_OBJECT
public:
    enum Column { Date, Concept, Kind, Amount, ColumnCount };
    static constexpr int ReferenceRole = DetailRole;  // small text after the concept

    explicit UpcomingModel(QObject* parent = nullptr);
    void setItems(const Json& upcoming, const std::string& currency, const QString& lang);
};

// The bank lines: date, concept (counterparty bold, description and account
// small), status pill, amount, balance.
class BankLinesModel : public LinesModel {
    Q_OBJECT
public:
    enum Column { Date, Concept, Status, Amount, Balance, ColumnCount };

    explicit BankLinesModel(QObject* parent = nullptr);
    // Replaces the lines (`append` false) or adds them at the end; with
    // `showAccount` each line names its account (from `accounts`, by id).
    void setLines(const Json& lines, bool append, bool showAccount, const Json& accounts, const QString& lang);
    void clear() { clearRows(); }
};

}  // namespace treasury
