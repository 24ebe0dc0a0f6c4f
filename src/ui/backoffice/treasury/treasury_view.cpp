/*
 * Shows the cash forecast and the bank tab as two pages, offering the first only to operators with
 * the right to it. Being shown, coming back online, gaining the right or toggling the estimates
 * leads to loadForecast, whose coroutine stores the answer in m_forecast and calls refresh.
 * refresh rewrites all texts and passes connection and rights on to the bank tab, and
 * refreshForecast rebuilds figures, notices, chart and upcoming items from the stored answer.
 * Neither of them reads anything, so they can run after any change of state, rights or language.
 */
#include "ui/backoffice/treasury/treasury_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "backoffice/fields.h"
#include "backoffice/treasury/treasury.h"
#include "base/detached_task.h"
#include "engine/engine.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "operators/access.h"
#include "selling/money.h"
#include "ui/backoffice/bar_chart.h"
#include "ui/backoffice/treasury/bank_tab.h"
#include "ui/backoffice/treasury/treasury_table.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// Wrapped as a left-to-right run so that sign, digits and currency keep their order inside Arabic
// sentences.
QString money(double amount, const std::string& currency) {
    return i18n::leftToRightRun(selling::formatMoney(amount, currency));
}

}  // namespace

// Defaulted here, where bo::FigureCard is a complete type, because the smart pointers in m_cards
// need that to delete it.
TreasuryView::~TreasuryView() = default;

TreasuryView::TreasuryView(Engine& engine, backoffice::Link& link, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_link(link) {
    setObjectName(QStringLiteral("view_tesoreria"));
    auto* column = new QVBoxLayout(this);
    bo::setPageMargins(column);
    const bo::PageHead head = bo::addPageHead(this, column);
    m_title = head.title;
    m_subtitle = head.subtitle;
    m_panel = bo::makePrimaryButton(QStringLiteral("treasPanel"), QStringLiteral("web-browser"), this);
    head.actions->addWidget(m_panel);
    connect(m_panel, &QPushButton::clicked, this, [this] { emit panelRequested(QStringLiteral("bank")); });

    m_tabs = ui::makeBox(QStringLiteral("treasTabs"), this);
    auto* tabRow = new QHBoxLayout(m_tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(theme::kSpace8);
    // A button group is exclusive by default, so checking one tab unchecks the other; setRights
    // relies on this.
    m_tabGroup = new QButtonGroup(this);
    m_forecastTab = ui::makeButton(QStringLiteral("treasTabForecast"), theme::choiceButtonStyle(), m_tabs);
    m_bankTab = ui::makeButton(QStringLiteral("treasTabBank"), theme::choiceButtonStyle(), m_tabs);
    for (QPushButton* tab : {m_forecastTab, m_bankTab}) {
        tab->setCheckable(true);
        m_tabGroup->addButton(tab);
        tabRow->addWidget(tab);
    }
    tabRow->addStretch(1);
    column->addWidget(m_tabs);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    // The forecast tab, in a scrolling column: figures, warnings, chart, upcoming items.
    const ui::ScrollingColumn scroll = ui::scrollingColumn(m_pages, theme::kSpace14, theme::kSpace8);
    m_forecastPage = scroll.area;
    m_forecastPage->setObjectName(QStringLiteral("treasForecast"));
    QWidget* page = scroll.content;
    QVBoxLayout* forecast = scroll.column;
    m_offline = ui::makeLabel(QStringLiteral("treasOffline"), bo::noteStyle(), page, Qt::PlainText);
    forecast->addWidget(m_offline);
    m_forecastBody = ui::makeBox(QStringLiteral("treasForecastBody"), page);
    auto* body = new QVBoxLayout(m_forecastBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(theme::kSpace14);
    m_errorLabel = bo::makeNotice(QStringLiteral("treasError"), bo::Tone::Error, m_forecastBody);
    body->addWidget(m_errorLabel);
    auto* figures = new QHBoxLayout();
    figures->setSpacing(theme::kSpace14);
    const char* names[] = {"treasToday", "treasInflows", "treasOutflows", "treasClosing"};
    // The position is the card's meaning from here on: refreshForecast fills 0 as today, 1 as
    // inflows, 2 as outflows and 3 as closing.
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        m_cards[i] = std::make_unique<bo::FigureCard>(bo::makeFigureCard(name, ui::makeBox(name, m_forecastBody)));
        figures->addWidget(m_cards[i]->box, 1);
    }
    body->addLayout(figures);
    m_negative = bo::makeNotice(QStringLiteral("treasNegative"), bo::Tone::Warning, m_forecastBody);
    m_overdue = bo::makeNotice(QStringLiteral("treasOverdue"), bo::Tone::Warning, m_forecastBody);
    body->addWidget(m_negative);
    body->addWidget(m_overdue);

    const bo::CardBox chartCard = bo::makeCardBox(QStringLiteral("treasChartCard"), m_forecastBody);
    m_chartTitle = chartCard.title;
    m_estimates = new QCheckBox(chartCard.box);
    m_estimates->setObjectName(QStringLiteral("treasEstimates"));
    // Checked before the signal is connected, so that building the view does not start a read.
    // Later toggles do, because the estimates are a parameter of the request and are not worked
    // out here.
    m_estimates->setChecked(true);
    m_estimates->setMinimumHeight(theme::kTouchTarget);
    connect(m_estimates, &QCheckBox::toggled, this, [this] { loadForecast(); });
    chartCard.column->addWidget(m_estimates);
    m_chartLoading = ui::makeLabel(QStringLiteral("treasChartLoading"), bo::noteStyle(), chartCard.box, Qt::PlainText);
    chartCard.column->addWidget(m_chartLoading);
    m_chart = new bo::BarChart(QStringLiteral("treasChart"), bo::BarChart::Corners::Rounded, chartCard.box);
    chartCard.column->addWidget(m_chart);
    m_estimatesNote = ui::makeLabel(QStringLiteral("treasEstimatesNote"), bo::noteStyle(), chartCard.box, Qt::PlainText);
    chartCard.column->addWidget(m_estimatesNote);
    body->addWidget(chartCard.box);

    const bo::CardBox upcomingCard = bo::makeCardBox(QStringLiteral("treasUpcomingCard"), m_forecastBody);
    m_upcomingTitle = upcomingCard.title;
    m_noUpcoming = ui::makeLabel(QStringLiteral("treasNoUpcoming"), bo::noteStyle(), upcomingCard.box, Qt::PlainText);
    upcomingCard.column->addWidget(m_noUpcoming);
    m_upcomingModel = new treasury::UpcomingModel(this);
    m_upcomingTable = treasury_ui::makeTable(QStringLiteral("treasUpcoming"), m_upcomingModel,
                                             {treasury::UpcomingModel::Concept, treasury::UpcomingModel::Kind,
                                              treasury::UpcomingModel::Amount},
                                             upcomingCard.box);
    // The whole list in the page's scroll: the table is as tall as its rows.
    m_upcomingTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    upcomingCard.column->addWidget(m_upcomingTable);
    body->addWidget(upcomingCard.box);
    forecast->addWidget(m_forecastBody);
    forecast->addStretch(1);
    m_pages->addWidget(m_forecastPage);

    m_bank = new BankTab(m_link, m_pages);
    connect(m_bank, &BankTab::panelRequested, this, &TreasuryView::panelRequested);
    m_pages->addWidget(m_bank);
    // buttonClicked follows real clicks and not setChecked, which is why setRights has to switch
    // the page itself.
    connect(m_tabGroup, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* tab) {
        m_pages->setCurrentWidget(tab == m_bankTab ? static_cast<QWidget*>(m_bank) : m_forecastPage);
    });

    connect(&m_engine, &Engine::changed, this, &TreasuryView::onStateChanged);
    // Taken directly from the engine, since the signal connected above only tells of later
    // changes.
    m_online = m_engine.state().online;
    // Rights without any grant make the first choice of a tab and, through refresh, fill in the
    // first texts. It has to come after all widgets exist.
    setRights(OperatorRights());
}

void TreasuryView::setRights(const OperatorRights& rights) {
    // Worked out before m_rights is overwritten, to tell a gained or lost right from one that
    // stayed the same.
    const bool hadForecast = permission::may(permission::Action::TreasuryForecast, m_rights);
    m_rights = rights;
    const bool forecast = permission::may(permission::Action::TreasuryForecast, m_rights);
    // The tab is forced only when the forecast right changes or when no tab is checked yet. Other
    // changes of rights leave the operator on the tab they chose.
    if (forecast != hadForecast || (!m_forecastTab->isChecked() && !m_bankTab->isChecked())) {
        // The forecast, when it exists, is the tab shown first.
        (forecast ? m_forecastTab : m_bankTab)->setChecked(true);
        m_pages->setCurrentWidget(forecast ? m_forecastPage : static_cast<QWidget*>(m_bank));
        // A hidden or offline view does not read here; showEvent or onStateChanged does it when
        // the time comes. A forecast already held is shown again without a new read.
        if (forecast && isVisible() && m_online && m_forecast.is_null()) loadForecast();
    }
    refresh();
}

// Reads anew each time the view is shown, so figures left from an earlier visit are replaced.
// Offline nothing is asked, and onStateChanged makes up for it once the connection returns.
void TreasuryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_online) return;
    if (permission::may(permission::Action::TreasuryForecast, m_rights)) loadForecast();
    m_bank->load();
}

void TreasuryView::onStateChanged() {
    const bool online = m_engine.state().online;
    // Only the step from offline to online counts, so other engine changes do not set off reads.
    // The old value must be compared before m_online is overwritten.
    const bool returned = online && !m_online;
    m_online = online;
    // The bank tab learns of the connection before it is asked to read.
    refresh();
    if (returned && isVisible()) {
        if (permission::may(permission::Action::TreasuryForecast, m_rights)) loadForecast();
        m_bank->load();
    }
}

void TreasuryView::loadForecast() {
    // Checked here as well, because the estimates box calls this method without asking for the
    // right itself.
    if (!permission::may(permission::Action::TreasuryForecast, m_rights)) return;
    m_loading = true;
    refresh();
    // The state of the box is read now and handed over by value, so the request matches the moment
    // it was made. The new ticket outdates any forecast read still under way.
    startDetached(readForecast(QPointer<TreasuryView>(this), m_turn.take(), m_estimates->isChecked()),
                  "TreasuryView::readForecast");
}

// Static, with a guarded pointer, since the view may be gone when the answer arrives; self is
// tested before its members are used again.
QCoro::Task<void> TreasuryView::readForecast(QPointer<TreasuryView> self, unsigned ticket, bool estimates) {
    backoffice::Link& link = self->m_link;
    Json answer;
    QString error;
    try {
        answer = co_await link.call(link.api().treasury(estimates));
    } catch (...) {
        error = i18n::errorText(std::current_exception());
    }
    if (!self || !self->m_turn.isLatest(ticket)) co_return;
    self->m_loading = false;
    self->m_error = error;
    // After an error the previous forecast stays and is shown together with the message. An answer
    // that is no object becomes an empty one, which still counts as read.
    if (error.isEmpty()) self->m_forecast = answer.is_object() ? answer : Json::object();
    self->refresh();
}

void TreasuryView::refresh() {
    const bool forecastTab = permission::may(permission::Action::TreasuryForecast, m_rights);
    const bool reconcile = permission::may(permission::Action::ReconcileBank, m_rights);
    m_title->setText(i18n::t("treas.title"));
    m_subtitle->setText(i18n::t("treas.subtitle"));
    m_panel->setText(i18n::t(reconcile ? "treas.reconcile_panel" : "treas.open_panel"));
    m_panel->setEnabled(m_online);
    // Without the forecast right only the bank page is left, so there is nothing to switch
    // between.
    m_tabs->setVisible(forecastTab);
    m_forecastTab->setText(i18n::t("treas.tab.forecast"));
    m_bankTab->setText(i18n::t("treas.tab.bank"));
    for (QPushButton* tab : {m_forecastTab, m_bankTab}) {
        // Wide enough for the chosen tab's bold text.
        QFont bold = tab->font();
        bold.setWeight(QFont::DemiBold);
        tab->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(tab->text()) + theme::kSpace18 * 2 + theme::kSpace12);
    }
    // Comes at each refresh, but BankTab returns at once when neither value has changed.
    m_bank->setState(m_online, reconcile);
    refreshForecast();
}

void TreasuryView::refreshForecast() {
    const QString lang = i18n::currentLanguage();
    // m_forecast becomes an object with the first successful answer. Until then the cards show
    // dashes, and offline the note replaces the whole body.
    const bool known = m_forecast.is_object();
    m_offline->setText(i18n::t("treas.offline"));
    m_offline->setVisible(!m_online && !known);
    m_forecastBody->setVisible(m_online || known);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(m_online && !m_error.isEmpty());

    const std::string currency = treasury::currencyOf(m_forecast);
    const treasury::Figures figures = treasury::figures(m_forecast);
    const char* captions[] = {"treas.today", "treas.inflows", "treas.outflows", "treas.closing"};
    for (int i = 0; i < 4; ++i) {
        m_cards[i]->caption->setText(i18n::t(captions[i]));
        bo::alignStart(m_cards[i]->value);
        if (!known) {
            m_cards[i]->value->setText(QStringLiteral("—"));
            m_cards[i]->note->clear();
        }
    }
    // The guard is needed because value() throws when called on JSON that is not an object, as
    // m_forecast is before the first answer.
    if (known) {
        m_cards[0]->value->setText(money(backoffice::numberOf(m_forecast, "opening"), currency));
        const Json accounts = m_forecast.value("opening_accounts", Json::array());
        // Three cases: no accounts at all, accounts with a statement date to quote, and accounts
        // for which no statement gives a date.
        m_cards[0]->note->setText(!accounts.is_array() || accounts.empty() ? i18n::t("treas.no_accounts")
                                  : !figures.statementDate.isEmpty()
                                      ? i18n::t("treas.as_of", {{"date", treasury::shortDate(figures.statementDate, lang)}})
                                      : i18n::t("treas.no_statements"));
        m_cards[1]->value->setText(money(figures.inflows, currency));
        m_cards[1]->note->setText(i18n::t("treas.next_weeks"));
        // The sign is turned for display: outflows of 500 are shown as -500.
        m_cards[2]->value->setText(money(-figures.outflows, currency));
        m_cards[2]->note->setText(i18n::t("treas.next_weeks"));
        const double closing = backoffice::numberOf(m_forecast, "closing");
        m_cards[3]->value->setText(money(closing, currency));
        // The style is set in both cases, so that the red of an earlier negative closing goes away
        // when the next forecast is positive.
        m_cards[3]->value->setStyleSheet(closing < 0 ? bo::figureStyle() + theme::sheet(QStringLiteral("color: @error;"))
                                                     : bo::figureStyle());
        const Json lowest = m_forecast.value("lowest", Json());
        // The lowest balance is mentioned only when the answer holds it as a number; otherwise the
        // note is emptied, which also removes an older one.
        m_cards[3]->note->setText(lowest.is_object() && lowest.value("balance", Json()).is_number()
                                      ? i18n::t("treas.lowest", {{"amount", money(backoffice::numberOf(lowest, "balance"), currency)},
                                                                 {"date", treasury::shortDate(backoffice::textOf(lowest, "week"), lang)}})
                                      : QString());
    }
    const QString negative = backoffice::textOf(m_forecast, "first_negative_week");
    m_negative->setText(i18n::t("treas.negative", {{"date", treasury::shortDate(negative, lang)}}));
    m_negative->setVisible(known && !negative.isEmpty());
    const Json overdue = known ? m_forecast.value("overdue", Json()) : Json();
    const auto overdueCount = static_cast<long long>(backoffice::numberOf(overdue, "count"));
    m_overdue->setText(i18n::t("treas.overdue", {{"n", QString::number(overdueCount)},
                                                 {"in", money(backoffice::numberOf(overdue, "inflows"), currency)},
                                                 {"out", money(backoffice::numberOf(overdue, "outflows"), currency)}}));
    m_overdue->setVisible(overdueCount > 0);

    m_chartTitle->setText(i18n::t("treas.chart"));
    m_estimates->setText(i18n::t("treas.estimates"));
    // Locked while a read is under way, so the box keeps showing the choice that the awaited
    // answer was asked for.
    m_estimates->setEnabled(!m_loading);
    m_chartLoading->setText(i18n::t("treas.loading"));
    // Only the first read shows this text; later ones leave the old chart in place until the new
    // answer arrives.
    m_chartLoading->setVisible(m_loading && !known);
    m_weeks = treasury::chart(known ? m_forecast.value("weeks", Json::array()) : Json::array(), currency, lang);
    // The bars stay in chart units; their full extent and the zero line go along so that the chart
    // widget can scale them.
    bo::ChartDrawing weeks{{}, QSizeF(treasury::kChartWidth, treasury::kChartHeight), m_weeks.zeroY};
    for (const treasury::WeekBar& bar : m_weeks.bars) {
        // Below zero wins over the current week here too. Such a bar gets the error tone, while
        // bar.now is still passed on separately to mark the week.
        const QString tone = bar.negative ? QStringLiteral("error") : bar.now ? QStringLiteral("accent") : QStringLiteral("accentFaded");
        weeks.columns.push_back({{{bar.rect, tone}}, bar.label, bar.tooltip, bar.now});
    }
    m_chart->setDrawing(std::move(weeks));
    m_chart->setVisible(known);
    const Json history = known ? m_forecast.value("history", Json()) : Json();
    m_estimatesNote->setText(i18n::t("treas.estimates_note",
                                     {{"weeks", QString::number(static_cast<long long>(backoffice::numberOf(history, "weeks")))},
                                      {"sales", money(backoffice::numberOf(history, "sales"), currency)},
                                      {"purchases", money(backoffice::numberOf(history, "purchases"), currency)}}));
    // Unticking the box hides the note at once, before the forecast without estimates has arrived,
    // because loadForecast refreshes first.
    m_estimatesNote->setVisible(history.is_object() && m_estimates->isChecked());

    m_upcomingTitle->setText(i18n::t("treas.upcoming"));
    m_noUpcoming->setText(i18n::t("treas.no_upcoming"));
    m_upcomingModel->setItems(known ? m_forecast.value("upcoming", Json::array()) : Json::array(), currency, lang);
    // Shown only once a forecast is known, so an unread list is not reported as an empty one.
    m_noUpcoming->setVisible(known && m_upcomingModel->rowCount() == 0);
    m_upcomingTable->setVisible(m_upcomingModel->rowCount() > 0);
    // One kTouchTarget for each row and one more for the header: 5 items make 6 of them plus a
    // small margin. The table's own scroll bar is off, so a smaller height would put the last rows
    // out of reach.
    m_upcomingTable->setFixedHeight(theme::kTouchTarget * (m_upcomingModel->rowCount() + 1) + theme::kSpace4);
}

void TreasuryView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        refresh();
        // refresh reaches the bank tab only through setState, which ignores an unchanged state, so
        // its texts have to be renewed separately.
        m_bank->retranslate();
    }
    QWidget::changeEvent(event);
}
