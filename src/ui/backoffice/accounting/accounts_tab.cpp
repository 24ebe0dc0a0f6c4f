/*
 * Shows the chart of accounts handed in by its owner and filters it on the spot; it reads nothing
 * from the server itself. The chart, its loading flag and its error arrive together through
 * setChart(), the rights through setRights(), and both end in refresh(), as do the search field
 * and the tick box. Choices leave only as signals.
 */
#include "ui/backoffice/accounting/accounts_tab.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "backoffice/accounting/table_model.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "operators/access.h"
#include "ui/backoffice/accounting/books_table.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/icons.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

AccountsTab::AccountsTab(Engine& engine, QWidget* parent) : QWidget(parent), m_engine(engine) {
    setObjectName(QStringLiteral("accAccountsTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace12);

    auto* head = new QHBoxLayout();
    head->setSpacing(theme::kSpace12);
    m_chartName = ui::makeLabel(QStringLiteral("accChartName"), bo::captionStyle(), this, Qt::PlainText);
    m_newAccount = ui::makeButton(QStringLiteral("accNewAccount"), bo::primaryButtonStyle(), this);
    m_newAccount->setIcon(icons::pixmap(QStringLiteral("web-browser"), theme::kLinkSymbol, theme::color(QStringLiteral("onAccent"))));
    head->addWidget(m_chartName, 1);
    head->addWidget(m_newAccount);
    column->addLayout(head);
    // A new account is made in the panel, so the button just asks the owner to open that section.
    connect(m_newAccount, &QPushButton::clicked, this, [this] { emit panelRequested(QStringLiteral("libro-contable")); });

    auto* filters = new QHBoxLayout();
    filters->setSpacing(theme::kSpace12);
    m_search = ui::makeField(QStringLiteral("accAccountsSearch"), theme::fieldStyle(), this);
    m_onlyOwn = new QCheckBox(this);
    m_onlyOwn->setObjectName(QStringLiteral("accOnlyOwn"));
    m_onlyOwn->setStyleSheet(theme::sheet(QStringLiteral("QCheckBox { font-size: @fontLead; color: @ink; }")));
    filters->addWidget(m_search, 1);
    filters->addWidget(m_onlyOwn);
    column->addLayout(filters);
    connect(m_search, &QLineEdit::textChanged, this, &AccountsTab::refresh);
    connect(m_onlyOwn, &QCheckBox::toggled, this, &AccountsTab::refresh);

    m_errorLabel = bo::makeNotice(QStringLiteral("accAccountsError"), bo::Tone::Error, this);
    column->addWidget(m_errorLabel);
    m_empty = ui::makeLabel(QStringLiteral("accAccountsEmpty"), bo::noteStyle(), this, Qt::PlainText);
    // Without rows the note stays under the filters, not in the middle of the empty page.
    column->addWidget(m_empty, 0, Qt::AlignTop);
    m_model = new accounting::TableModel(this);
    // Rows without a code choose nothing. Column 1, the account's name, takes the width that is
    // left.
    m_table = bo::makeBooksTable(QStringLiteral("accAccountsRows"), m_model, this, [this](const QString& code) {
        if (!code.isEmpty()) emit accountChosen(code);
    }, 1);
    m_table->setMinimumHeight(theme::kTouchTarget * 6);
    column->addWidget(m_table, 1);
    refresh();
}

void AccountsTab::setRights(const OperatorRights& rights) {
    m_rights = rights;
    refresh();
}

// The three values describe one moment of the reading and are replaced together, so the note and
// the error cannot come from different attempts.
void AccountsTab::setChart(const Json& chart, bool loading, const QString& error) {
    m_chart = chart;
    m_loading = loading;
    m_error = error;
    refresh();
}

void AccountsTab::refresh() {
    const bool online = m_engine.state().online;
    const bool known = m_chart.is_object();
    // The name counts only when the chart is an object and its "chart" field is text. Anything
    // else gives an empty string, which hides the label below.
    const std::string chartName = known && m_chart.value("chart", Json()).is_string() ? m_chart["chart"].get<std::string>() : std::string();
    m_chartName->setText(QString::fromStdString(chartName));
    m_chartName->setVisible(!chartName.empty());
    m_newAccount->setText(i18n::t("acc.new_account"));
    // Shown by the right to manage the books, not the lesser one to edit them.
    m_newAccount->setVisible(permission::may(permission::Action::ManageAccounting, m_rights));
    m_newAccount->setEnabled(online);
    m_search->setPlaceholderText(i18n::t("acc.search_account"));
    m_onlyOwn->setText(i18n::t("acc.only_own"));
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    // The two last columns have no title: they hold the pills.
    m_model->setRows(accounting::accountRows(m_chart, m_search->text(), m_onlyOwn->isChecked()),
                     {"acc.account", "acc.name", "", ""});
    const bool none = m_model->rowCount() == 0;
    m_empty->setText(m_loading && !known ? i18n::t("inv.loading") : i18n::t("acc.accounts_empty"));
    // The note needs a chart in hand or on its way. A search without a match shows the empty text
    // and a first reading the loading text, but after a first reading that failed the error stands
    // alone.
    m_empty->setVisible(none && (known || m_loading));
    m_table->setVisible(!none);
}
