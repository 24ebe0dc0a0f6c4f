/*
 * Builds all its widgets once, then decides what they show in refresh(), from the engine's state
 * and the last answer kept in m_wallet. Showing the view while online starts a read, whose
 * coroutine stores the answer or the error's text and ends in refresh(). Engine changes and
 * language changes lead there too, so refresh() has to work at any moment, also before the first
 * answer. Each read carries a ticket from m_turn, and one that is no longer the latest leaves the
 * view untouched.
 */
#include "ui/backoffice/wallet/wallet_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "backoffice/fields.h"
#include "backoffice/wallet/wallet.h"
#include "engine/engine.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "selling/money.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// Negative amounts in red, the others in green.
class AmountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Room between the columns, so that a long date does not touch its concept.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // This hint is what resizeColumnToContents() measures at the end of refresh(), so the
        // extra width becomes a gap beside the date and the amount.
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return QSize(size.width() + theme::kSpace24, size.height());
    }

protected:
    // The base call fills the option from the model first; the overrides have to follow it or they
    // would be overwritten. Columns other than the amount keep what the base gave them.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != wallet::MovementsModel::Amount) return;
        const bool negative = index.data(wallet::MovementsModel::NegativeRole).toBool();
        option->palette.setColor(QPalette::Text, bo::toneInk(negative ? bo::Tone::Error : bo::Tone::Ok));
        option->font.setWeight(QFont::DemiBold);
        // In a right-to-left interface an amount would otherwise be laid out in the table's
        // direction, which can move its sign or currency.
        option->direction = Qt::LeftToRight;
    }
};

}  // namespace

WalletView::WalletView(Engine& engine, backoffice::Link& link, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_link(link) {
    setObjectName(QStringLiteral("view_cartera"));
    auto* column = new QVBoxLayout(this);
    bo::setPageMargins(column);
    // Made before the head, because addPageTop() takes the finished button to place it.
    m_topup = ui::makeButton(QStringLiteral("walletTopup"), bo::primaryButtonStyle(), this);
    // The view opens nothing itself: it only asks for the panel's section by name, and whoever is
    // connected to the signal acts on it.
    connect(m_topup, &QPushButton::clicked, this, [this] { emit panelRequested(QStringLiteral("cartera")); });
    m_top = bo::addPageTop(this, column, QStringLiteral("wallet"), m_topup);
    m_errorLabel = bo::addErrorNotice(this, column, QStringLiteral("wallet"));
    m_off = bo::makeNotice(QStringLiteral("walletOff"), bo::Tone::Grey, this);
    column->addWidget(m_off);

    // The three cards share one box, so that refresh() hides or shows them together.
    m_figures = ui::makeBox(QStringLiteral("walletFigures"), this);
    auto* row = new QHBoxLayout(m_figures);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::kSpace14);
    // The two arrays and m_captions run in step: index 0 is the available amount, 1 the balance, 2
    // the sales. refresh() sets the captions by the same indexes, so a change of order has to be
    // made there too. The values are pointers to the members, which lets the loop fill them.
    const char* names[] = {"walletAvailable", "walletBalance", "walletSales"};
    QLabel** values[] = {&m_available, &m_balance, &m_sales};
    for (int i = 0; i < 3; ++i) {
        auto* card = ui::makeBox(QString::fromLatin1(names[i]) + QStringLiteral("Card"), m_figures);
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(bo::cardStyle(card->objectName()));
        // Room for a note on two lines: the table below takes the rest.
        card->setMinimumHeight(theme::kTouchTarget * 3);
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(theme::kSpace16, theme::kSpace12, theme::kSpace16, theme::kSpace12);
        m_captions[i] = ui::makeLabel(QString::fromLatin1(names[i]) + QStringLiteral("Caption"), bo::captionStyle(), card, Qt::PlainText);
        *values[i] = ui::makeLabel(QString::fromLatin1(names[i]), bo::figureStyle(), card, Qt::PlainText);
        cardColumn->addWidget(m_captions[i]);
        cardColumn->addWidget(*values[i]);
        if (i == 0) {
            m_availableNote = ui::makeLabel(QStringLiteral("walletNumber"), bo::noteStyle(), card, Qt::PlainText);
            cardColumn->addWidget(m_availableNote);
        } else if (i == 1) {
            m_inactive = bo::makePill(QStringLiteral("walletInactive"), bo::Tone::Warning, card);
            cardColumn->addWidget(m_inactive, 0, Qt::AlignLeft);
        } else {
            m_salesNote = ui::makeLabel(QStringLiteral("walletSalesHint"), bo::noteStyle(), card, Qt::PlainText);
            cardColumn->addWidget(m_salesNote);
        }
        // Cards in a row get the same height; the stretch takes what is spare, so that captions
        // and figures stay level at the top.
        cardColumn->addStretch(1);
        row->addWidget(card, 1);
    }
    column->addWidget(m_figures);

    m_movementsTitle = ui::makeLabel(QStringLiteral("walletMovementsTitle"), theme::sectionTitleStyle(), this, Qt::PlainText);
    column->addWidget(m_movementsTitle);
    m_noMovements = ui::makeLabel(QStringLiteral("walletNoMovements"), bo::noteStyle(), this, Qt::PlainText);
    column->addWidget(m_noMovements);
    m_model = new wallet::MovementsModel(this);
    m_table = bo::makeTable(QStringLiteral("walletMovements"), m_model, theme::kTouchTarget, bo::TableFrame::Own, this);
    // A view does not take ownership of its delegate; the table as parent is what frees it.
    m_table->setItemDelegate(new AmountDelegate(m_table));
    // The concept takes the width left over by the date and the amount, which refresh() fits to
    // their contents.
    m_table->horizontalHeader()->setSectionResizeMode(wallet::MovementsModel::Concept, QHeaderView::Stretch);
    column->addWidget(m_table, 1);

    // Last in the constructor, since refresh() touches nearly every widget made above.
    connect(&m_engine, &Engine::changed, this, &WalletView::refresh);
    refresh();
}

void WalletView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_engine.state().online) load();
}

void WalletView::load() {
    // Nobody awaits the read, so the view may be deleted before the answer comes. That is why
    // read() is static and holds the view through a QPointer.
    startDetached(read(QPointer<WalletView>(this), m_turn.take()), "WalletView::read");
}

QCoro::Task<void> WalletView::read(QPointer<WalletView> self, unsigned ticket) {
    // Taken while the view surely exists; after the await `self` may be null. The link itself has
    // to outlive the request.
    backoffice::Link& link = self->m_link;
    Json answer;
    QString error;
    try {
        answer = co_await link.call(link.api().wallet());
    } catch (...) {
        // A failure becomes text here, so that it passes the same checks below as an answer does.
        error = i18n::errorText(std::current_exception());
    }
    // The null test has to come first, as the ticket is checked through the view. If a second
    // load() starts before the first has answered, the first one's answer or error is dropped
    // here, whichever arrives last.
    if (!self || !self->m_turn.isLatest(ticket)) co_return;
    self->m_error = error;
    // A failed read keeps the wallet read before, so its figures stay under the error. A good one
    // clears the error, because `error` is then empty.
    if (error.isEmpty()) self->m_wallet = answer;
    self->refresh();
}

void WalletView::refresh() {
    const EngineState& state = m_engine.state();
    const bool online = state.online;
    const QString lang = i18n::currentLanguage();
    m_top.refresh(i18n::t("wallet.title"), i18n::t("wallet.subtitle"), i18n::t("wallet.offline"), !online);
    m_topup->setText(i18n::t("wallet.topup"));
    m_topup->setEnabled(online);
    // The error is only hidden while offline: m_error keeps it, and it shows again once online
    // unless a later read replaced it.
    bo::showError(m_errorLabel, online ? m_error : QString());
    // Offline nothing is shown but the notice: the wallet needs the connection.
    const bool known = online && m_wallet.is_object();
    // m_wallet is null until the first answer. Until then neither the figures nor the "off" notice
    // show: not knowing is kept apart from being switched off.
    const bool enabled = known && m_wallet.value("enabled", false) == true;
    m_off->setText(i18n::t("wallet.off"));
    m_off->setVisible(known && !enabled);
    m_figures->setVisible(enabled);
    m_movementsTitle->setVisible(enabled);
    const std::string currency = wallet::currencyOf(m_wallet, bo::storeCurrency(state));
    // An empty array clears the rows of an earlier answer when the wallet is off or the connection
    // is lost.
    const Json movements = enabled ? m_wallet.value("movements", Json::array()) : Json::array();
    m_model->setMovements(movements, currency, lang);
    // Counted after setMovements(), so it speaks of the new rows. With the wallet enabled, exactly
    // one of the table and the "no movements" text shows.
    m_table->setVisible(enabled && m_model->rowCount() > 0);
    m_noMovements->setVisible(enabled && m_model->rowCount() == 0);
    // Below this line m_wallet is known to be an object. The labels skipped here keep old texts,
    // but their boxes are hidden.
    if (!enabled) return;
    // Repeated at each refresh, because a language change can turn the interface's direction.
    for (QLabel* value : {m_available, m_balance, m_sales}) bo::alignStart(value);
    m_captions[0]->setText(i18n::t("wallet.available"));
    m_captions[1]->setText(i18n::t("wallet.balance"));
    m_captions[2]->setText(i18n::t("wallet.sales"));
    m_available->setText(i18n::leftToRightRun(selling::formatMoney(backoffice::numberOf(m_wallet, "available"), currency)));
    const Json number = m_wallet.value("number_formatted", Json(""));
    // The number is one word that reads left to right, also in Arabic.
    QString digits = number.is_string() ? QString::fromStdString(number.get<std::string>()) : QString();
    // No-break spaces keep the label from wrapping between groups of digits: "1234 5678" stays on
    // one line.
    digits.replace(QLatin1Char(' '), QChar(0x00A0));
    m_availableNote->setText(i18n::t("wallet.number", {{"n", digits.isEmpty() ? QString() : i18n::leftToRightRun(digits)}}));
    m_balance->setText(i18n::leftToRightRun(selling::formatMoney(backoffice::numberOf(m_wallet, "balance"), currency)));
    m_inactive->setText(i18n::t("wallet.inactive"));
    // Any status other than "active" shows the pill.
    m_inactive->setVisible(m_wallet.value("status", Json("")) != Json("active"));
    m_sales->setText(i18n::leftToRightRun(selling::formatMoney(backoffice::numberOf(m_wallet, "sales_available"), currency)));
    m_salesNote->setText(i18n::t("wallet.sales_hint"));
    m_movementsTitle->setText(i18n::t("wallet.movements"));
    m_noMovements->setText(i18n::t("wallet.no_movements"));
    // The widths depend on the rows and their language, so they are measured again after the model
    // was filled.
    m_table->resizeColumnToContents(wallet::MovementsModel::Date);
    m_table->resizeColumnToContents(wallet::MovementsModel::Amount);
}

void WalletView::changeEvent(QEvent* event) {
    // Texts set by code do not translate themselves; refresh() sets them again and hands the model
    // the new language.
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}
