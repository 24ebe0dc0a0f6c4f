/*
 * Shows the watcher's orders as a list whose button rows start actions, with a checkbox for the
 * automatic carrier. A click goes through one ActionRunner to a static coroutine, which calls the
 * OrderWatcher. Nothing on the page is changed by the result directly: the watcher, the engine and
 * the runner each signal a change, and refresh() then reads all three again. The view keeps no
 * orders of its own beyond what it hands to the model.
 */
#include "ui/backoffice/orders/orders_view.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

#include "backoffice/orders/order_rows.h"
#include "backoffice/orders/order_watcher.h"
#include "backoffice/orders/orders.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "operators/access.h"
#include "ui/backoffice/orders/order_delegate.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

OrdersView::OrdersView(Engine& engine, orders::OrderWatcher& watcher, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_watcher(watcher) {
    setObjectName(QStringLiteral("view_pedidos"));
    m_runner = new ActionRunner(this);
    m_runner->setErrorText([](std::exception_ptr error) { return orders::errorText(error); });

    auto* column = new QVBoxLayout(this);
    bo::setPageMargins(column);
    m_top = bo::addPageTop(this, column, QStringLiteral("orders"));

    m_autoBox = ui::makeBox(QStringLiteral("ordersAutoBox"), this);
    m_autoBox->setAttribute(Qt::WA_StyledBackground);
    m_autoBox->setStyleSheet(theme::sectionStyle(QStringLiteral("ordersAutoBox")));
    auto* autoColumn = new QVBoxLayout(m_autoBox);
    autoColumn->setContentsMargins(theme::kSpace16, theme::kSpace10, theme::kSpace16, theme::kSpace10);
    autoColumn->setSpacing(theme::kSpace4);
    m_auto = new QCheckBox(m_autoBox);
    m_auto->setObjectName(QStringLiteral("ordersAuto"));
    m_auto->setStyleSheet(theme::sheet(QStringLiteral("font-size: @fontBody; font-weight: 600;")));
    autoColumn->addWidget(m_auto);
    m_autoHint = ui::makeLabel(QStringLiteral("ordersAutoHint"),
                               theme::sheet(QStringLiteral("font-size: @fontNote; color: @muted;")),
                               m_autoBox, Qt::PlainText);
    autoColumn->addWidget(m_autoHint);
    column->addWidget(m_autoBox);

    m_error = bo::addErrorNotice(this, column, QStringLiteral("orders"));
    m_empty = ui::makeLabel(QStringLiteral("ordersEmpty"),
                            theme::sheet(QStringLiteral("font-size: @fontLead; color: @muted;")),
                            this, Qt::PlainText);
    column->addWidget(m_empty);

    m_model = new orders::OrderRowsModel(this);
    m_model->setLanguage(i18n::currentLanguage());
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("ordersList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new OrderDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    column->addWidget(m_list, 1);

    connect(m_list, &QListView::clicked, this, &OrdersView::activate);
    // Connected to clicked, which setChecked() does not emit, so refresh() can set the box without
    // starting a request.
    connect(m_auto, &QCheckBox::clicked, this, [this](bool checked) {
        QPointer<OrdersView> self(this);
        // The click has already flipped the box. If run() returns false the box goes back to the
        // watcher's flag: with the flag off, the click ticks it and this unticks it.
        if (!m_runner->run([self, checked] { return switchAuto(self, checked); }))
            m_auto->setChecked(m_watcher.autoCarrier());
    });
    connect(&m_watcher, &orders::OrderWatcher::changed, this, &OrdersView::refresh);
    connect(&m_engine, &Engine::changed, this, &OrdersView::refresh);
    connect(m_runner, &ActionRunner::busyChanged, this, &OrdersView::refresh);
    connect(m_runner, &ActionRunner::errorChanged, this, &OrdersView::refresh);
    // Comes last because it ends in refresh(), which touches the model, the list and the labels
    // made above.
    retranslate();
}

bool OrdersView::busy() const {
    return m_runner->busy();
}

void OrdersView::setRights(const OperatorRights& rights) {
    m_rights = rights;
    refresh();
}

// Safe to call at any moment and in any order with the signals, since it works out the whole state
// afresh. The list and the empty text are shown in turn, never together.
void OrdersView::refresh() {
    const bool online = m_engine.state().online;
    const bool free = online && !m_runner->busy();
    m_top.offline->setVisible(!online);
    m_autoBox->setVisible(permission::may(permission::Action::ManageAutoCarrier, m_rights));
    // The box follows the watcher's flag, not the click, so a refresh while a switch is under way
    // shows the flag the watcher still holds.
    m_auto->setChecked(m_watcher.autoCarrier());
    m_auto->setEnabled(free);
    bo::showError(m_error, m_runner->error());
    m_model->setOrders(m_watcher.orders());
    m_model->setActionsEnabled(free);
    m_empty->setVisible(m_watcher.orders().empty());
    m_list->setVisible(!m_watcher.orders().empty());
}

void OrdersView::activate(const QModelIndex& index) {
    // The model's flag is as old as the last refresh(), so the engine's online state is asked
    // again here.
    if (!index.isValid() || !m_model->actionsEnabled() || !m_engine.state().online) return;
    const orders::OrderRow& row = m_model->row(index.row());
    if (row.kind != orders::RowKind::Button) return;
    QPointer<OrdersView> self(this);
    // The ids are copied because row refers into the model, and a refresh() set off by the runner
    // gives the model new orders.
    const std::string orderId = row.orderId;
    const std::string packageId = row.packageId;
    if (row.action == orders::RowAction::Ready) {
        m_runner->run([self, orderId] { return prepare(self, orderId); });
    } else if (row.action == orders::RowAction::CallCarrier) {
        m_runner->run([self, orderId, packageId] { return callCarrier(self, orderId, packageId); });
    }
}

// The action is a static function with parameters by value, not a coroutine lambda: parameters
// live in the coroutine's frame until it ends, while a lambda's captures go with the lambda. After
// the co_await the view is not touched, so it may be gone by then.
QCoro::Task<void> OrdersView::prepare(QPointer<OrdersView> self, std::string orderId) {
    if (!self) co_return;
    co_await self->m_watcher.prepare(std::move(orderId));
}

QCoro::Task<void> OrdersView::callCarrier(QPointer<OrdersView> self, std::string orderId,
                                          std::string packageId) {
    if (!self) co_return;
    co_await self->m_watcher.requestCarrier(std::move(orderId), std::move(packageId));
}

QCoro::Task<void> OrdersView::switchAuto(QPointer<OrdersView> self, bool flag) {
    if (!self) co_return;
    QPointer<orders::OrderWatcher> watcher(&self->m_watcher);
    try {
        co_await watcher->setAutoCarrier(flag);
    } catch (...) {
        // The checkbox shows the flag the server last gave.
        if (self) self->m_auto->setChecked(self->m_watcher.autoCarrier());
        // Thrown on so that the failure still leaves the coroutine for the runner, whose error
        // text refresh() shows.
        throw;
    }
}

void OrdersView::retranslate() {
    m_top.title->setText(i18n::t("orders.title"));
    m_top.subtitle->setText(i18n::t("orders.subtitle"));
    m_top.offline->setText(i18n::t("orders.offline"));
    m_auto->setText(i18n::t("orders.auto"));
    m_autoHint->setText(i18n::t("orders.auto_hint"));
    m_empty->setText(i18n::t("orders.empty"));
    // The model is told the language separately because it is no widget and gets no LanguageChange
    // event.
    m_model->setLanguage(i18n::currentLanguage());
    refresh();
}

void OrdersView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}
