/*
 * Holds a working copy of the cart and keeps a row widget for each line in step with it. Changes
 * from outside come in through setCart(), which redraws without a signal; changes made on the
 * panel go through edit(), which redraws and then emits cartChanged. Both end in rebuild(), which
 * reuses rows that still look right and recomputes the total and the charge button. Row buttons
 * carry the line's key rather than a pointer, so a click acts on the cart of that moment.
 */
#include "ui/selling/ticket_panel.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "selling/money.h"
#include "ui/kit/keypad.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"

namespace {

// A line's quantity between its less and more buttons.
constexpr int kQuantityWidth = 44;

// A field that is missing or is not a string gives an empty text, so a line without a title still
// gets its row.
QString itemText(const Json& item, const char* name) {
    const auto found = item.find(name);
    return found != item.end() && found->is_string()
               ? QString::fromStdString(found->get<std::string>())
               : QString();
}

QPushButton* roundButton(const QString& name, const QString& text, QWidget* parent) {
    QPushButton* button =
        ui::makeButton(name,
                       theme::sheet(QStringLiteral(
                           "QPushButton { border: @hairline solid @lineCool; border-radius: "
                           "@radiusRound; padding: 0;"
                           " font-size: @fontSection; font-weight: 600; background: @surface; }"
                           "QPushButton:disabled { color: @lineCool; }")),
                       parent, text);
    button->setFixedSize(theme::kTouchTarget, theme::kTouchTarget);
    return button;
}

}  // namespace

TicketPanel::TicketPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ticketPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(theme::sheet(QStringLiteral(
        "#ticketPanel { background: @surface; border-left: @hairline solid @lineCoolSoft; }")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpace18, theme::kSpace16, theme::kSpace18, theme::kSpace16);
    layout->setSpacing(theme::kSpace10);

    auto* top = new QHBoxLayout();
    m_heading = new QLabel(this);
    m_heading->setStyleSheet(
        theme::sheet(QStringLiteral("font-size: @fontHeading; font-weight: 700;")));
    top->addWidget(m_heading, 1);
    m_clear = new QPushButton(this);
    m_clear->setObjectName(QStringLiteral("clear"));
    m_clear->setStyleSheet(
        theme::sheet(QStringLiteral("QPushButton { border: none; color: @error; font-weight: 600;"
                                    " text-decoration: underline; background: transparent; }")));
    // Clearing is an ordinary edit to an empty cart, so listeners hear of it through cartChanged
    // like any other change.
    connect(m_clear, &QPushButton::clicked, this, [this] { edit({}); });
    top->addWidget(m_clear);
    layout->addLayout(top);

    const ui::ScrollingColumn lines = ui::scrollingColumn(this, theme::kSpace4, 0);
    m_scroll = lines.area;
    QWidget* list = lines.content;
    list->setObjectName(QStringLiteral("ticketLines"));
    list->setStyleSheet(theme::sheet(QStringLiteral("#ticketLines { background: @surface; }")));
    m_lines = lines.column;
    m_empty = new QLabel(list);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(
        theme::sheet(QStringLiteral("color: @hint; padding: @space40 @space10;")));
    // The note and the stretch stay at the end of the column: rebuild() inserts rows by index from
    // 0, which keeps them in front of both.
    m_lines->addWidget(m_empty);
    m_lines->addStretch(1);
    layout->addWidget(m_scroll, 1);

    auto* totalRow = new QHBoxLayout();
    m_totalLabel = new QLabel(this);
    m_totalLabel->setStyleSheet(
        theme::sheet(QStringLiteral("font-size: @fontHeading; font-weight: 600;")));
    totalRow->addWidget(m_totalLabel, 1);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("total"));
    m_total->setStyleSheet(
        theme::sheet(QStringLiteral("font-size: @fontTotal; font-weight: 800;")));
    ui::keepLeftToRight(m_total);
    totalRow->addWidget(m_total);
    layout->addLayout(totalRow);

    m_banner = new QLabel(this);
    m_banner->setWordWrap(true);
    m_banner->setStyleSheet(theme::sheet(
        QStringLiteral("background: @pendingBg; color: @pending; border-radius: @radiusS;"
                       " padding: @space10 @space12;")));
    m_banner->hide();
    layout->addWidget(m_banner);

    m_charge = new QPushButton(this);
    m_charge->setObjectName(QStringLiteral("charge"));
    m_charge->setMinimumHeight(theme::kTouchKey);
    m_charge->setStyleSheet(theme::sheet(
        QStringLiteral("QPushButton { background: @paid; color: @onAccent; border-radius: @radiusL;"
                       " font-size: @fontHeading; font-weight: 700; }"
                       "QPushButton:disabled { background: @lineCool; color: @coolSurface; }")));
    connect(m_charge, &QPushButton::clicked, this, [this] {
        if (!m_cart.empty() && m_chargeAllowed) emit chargeRequested();
    });
    layout->addWidget(m_charge);
    rebuild();
}

// Finds the first line that is new or whose quantity differs, takes the cart over, then scrolls to
// that line. With A×1, B×2 shown, a cart of A×1, B×3 scrolls to B; one that only drops a line, or
// changes only a price or a discount, asks for no scrolling.
void TicketPanel::setCart(selling::Cart cart) {
    // The line a scan added or counted up may lie below the visible part of a
    // long ticket: the cashier must see it land.
    std::string changed;
    for (const selling::CartLine& line : cart) {
        const auto before = std::find_if(m_cart.begin(), m_cart.end(),
                                         [&](const selling::CartLine& l) { return l.key == line.key; });
        if (before == m_cart.end() || before->quantity != line.quantity) {
            changed = line.key;
            break;
        }
    }
    // The comparison above needs the old cart and showLine() needs the new row, so the steps keep
    // this order.
    m_cart = std::move(cart);
    rebuild();
    if (!changed.empty()) showLine(changed);
}

void TicketPanel::showLine(const std::string& key) {
    // Rows are found by the object name lineRow() gives them. The pointer is guarded because the
    // delayed call may run after a later rebuild has dropped the row.
    QPointer<QWidget> row =
        findChild<QWidget*>(QStringLiteral("line:") + QString::fromStdString(key));
    if (!row) return;
    const auto scrollTo = [this, row] {
        if (!row) return;
        // The new row has no geometry until the layout has run: let the list
        // and the scroll area take the new size first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_scroll->ensureWidgetVisible(row, 0, 8);
    };
    // On screen, the row is placed and scrolled to now, so that the window's
    // next repaint already shows it: the scan's line must not wait for a
    // second repaint behind the grid's refill. A hidden panel has no layout
    // to run yet.
    if (isVisible()) {
        scrollTo();
    } else {
        QTimer::singleShot(0, this, scrollTo);
    }
}

void TicketPanel::setCurrency(const std::string& currencyCode) {
    // looksTheSame() does not compare the currency, so a new code has to force fresh rows, or kept
    // ones would go on showing the old one.
    const bool changed = currencyCode != m_currency;
    m_currency = currencyCode;
    rebuild(changed);
}

void TicketPanel::setChargeAllowed(bool allowed) {
    m_chargeAllowed = allowed;
    m_charge->setEnabled(!m_cart.empty() && m_chargeAllowed);
}

void TicketPanel::setBanner(const QString& text) {
    m_banner->setText(text);
    m_banner->setVisible(!text.isEmpty());
}

// The widget becomes a child of the panel, which then deletes it with itself. Inserted at the
// charge button's index, it lands between the text banner and the button; a second call would put
// its widget below the first. The cast relies on the constructor having installed a QVBoxLayout.
void TicketPanel::setBannerWidget(QWidget* banner) {
    auto* column = static_cast<QVBoxLayout*>(layout());
    banner->setParent(this);
    column->insertWidget(column->indexOf(m_charge), banner);
}

QString TicketPanel::totalText() const {
    return m_total->text();
}

// Changes made on the panel itself come through here. The signal goes out last, so a listener that
// reads cart() or totalText() sees the new state.
void TicketPanel::edit(selling::Cart cart) {
    m_cart = std::move(cart);
    rebuild();
    emit cartChanged(m_cart);
}

// Builds the row for one line, with its values and translated tooltips fixed at that moment.
// Nothing updates a row later: when something it shows changes, rebuild() replaces it. A field of
// the line newly shown here must therefore be added to looksTheSame() too.
QWidget* TicketPanel::lineRow(const selling::CartLine& line) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("line:") + QString::fromStdString(line.key));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(
        theme::sheet(QStringLiteral("QWidget#%1 { border-bottom: @hairline solid @divider; }"))
            .arg(row->objectName().replace(QLatin1Char(':'), QLatin1Char('_'))));
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, theme::kSpace8, 0, theme::kSpace8);
    layout->setSpacing(theme::kSpace4);

    // Titles and prices are often Latin text: they start on the reading side
    // of the interface whatever their own direction.
    const Qt::Alignment lead = QApplication::layoutDirection() == Qt::RightToLeft
                                   ? Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter
                                   : Qt::AlignLeft | Qt::AlignVCenter;
    auto* top = new QHBoxLayout();
    auto* title = new QLabel(itemText(line.item, "title"), row);
    title->setWordWrap(true);
    // AlignAbsolute in `lead` stops Qt from mirroring AlignRight back to the left in a
    // right-to-left layout.
    title->setAlignment(lead);
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    top->addWidget(title, 1);
    auto* amount = new QLabel(
        selling::formatMoney(selling::fromCents(selling::lineCents(line)), m_currency), row);
    amount->setStyleSheet(QStringLiteral("font-weight: 700;"));
    ui::keepLeftToRight(amount);
    top->addWidget(amount);
    layout->addLayout(top);

    // Unit price, then the discount and the serial when there are.
    QString detail = ui::leftToRightRun(selling::formatMoney(line.unit_price, m_currency));
    if (line.discount_percent > 0) {
        detail +=
            QStringLiteral(" ") + ui::leftToRightRun(QStringLiteral("\u2212") +
                                                     selling::formatPercent(line.discount_percent));
    }
    if (line.serial) {
        detail +=
            QStringLiteral(" · ") + ui::leftToRightRun(QString::fromStdString(line.serial->value));
    }
    auto* sub = new QLabel(detail, row);
    sub->setObjectName(QStringLiteral("detail"));
    sub->setAlignment(lead);
    sub->setStyleSheet(theme::sheet(QStringLiteral("color: @hint;")));
    layout->addWidget(sub);

    auto* controls = new QHBoxLayout();
    controls->setSpacing(theme::kSpace8);
    // The click handlers outlive `line`, a reference into a cart that may be replaced, so they
    // copy the key.
    const std::string key = line.key;
    auto* less = roundButton(QStringLiteral("less"), QStringLiteral("\u2212"), row);
    less->setToolTip(i18n::t(QStringLiteral("sale.less")));
    less->setAccessibleName(less->toolTip());
    // The captured quantity stays true for the row's life, since a changed quantity gets a new
    // row. From 3 this asks for 2; from 1 it asks for 0, and setLineQuantity() settles what that
    // means.
    connect(less, &QPushButton::clicked, this,
            [this, key, q = line.quantity] { edit(selling::setLineQuantity(m_cart, key, q - 1)); });
    controls->addWidget(less);
    auto* quantity = new QLabel(QString::number(line.quantity), row);
    quantity->setObjectName(QStringLiteral("quantity"));
    quantity->setMinimumWidth(kQuantityWidth);
    quantity->setAlignment(Qt::AlignCenter);
    quantity->setStyleSheet(
        theme::sheet(QStringLiteral("font-size: @fontControl; font-weight: 700;")));
    ui::keepLeftToRight(quantity);
    controls->addWidget(quantity);
    auto* more = roundButton(QStringLiteral("more"), QStringLiteral("+"), row);
    more->setToolTip(i18n::t(QStringLiteral("sale.more")));
    more->setAccessibleName(more->toolTip());
    // A serial names one unit, so such a line cannot be counted up here.
    more->setEnabled(!line.serial.has_value());
    connect(more, &QPushButton::clicked, this,
            [this, key, q = line.quantity] { edit(selling::setLineQuantity(m_cart, key, q + 1)); });
    controls->addWidget(more);
    controls->addStretch(1);
    auto* discount = roundButton(QStringLiteral("discount"), QStringLiteral("%"), row);
    discount->setToolTip(i18n::t(QStringLiteral("sale.discount")));
    discount->setAccessibleName(discount->toolTip());
    connect(discount, &QPushButton::clicked, this, [this, key] { askDiscount(key); });
    controls->addWidget(discount);
    layout->addLayout(controls);
    return row;
}

// Asks for one line's discount without blocking: open() returns at once and the answer comes
// through the pad's signal. A key no longer in the cart opens nothing. The dialog hangs on the
// panel, not on the row, because the row may be replaced while it is open.
void TicketPanel::askDiscount(const std::string& key) {
    const auto line = std::find_if(m_cart.begin(), m_cart.end(),
                                   [&](const selling::CartLine& l) { return l.key == key; });
    if (line == m_cart.end()) return;
    auto* dialog = new Modal(this);
    dialog->setObjectName(QStringLiteral("lineDiscountDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(i18n::t(QStringLiteral("sale.discount")));
    QVBoxLayout* layout = dialog->body();
    auto* pad = new Keypad(dialog);
    pad->setDecimals(true);
    pad->setMaxLength(8);
    if (line->discount_percent > 0) {
        pad->setText(selling::formatPercent(line->discount_percent));
    }
    layout->addWidget(pad);
    // Goes by the key instead of `line`, since the cart may have been replaced while the dialog
    // was open. An empty entry gives 0.0, and so does text that parseAmountEntry() rejects, so
    // both set the discount to 0.
    connect(pad, &Keypad::submitted, dialog, [this, dialog, key](const QString& typed) {
        const double percent =
            typed.isEmpty() ? 0.0 : selling::parseAmountEntry(typed).value_or(0.0);
        dialog->accept();
        edit(selling::setLineDiscount(m_cart, key, percent));
    });
    dialog->open();
}

namespace {

// Whether a row built for `shown` still shows `line` as it is.
bool looksTheSame(const selling::CartLine& shown, const selling::CartLine& line) {
    // The value is the only part of the serial a row shows, so it is all that is compared. No
    // serial and an empty value still count as different.
    const auto serialOf = [](const selling::CartLine& l) {
        return l.serial ? std::optional<std::string>(l.serial->value) : std::nullopt;
    };
    // A missing title becomes a null value, so two lines without one match. The key is tested
    // before it is read, since [] on a const object cannot create it.
    const auto titleOf = [](const selling::CartLine& l) {
        return l.item.is_object() && l.item.contains("title") ? l.item["title"] : Json();
    };
    return shown.quantity == line.quantity && shown.unit_price == line.unit_price &&
           shown.discount_percent == line.discount_percent && serialOf(shown) == serialOf(line) &&
           titleOf(shown) == titleOf(line);
}

}  // namespace

void TicketPanel::rebuild(bool fresh) {
    // The old rows move to `previous`, and each one reused is taken out of it again, so what
    // remains after the loop is what must go.
    std::map<std::string, ShownRow> previous = std::move(m_rows);
    m_rows.clear();
    for (std::size_t i = 0; i < m_cart.size(); ++i) {
        const selling::CartLine& line = m_cart[i];
        // With `fresh` no old row counts as found, so each line gets a new one and the old ones
        // all stay in `previous`.
        const auto shown = fresh ? previous.end() : previous.find(line.key);
        const bool keep = shown != previous.end() && shown->second.widget &&
                          looksTheSame(shown->second.line, line);
        QWidget* row = keep ? shown->second.widget.data() : lineRow(line);
        if (keep) previous.erase(shown);
        // Before step i, positions 0 to i-1 already hold the right rows. Take rows A, B, C and a
        // cart of B, C: B moves from 1 to 0, giving B, A, C; then C moves from 2 to 1, giving B,
        // C, A; A is left in `previous` and removed below. A new row has index -1 and is only
        // inserted.
        const int at = m_lines->indexOf(row);
        if (at != static_cast<int>(i)) {
            if (at >= 0) m_lines->removeWidget(row);
            m_lines->insertWidget(static_cast<int>(i), row);
        }
        // A layout shows a new child only from the event loop, after the
        // repaint that should already carry it.
        if (!keep) row->show();
        m_rows[line.key] = ShownRow{row, line};
    }
    // What is left was removed or changed. Rows go from the event loop: this
    // may run from a click on one of their own buttons.
    for (auto& [key, gone] : previous) {
        if (!gone.widget) continue;
        m_lines->removeWidget(gone.widget);
        gone.widget->hide();
        // The widget lives on until the event loop deletes it. With its name gone, findChild() in
        // showLine() cannot pick it over a new row of the same key.
        gone.widget->setObjectName(QString());
        gone.widget->deleteLater();
    }

    m_heading->setText(i18n::t(QStringLiteral("sale.ticket")));
    m_clear->setText(i18n::t(QStringLiteral("sale.clear")));
    m_clear->setVisible(!m_cart.empty());
    m_empty->setText(i18n::t(QStringLiteral("sale.empty")));
    m_empty->setVisible(m_cart.empty());
    // Adds the same per-line cents the rows show, so the total matches the amounts above it. An
    // empty cart gives 0.
    selling::Cents total = 0;
    for (const selling::CartLine& line : m_cart) total += selling::lineCents(line);
    m_totalLabel->setText(i18n::t(QStringLiteral("sale.total")));
    m_total->setText(selling::formatMoney(selling::fromCents(total), m_currency));
    m_charge->setText(i18n::t(QStringLiteral("sale.charge")));
    m_charge->setEnabled(!m_cart.empty() && m_chargeAllowed);
}

void TicketPanel::changeEvent(QEvent* event) {
    // Rows hold translated tooltips and a fixed reading side, which looksTheSame() does not
    // compare, so only a fresh build brings them up to date.
    if (event->type() == QEvent::LanguageChange) rebuild(true);
    QWidget::changeEvent(event);
}
