/*
 * Shows the start page: figure cards, the week's chart or the shift's figures, a to-do list and
 * the recent sales. The constructor builds the fixed parts once, and refresh() fills them from the
 * engine's state, the order watcher, the loader, the rights and the unread count. Engine changes
 * and new rights go through onStateChanged(), which first tells the loader the new situation and
 * then refreshes; changes of the watcher and the loader go straight to refresh(). To-do rows and
 * the recent table are thrown away and rebuilt on each refresh.
 */
#include "ui/backoffice/home/home_view.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "backoffice/home/home.h"
#include "backoffice/home/home_loader.h"
#include "backoffice/orders/order_watcher.h"
#include "backoffice/orders/orders.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "operators/access.h"
#include "selling/money.h"
#include "ui/backoffice/bar_chart.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// A tone that is not listed here gives a grey pill rather than an error.
bo::Tone toneOf(const std::string& tone) {
    if (tone == "ok") return bo::Tone::Ok;
    if (tone == "warning") return bo::Tone::Warning;
    if (tone == "error") return bo::Tone::Error;
    if (tone == "info") return bo::Tone::Info;
    return bo::Tone::Grey;
}

// Gives 0 for a value that is no object, a missing member and a member that is no number. A caller
// that must tell 0 from missing has to look for itself, as refresh() does for the expected cash.
double amountOf(const Json& value, const char* member) {
    if (!value.is_object()) return 0;
    const auto found = value.find(member);
    return found != value.end() && found->is_number() ? found->get<double>() : 0;
}

// A to-do row that opens a view: a button without a text of its own, sized
// by the text and pill laid in it (a button would size by its own text).
class TodoButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    // As tall as the least its parts need: a wrapped pill's own guess at its
    // size is taller than the one line it shows.
    QSize sizeHint() const override {
        // Width as the parts would like it, height as little as they need. Until a layout is set
        // on the button, its own hint applies.
        return layout() ? QSize(layout()->totalSizeHint().width(), layout()->totalMinimumSize().height()) : QPushButton::sizeHint();
    }
    QSize minimumSizeHint() const override {
        return layout() ? layout()->totalMinimumSize() : QPushButton::minimumSizeHint();
    }
};

}  // namespace

HomeView::HomeView(Engine& engine, orders::OrderWatcher& watcher, backoffice::Link& link,
                   QWidget* parent)
    : QWidget(parent), m_engine(engine), m_watcher(watcher) {
    setObjectName(QStringLiteral("view_inicio"));
    // The clock is passed as a function, so the loader can ask for the present time instead of
    // keeping the time of construction.
    m_loader = new home::HomeLoader(link, [this] { return m_engine.now().toLocalTime(); }, this);

    const bo::ScrollingPage scroll = bo::addScrollingPage(this, QStringLiteral("home"));
    QWidget* page = scroll.page;
    QVBoxLayout* column = scroll.column;

    const bo::PageHead head = bo::addPageHead(page, column);
    m_title = head.title;
    m_subtitle = head.subtitle;
    m_newSale = bo::makePrimaryButton(QStringLiteral("homeNewSale"), QStringLiteral("list-add"), page);
    head.actions->addWidget(m_newSale);
    connect(m_newSale, &QPushButton::clicked, this, [this] { emit viewRequested(QStringLiteral("vender")); });

    auto* figures = new QHBoxLayout();
    figures->setSpacing(theme::kSpace14);
    m_sales = bo::makeFigureCard(QStringLiteral("homeCardSales"), ui::makeBox(QStringLiteral("homeCardSales"), page));
    m_count = bo::makeFigureCard(QStringLiteral("homeCardCount"), ui::makeBox(QStringLiteral("homeCardCount"), page));
    m_register = bo::makeFigureCard(QStringLiteral("homeCardRegister"), ui::makeBox(QStringLiteral("homeCardRegister"), page));
    m_connection = bo::makePill(QStringLiteral("homeConnection"), bo::Tone::Ok, m_register.box);
    // The pill goes into the register card's own layout, where refresh() hides the card's note.
    m_register.box->layout()->addWidget(m_connection);
    auto* ordersButton = new bo::CardButton(page);
    ordersButton->setObjectName(QStringLiteral("homeCardOrders"));
    ordersButton->setCursor(Qt::PointingHandCursor);
    m_orders = bo::makeFigureCard(QStringLiteral("homeCardOrders"), ordersButton);
    connect(ordersButton, &QAbstractButton::clicked, this, [this] { emit viewRequested(QStringLiteral("pedidos")); });
    // The orders card and this one are both built; refresh() shows one of them, depending on the
    // right to prepare orders.
    m_unsent = bo::makeFigureCard(QStringLiteral("homeCardUnsent"), ui::makeBox(QStringLiteral("homeCardUnsent"), page));
    for (QWidget* card : {m_sales.box, m_count.box, m_register.box, m_orders.box, m_unsent.box})
        figures->addWidget(card, 1);
    column->addLayout(figures);

    auto* columns = new QHBoxLayout();
    columns->setSpacing(theme::kSpace14);
    m_left = new QStackedWidget(page);
    const bo::CardBox week = bo::makeCardBox(QStringLiteral("homeWeek"), m_left);
    m_weekTitle = week.title;
    m_chart = new bo::BarChart(QStringLiteral("homeWeekChart"), bo::BarChart::Corners::Rounded, week.box);
    week.column->addWidget(m_chart, 1);
    const bo::CardBox shift = bo::makeCardBox(QStringLiteral("homeShift"), m_left);
    m_shiftTitle = shift.title;
    m_shiftFigures = ui::makeLabel(QStringLiteral("homeShiftFigures"),
                                   theme::sheet(QStringLiteral("font-size: @fontBody; color: @body;")), shift.box,
                                   Qt::PlainText);
    shift.column->addWidget(m_shiftFigures);
    shift.column->addStretch(1);
    // refresh() picks the page by index: 0 is the week and 1 is the shift, so the order of these
    // two calls matters.
    m_left->addWidget(week.box);
    m_left->addWidget(shift.box);
    columns->addWidget(m_left, 3);

    const bo::CardBox todo = bo::makeCardBox(QStringLiteral("homeTodo"), page);
    m_todoTitle = todo.title;
    m_todo = new QVBoxLayout();
    m_todo->setSpacing(theme::kSpace6);
    // This stretch stays the last item and keeps the rows at the top. refresh() relies on it when
    // it clears the rows and inserts new ones before it.
    m_todo->addStretch(1);
    todo.column->addLayout(m_todo, 1);
    columns->addWidget(todo.box, 2);
    column->addLayout(columns);

    const bo::CardBox recent = bo::makeCardBox(QStringLiteral("homeRecent"), page);
    m_recentBox = recent.box;
    m_recentTitle = recent.title;
    m_recent = new QGridLayout();
    m_recent->setHorizontalSpacing(theme::kSpace16);
    m_recent->setVerticalSpacing(theme::kSpace6);
    recent.column->addLayout(m_recent);
    column->addWidget(m_recentBox);
    column->addStretch(1);

    connect(&m_engine, &Engine::changed, this, &HomeView::onStateChanged);
    connect(&m_watcher, &orders::OrderWatcher::changed, this, &HomeView::refresh);
    connect(m_loader, &home::HomeLoader::changed, this, &HomeView::refresh);
    // Hands the loader its first situation and fills the page, so the texts do not wait for a
    // first signal.
    onStateChanged();
}

void HomeView::setRights(const OperatorRights& rights) {
    m_rights = rights;
    onStateChanged();
}

void HomeView::setUnread(long long count) {
    // An unchanged count is dropped, which spares rebuilding the rows. The loader takes no unread
    // count, so refresh() is enough for a new one.
    if (count == m_unread) return;
    m_unread = count;
    refresh();
}

void HomeView::onStateChanged() {
    const EngineState& state = m_engine.state();
    // Without a session the id is empty, which below also means that there is no session to read
    // again.
    const std::string sessionId =
        state.session.is_object() ? state.session.value("id", std::string()) : std::string();
    // The loader is told about the connection, the right to see reports, the operator, the session
    // and the unsent count before the page is drawn, so refresh() reads it after the update.
    m_loader->update({state.online, permission::may(permission::Action::SeeReports, m_rights),
                      state.operator_ ? state.operator_->member_id : std::string(), sessionId, state.unsent});
    // The session record is read once when the view meets a connection and a session.
    const std::pair<bool, std::string> seen{state.online, sessionId};
    // Engine::changed also comes for other reasons, so the pair of connection and session id
    // decides. Going from offline to online with the same session changes the pair and reads the
    // record again; a new unsent count does not.
    if (m_sessionSeen != seen) {
        // Stored before the task starts, so that an engine change raised by the refresh itself
        // does not start another one.
        m_sessionSeen = seen;
        if (state.online && !sessionId.empty())
            startDetached(refreshSession(QPointer<HomeView>(this)), "HomeView::refreshSession");
    }
    refresh();
}

QCoro::Task<void> HomeView::refreshSession(QPointer<HomeView> self) {
    try {
        // `self` is used to start the request and not after the wait, so it needs no check once
        // the view may be gone.
        co_await self->m_engine.outbox().refreshSession();
    } catch (...) {
        // Ignored: the figures stay those of the session in hand.
    }
}

// Fills the whole page from the current state and starts no loading, so each signal that touches
// the page can simply call it. It also sets all fixed texts, which is what makes a change of
// language work.
void HomeView::refresh() {
    const EngineState& state = m_engine.state();
    const QString lang = i18n::currentLanguage();
    const QLocale locale = i18n::localeOf(lang);
    const QDateTime now = m_engine.now().toLocalTime();
    const QString today = now.date().toString(Qt::ISODate);
    const std::string currency = bo::storeCurrency(state);
    const bool sessionOpen = state.session.is_object();
    // Stays null without a session, and the amounts read from it below are then 0.
    const Json summary = sessionOpen ? state.session.value("summary", Json()) : Json();
    const bool mayPrepare = permission::may(permission::Action::PrepareOrders, m_rights);
    // Fetched once and used for the card, the summary line and the to-do list, so that the three
    // agree on the number.
    const std::vector<Json> attention = orders::attentionOrders(m_watcher.orders());

    // The state of affairs that both the summary line under the greeting and the to-do list are
    // made from.
    home::Waiting waiting;
    waiting.mayPrepare = mayPrepare;
    waiting.mayMessages = permission::may(permission::Action::ReadMessages, m_rights);
    waiting.attentionOrders = static_cast<long long>(attention.size());
    waiting.unreadConversations = m_unread;
    waiting.unsent = state.unsent;
    waiting.online = state.online;
    waiting.sessionOpen = sessionOpen;

    m_title->setText(i18n::t(home::greetingKey(now.time().hour())));
    m_subtitle->setText(locale.toString(now.date(), QStringLiteral("dddd d MMMM")) + QLatin1Char('\n') +
                        home::summaryLine(waiting, lang));
    m_newSale->setText(i18n::t("home.new_sale"));
    m_newSale->setVisible(permission::may(permission::Action::NewSale, m_rights));

    // True once the loader holds days. It switches the captions from the shift to today and,
    // further down, the left card from the shift's figures to the week's chart, so the two change
    // together.
    const bool report = m_loader->days().is_array();
    const home::Figures figures = home::figures(m_loader->days(), today, summary);
    m_sales.caption->setText(i18n::t(report ? "home.sales_today" : "home.sales_shift"));
    // The amount reads left to right inside a card that follows the language.
    m_sales.value->setText(i18n::leftToRightRun(selling::formatMoney(figures.total, currency)));
    m_sales.note->setText(state.register_ ? QString::fromStdString(state.register_->name) : QString());
    m_count.caption->setText(i18n::t(report ? "home.orders_today" : "home.tickets"));
    m_count.value->setText(QString::number(figures.count));
    m_count.note->setText(i18n::t("home.average", {{"v", i18n::leftToRightRun(selling::formatMoney(figures.average, currency))}}));
    m_register.caption->setText(i18n::t("home.register"));
    m_register.value->setText(i18n::t(sessionOpen ? "home.open" : "home.closed"));
    // The connection pill takes the place of the note in this card.
    m_register.note->hide();
    m_connection->setText(i18n::t(state.online ? "online" : "offline"));
    bo::setPillTone(m_connection, state.online ? bo::Tone::Ok : bo::Tone::Warning);
    // Exactly one of the two cards is visible, so the row keeps the same number of cards for each
    // operator.
    m_orders.box->setVisible(mayPrepare);
    m_unsent.box->setVisible(!mayPrepare);
    m_orders.caption->setText(i18n::t("home.to_prepare"));
    m_orders.value->setText(QString::number(attention.size()));
    m_orders.note->setText(i18n::t(attention.empty() ? "home.nothing" : "home.see_orders"));
    // The note looks like a link while there are orders to open and like a plain note when there
    // are none. The style is set both ways because the label is reused.
    m_orders.note->setStyleSheet(attention.empty() ? bo::noteStyle()
                                                   : theme::sheet(QStringLiteral("font-size: @fontNote; color: @accentStrong; font-weight: 600;")));
    m_unsent.caption->setText(i18n::t("home.unsent"));
    m_unsent.value->setText(QString::number(state.unsent));
    m_unsent.note->setText(i18n::t(state.unsent > 0 ? "home.will_send" : "home.all_sent"));

    for (QLabel* value : {m_sales.value, m_count.value, m_orders.value, m_unsent.value}) bo::alignStart(value);
    m_left->setCurrentIndex(report ? 0 : 1);
    m_weekTitle->setText(i18n::t("home.week"));
    // The bars come in the coordinates of a drawing of kChartWidth by kChartHeight, so the same
    // size must be given here.
    bo::ChartDrawing week{{}, QSizeF(home::kChartWidth, home::kChartHeight), std::nullopt};
    for (const home::Bar& bar : home::bars(m_loader->days(), today, lang, currency)) {
        // Today's bar has the full accent colour, the other days a faded one.
        const QString tone = bar.today ? QStringLiteral("accent") : QStringLiteral("accentFaded");
        week.columns.push_back({{{bar.rect, tone}}, bar.weekday, bar.tooltip, bar.today});
    }
    m_chart->setDrawing(std::move(week));
    m_shiftTitle->setText(i18n::t("home.shift"));
    // The shift's expected cash, or the opening cash when the summary has no such number. With an
    // opening of 100, a summary that says 0 shows 0, while one without the member shows 100;
    // amountOf() alone would give 0 in both cases.
    double expected = amountOf(summary, "expected_cash");
    // The order of the tests matters: a const Json may be indexed only with a key that it has.
    if (!summary.is_object() || !summary.contains("expected_cash") || !summary["expected_cash"].is_number())
        expected = amountOf(state.session, "opening_cash");
    // The counts arrive as doubles and are cast to whole numbers, so that 12 sales do not appear
    // with decimals.
    m_shiftFigures->setText(
        i18n::t("home.tickets") + QStringLiteral(": ") + QString::number(static_cast<long long>(amountOf(summary, "sales_count"))) +
        QLatin1Char('\n') + i18n::t("home.returns") + QStringLiteral(": ") +
        QString::number(static_cast<long long>(amountOf(summary, "returns_count"))) + QLatin1Char('\n') +
        i18n::t("home.cash_expected") + QStringLiteral(": ") + i18n::leftToRightRun(selling::formatMoney(expected, currency)));
    m_todoTitle->setText(i18n::t("home.todo"));
    m_recentTitle->setText(i18n::t("home.recent"));

    const auto todos = home::todoList(waiting, attention, lang);
    // Leaves one item, the closing stretch.
    ui::discardLeadingItems(m_todo, 1);
    // Serves as the row's number in its object name and as its place in the layout. Three rows
    // become homeTodo_0 to homeTodo_2, with the stretch behind them at index 3.
    int position = 0;
    for (const home::Todo& item : todos) {
        QWidget* row;
        // An entry without a view has nothing to open, so it becomes a plain box instead of a
        // button.
        if (item.view.isEmpty()) {
            row = ui::makeBox(QStringLiteral("homeTodo_%1").arg(position), this);
        } else {
            auto* button = new TodoButton(this);
            button->setObjectName(QStringLiteral("homeTodo_%1").arg(position));
            // No fixed least height of a button: the row's layout gives it.
            button->setStyleSheet(theme::sheet(QStringLiteral("QPushButton { background: @raised; border: none; min-height: 0;"
                                                              " border-radius: @radiusS; text-align: left; }"
                                                              "QPushButton:pressed { background: @accentSoft; }")));
            // Copied for the handler, because the list of entries ends with this call while the
            // button stays.
            const QString view = item.view;
            connect(button, &QPushButton::clicked, this, [this, view] { emit viewRequested(view); });
            row = button;
        }
        // A touch target at least, taller when the text wraps (a long Arabic
        // line takes two): the row's layout asks for the text's lines.
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(theme::kSpace12, 0, theme::kSpace12, 0);
        // In a horizontal layout a strut sets a least height, so the row can still grow with
        // wrapped text.
        line->addStrut(theme::kTouchTarget);
        QLabel* text = bo::makeFittingLabel(QStringLiteral("homeTodoText"),
                                            item.muted ? theme::sheet(QStringLiteral("color: @subtle; font-size: @fontBody;"))
                                                       : theme::sheet(QStringLiteral("color: @ink; font-size: @fontBody;")),
                                            row);
        text->setText(item.text);
        // The label lies on top of the button; without this, a press on the text would not reach
        // it. The same holds for the pill.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(text, 1);
        if (!item.pill.isEmpty()) {
            QLabel* pill = bo::makePill(QStringLiteral("homeTodoPill"), toneOf(item.tone), row);
            // A pill is one line: left to wrap, it would make its row guess a taller one.
            pill->setWordWrap(false);
            pill->setText(item.pill);
            pill->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(pill, 0, Qt::AlignVCenter);
        }
        m_todo->insertWidget(position++, row);
    }
    fillRecent();
}

// Rebuilds the table of recent sales. The old cells are cleared before the early return, so no
// rows of earlier sales are left behind when the list becomes empty.
void HomeView::fillRecent() {
    const Json& sales = m_loader->recent();
    m_recentBox->setVisible(sales.is_array() && !sales.empty());
    while (QLayoutItem* item = m_recent->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // deleteLater() acts when control is back in the event loop, so the old cell is hidden
            // now to keep it from showing among the new ones.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands over the layout item, which has to be deleted apart from its widget.
        delete item;
    }
    // isVisibleTo() tells whether the box would show if this page did. isVisible() would be false
    // whenever the page itself is hidden, even with sales to list.
    if (!m_recentBox->isVisibleTo(this) && sales.empty()) return;
    const QString lang = i18n::currentLanguage();
    const std::string currency = bo::storeCurrency(m_engine.state());
    // Five columns: four text cells and the status pill, which goes to column 4 below. A change
    // here must be matched in both loops.
    const char* heads[] = {"home.ticket", "home.time", "home.payment", "home.amount", "home.status"};
    for (int c = 0; c < 5; ++c) {
        QLabel* head = ui::makeLabel(QStringLiteral("homeRecentHead"), bo::captionStyle(), m_recentBox, Qt::PlainText);
        head->setText(i18n::t(heads[c]));
        m_recent->addWidget(head, 0, c);
    }
    // Row 0 holds the heads.
    int r = 1;
    for (const Json& sale : sales) {
        const home::SaleRow row = home::saleRow(sale, lang, currency);
        const QString cells[] = {row.ticket, row.time, row.payment, row.amount};
        for (int c = 0; c < 4; ++c) {
            QLabel* cell = ui::makeLabel(QStringLiteral("homeRecentCell"),
                                         theme::sheet(QStringLiteral("font-size: @fontBody; color: @ink;")), m_recentBox,
                                         Qt::PlainText);
            cell->setWordWrap(false);
            cell->setText(cells[c]);
            // The ticket and the amount keep their left-to-right order in a right-to-left language
            // too; time and payment follow the language.
            if (c == 0 || c == 3) ui::keepLeftToRight(cell);
            m_recent->addWidget(cell, r, c);
        }
        QLabel* status = bo::makePill(QStringLiteral("homeRecentStatus"), toneOf(row.tone), m_recentBox);
        status->setText(row.status);
        // With an alignment the pill keeps its own width instead of filling the cell.
        m_recent->addWidget(status, r, 4, Qt::AlignLeft);
        ++r;
    }
}

void HomeView::changeEvent(QEvent* event) {
    // No new load is needed: refresh() sets the texts and rebuilds the rows in the new language
    // from the data in hand.
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}
