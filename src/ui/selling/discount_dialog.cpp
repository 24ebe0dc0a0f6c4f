/*
 * Lets somebody with a high enough limit approve a discount by choosing their name and typing
 * their PIN. The constructor builds the widgets and starts load; showOptions then keeps the people
 * whose limit reaches the percent and gives them buttons. A click goes to choose, the keypad's
 * submitted signal to submitPin, and a result that returns while the dialog is open goes to
 * finish, which emits it and closes. Separate runners hold the state of loading and of submitting,
 * and refresh redraws the widgets from them and from m_online, m_people and m_chosen.
 */
#include "ui/selling/discount_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "i18n/i18n.h"
#include "ui/account/lock_screen.h"
#include "ui/account/pin_error_text.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/keypad.h"
#include "ui/kit/layouts.h"
#include "ui/kit/pin_entry.h"
#include "ui/kit/theme.h"

namespace {

// The people list beside the keypad, within the smallest window.
constexpr int kMinimumWidth = 760;
constexpr int kMinimumHeight = 560;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// Formatting with four fixed decimals guarantees a decimal point, so cutting zeros stops there at
// the latest: 12.5 goes from "12.5000" to "12.5" and then "12,5", while 100 goes from "100.0000"
// to "100." and then "100".
QString percentText(double percent) {
    QString text = QString::number(std::round(percent * 10000.0) / 10000.0, 'f', 4);
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    // A tiny negative value such as -0.00001 rounds to zero but may keep its sign.
    if (text == u"-0") text = QStringLiteral("0");
    return text.replace(u'.', u',');
}

DiscountDialog::DiscountDialog(Engine& engine, double percent, QWidget* parent)
    : Modal(parent),
      m_engine(engine),
      m_percent(percent),
      m_loader(new ActionRunner(this)),
      m_submit(new ActionRunner(this)) {
    setObjectName(QStringLiteral("discountDialog"));
    titleLabel()->setObjectName(QStringLiteral("discountTitle"));
    closeButton()->setObjectName(QStringLiteral("discountClose"));
    setTitle(i18n::t(QStringLiteral("discount.authorize"),
                     {{QStringLiteral("percent"), percentText(percent)}}));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    m_submit->setErrorText(&pinErrorText);

    auto* columns = new QHBoxLayout();
    columns->setSpacing(theme::kSpace32);
    body()->addLayout(columns, 1);

    auto* left = new QVBoxLayout();
    left->setSpacing(theme::kSpace10);
    m_listError = ui::makeLabel(
        QStringLiteral("discountListError"),
        theme::sheet(QStringLiteral("font-size: @fontBody; color: @error; background: @errorBg;"
                                    " border-radius: @radiusS; padding: @space10 @space14;")),
        this);
    left->addWidget(m_listError);
    const ui::ScrollingColumn people = ui::scrollingColumn(this, theme::kSpace10, theme::kSpace8);
    QWidget* host = people.content;
    m_list = people.column;
    m_nobody =
        ui::makeLabel(QStringLiteral("discountNobody"),
                      theme::sheet(QStringLiteral("font-size: @fontLead; color: @muted;")), host);
    m_nobody->setText(i18n::t(QStringLiteral("discount.nobody")));
    m_list->addWidget(m_nobody);
    m_list->addStretch(1);
    left->addWidget(people.area, 1);
    columns->addLayout(left, 1);

    const ui::PinEntry pin = ui::pinEntry(
        this, QStringLiteral("discount"),
        theme::sheet(QStringLiteral("font-size: @fontSection; font-weight: 600;")), 320, 14);
    m_prompt = pin.prompt;
    m_keypad = pin.keypad;
    // Touch-target keys: the error under the keypad must not push its keys
    // over each other in the smallest window.
    m_keypad->setCompact(true);
    m_error = pin.error;
    columns->addLayout(pin.column, 1);

    connect(m_keypad, &Keypad::submitted, this, &DiscountDialog::submitPin);
    for (ActionRunner* runner : {m_loader, m_submit}) {
        connect(runner, &ActionRunner::busyChanged, this, &DiscountDialog::refresh);
        connect(runner, &ActionRunner::errorChanged, this, &DiscountDialog::refresh);
    }
    refresh();
    // Started last, because the runners' signals call refresh, which touches the widgets built
    // above.
    m_loader->run([self = QPointer<DiscountDialog>(this)] { return load(self); });
}

QPushButton* DiscountDialog::personButton(const QString& memberId) const {
    for (const auto& [id, button] : m_buttons) {
        if (qs(id) == memberId) return button;
    }
    return nullptr;
}

// isHidden tells whether the label itself was hidden, so the answer does not depend on the dialog
// being on screen.
QString DiscountDialog::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

bool DiscountDialog::submitting() const {
    return m_submit->busy();
}

void DiscountDialog::done(int result) {
    // A result arriving after this is dropped: the pay dialog has moved on.
    m_closed = true;
    Modal::done(result);
}

// The dialog may be deleted during the wait, hence the guarded pointer and the check after it. If
// fetching throws, showOptions is not reached and m_online stays unset, which also keeps submitPin
// from sending anything.
QCoro::Task<void> DiscountDialog::load(QPointer<DiscountDialog> self) {
    auto listing = self->m_engine.operators().operatorOptions();
    OperatorOptions options = co_await std::move(listing);
    if (!self || self->m_closed) co_return;
    self->showOptions(std::move(options));
}

// The strings are taken by value so that the coroutine owns them across the wait, whatever happens
// to the caller's copies.
QCoro::Task<void> DiscountDialog::authorize(QPointer<DiscountDialog> self, std::string memberId,
                                            std::string pin, double percent, bool online) {
    auto authorizing = self->m_engine.operators().authorizeDiscount(
        std::move(memberId), std::move(pin), percent, online);
    const DiscountAuthorization authorization = co_await std::move(authorizing);
    if (!self || self->m_closed) co_return;
    self->finish(authorization);
}

// Fills the list once, from the constructor's load: rows are added without removing earlier ones.
// The limit is inclusive, so for 15 percent a person with 15 is kept and one with 10 is left out.
void DiscountDialog::showOptions(OperatorOptions options) {
    m_online = options.online;
    m_people.clear();
    for (auto& entry : options.operators) {
        if (entry.max_discount >= m_percent) m_people.push_back(std::move(entry));
    }
    int row = 0;
    for (const OperatorEntry& entry : m_people) {
        auto* button = new QPushButton(m_nobody->parentWidget());
        button->setObjectName(QStringLiteral("discountPerson"));
        button->setCheckable(true);
        button->setMinimumHeight(theme::kTouchKey);
        button->setAccessibleName(qs(entry.name));
        button->setStyleSheet(theme::sheet(QStringLiteral(
            "QPushButton { border: @stroke solid @lineSoft; border-radius: @radiusL; "
            "background: @surface; min-height: @touchXxl; }"
            "QPushButton:checked { border-color: @accent; background: @accentSoft; }"
            "QPushButton:pressed { background: @accentPressed; }")));
        auto* inside = new QHBoxLayout(button);
        inside->setContentsMargins(theme::kSpace12, theme::kSpace8, theme::kSpace16,
                                   theme::kSpace8);
        inside->setSpacing(theme::kSpace14);
        inside->addWidget(makeInitialBadge(qs(entry.name), 44, button));
        auto* name = new QLabel(qs(entry.name), button);
        // The labels lie on top of the button and would otherwise take the presses meant for it.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        name->setStyleSheet(theme::sheet(
            QStringLiteral("font-size: @fontControl; font-weight: 600; background: transparent;")));
        inside->addWidget(name, 1);
        auto* limit = new QLabel(
            QStringLiteral("≤ ") + percentText(entry.max_discount) + QStringLiteral(" %"), button);
        limit->setObjectName(QStringLiteral("discountLimit"));
        limit->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Keeps the sign, number and percent mark in this order in right-to-left languages too.
        limit->setLayoutDirection(Qt::LeftToRight);
        limit->setStyleSheet(theme::sheet(
            QStringLiteral("font-size: @fontLead; color: @muted; background: transparent;")));
        inside->addWidget(limit);
        connect(button, &QPushButton::clicked, this, [this, entry] { choose(entry); });
        // Counting rows from 0 keeps the people in the order received and pushes the "nobody"
        // label and the stretch below them.
        m_list->insertWidget(row++, button);
        m_buttons.emplace_back(entry.member_id, button);
    }
    refresh();
}

// Ignored during a submission, so the person shown stays the one whose PIN is being checked.
// Clearing the keypad keeps digits typed for one person from being sent for another.
void DiscountDialog::choose(const OperatorEntry& entry) {
    if (m_submit->busy()) return;
    m_chosen = entry;
    m_keypad->clear();
    m_submit->clearError();
    // Pressing the chosen person again unchecks the checkable button; refresh checks it again from
    // m_chosen.
    refresh();
}

void DiscountDialog::submitPin(const QString& pin) {
    // One submission at a time, and none once the dialog has closed.
    if (m_closed || !m_chosen || !m_online || pin.isEmpty() || m_submit->busy()) return;
    // Copied before the keypad is cleared, since the reference might point at the keypad's own
    // text.
    const std::string typed = pin.toStdString();
    m_keypad->clear();
    // The person, PIN, percent and online flag are fixed here, so the request does not depend on
    // later changes to the dialog.
    m_submit->run([self = QPointer<DiscountDialog>(this), memberId = m_chosen->member_id,
                   pin = typed, percent = m_percent,
                   online = *m_online] { return authorize(self, memberId, pin, percent, online); });
}

// The signal goes out before accept, so directly connected receivers have the authorisation before
// the dialog reports that it finished.
void DiscountDialog::finish(const DiscountAuthorization& authorization) {
    emit authorized(authorization);
    accept();
}

void DiscountDialog::refresh() {
    // An unset m_online means that the list is still loading or failed, which must not read as
    // "nobody".
    m_nobody->setVisible(m_online.has_value() && m_people.empty());
    m_listError->setText(m_loader->error());
    m_listError->setVisible(!m_loader->busy() && !m_loader->error().isEmpty());
    for (const auto& [id, button] : m_buttons) {
        // setChecked does not emit clicked, so this cannot lead back into choose.
        button->setChecked(m_chosen && m_chosen->member_id == id);
        button->setEnabled(!m_submit->busy());
    }
    if (m_chosen) {
        m_prompt->setText(i18n::t(QStringLiteral("lock.pin_for"),
                                  {{QStringLiteral("name"), qs(m_chosen->name)}}));
    } else {
        m_prompt->setText(i18n::t(QStringLiteral("lock.choose")));
    }
    m_keypad->setVisible(m_chosen.has_value());
    m_keypad->setEnabled(!m_submit->busy());
    m_error->setText(m_submit->error());
    m_error->setVisible(!m_submit->busy() && !m_submit->error().isEmpty());
    // isVisible is true only once the dialog itself is on screen, so an earlier refresh does not
    // resize it.
    if (m_error->isVisible()) {
        // The reason is read whole and the keys keep their room: the dialog
        // grows to hold the error, within the window it covers.
        int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                   : layout()->totalMinimumSize().height();
        needed = std::max(needed, layout()->totalMinimumSize().height());
        // The window's height is the cap and the dialog is never shrunk here: at 560 high, needing
        // 640 in a window of 600, it grows to 600. Without a parent there is no cap.
        if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr)
            needed = std::min(needed, window->height());
        if (needed > height()) resize(width(), needed);
    }
}
