/*
 * Looks up parcels by scanned or typed text, draws a card for each, and sends receiving, hand-over
 * and cash settling requests to the server. Requests run as static coroutines through one
 * ActionRunner, whose busy flag disables the buttons meanwhile. After a wait they check that the
 * widget still exists, then update the parcel list and the notice. Rebuilding replaces cards along
 * with what was typed in them, so engine, busy and status changes go through refreshStates
 * instead, whose statesChanged signal each card with buttons follows. The status given to
 * setStatus feeds only the header and the unrecorded cash card.
 */
#include "ui/pickup/pickup_desk.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/engine.h"
#include "i18n/i18n.h"
#include "selling/money.h"
#include "selling/pickup.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"

namespace {

// The search button beside the scan field.
constexpr int kSearchWidth = 140;

// A missing field, a null or a number all come back as an empty string, so callers need only one
// isEmpty() test.
QString text(const Json& value, const char* name) {
    const auto found = value.find(name);
    if (found == value.end() || !found->is_string()) return {};
    return QString::fromStdString(found->get<std::string>());
}

// Anything that is not a number counts as 0; a fraction is cut, so 2.7 becomes 2.
long long count(const Json& value, const char* name) {
    const auto found = value.find(name);
    return found != value.end() && found->is_number() ? found->get<long long>() : 0;
}

// Absence and zero differ here: an amount of 0 still gives a filled optional, so the card treats
// it as cash on delivery and asks for an open session. Only a missing or non-numeric amount means
// no cash.
std::optional<double> cashAmount(const Json& parcel) {
    const auto found = parcel.find("cash_amount");
    if (found == parcel.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

// Amounts read left to right, also inside an Arabic sentence.
QString money(double amount, const Json& owner) {
    // The currency comes from the same object as the amount, a parcel or an unrecorded cash entry,
    // not from a setting of the desk.
    return ui::leftToRightRun(
        selling::formatMoney(amount, text(owner, "currency_code").toStdString()));
}

// `style` is appended to the shared shape, so it must be plain declarations such as kInfo, not a
// rule with a selector.
QLabel* pill(const QString& caption, const QString& style, QWidget* parent) {
    QLabel* label = ui::makeLabel(
        QString(),
        theme::sheet(QStringLiteral(
            "border-radius: @radiusM; padding: @space3 @space12; font-weight: 600; ")) +
            style,
        parent);
    label->setWordWrap(false);
    label->setText(caption);
    return label;
}

// Bare declarations without a selector, so that they can be joined to other declarations, as
// pill() and setNotice() do.
const QString kInfo = theme::sheet(QStringLiteral("background: @noticeBg; color: @notice;"));
const QString kWarn = theme::sheet(QStringLiteral("background: @pendingBg; color: @pending;"));
const QString kGood = theme::sheet(QStringLiteral("background: @paidBg; color: @paidInk;"));
const QString kMuted = theme::sheet(QStringLiteral("background: @lineCoolSoft; color: @slate;"));

// A status not named here falls back to the muted colours, so a new server value still gets a
// readable pill.
QString statusTone(const QString& status) {
    if (status == QLatin1String("received")) return kGood;
    if (status == QLatin1String("expired")) return kWarn;
    if (status == QLatin1String("expected")) return kInfo;
    return kMuted;
}

// Empty means that no session is open. Callers ask again at the moment of use, because the session
// can open or close while a card is on screen.
QString openSessionId(const EngineState& state) {
    return state.session.is_object() ? text(state.session, "id") : QString();
}

}  // namespace

// Builds the fixed frame once: heading, offline bar, place for the cash card, scan row, notice and
// scrolling cards. Most texts are left empty here, since rebuild() and refreshStates() set them
// and do so again when the language changes.
PickupDesk::PickupDesk(Engine& engine, QWidget* parent) : QWidget(parent), m_engine(engine) {
    setObjectName(QStringLiteral("pickupDesk"));
    m_runner = new ActionRunner(this);
    // Turns whatever a coroutine throws into the text that errorChanged delivers below, which is
    // why the coroutines have no error handling of their own.
    m_runner->setErrorText([](std::exception_ptr error) { return pickup::errorText(error); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(theme::kSpace28, theme::kSpace20, theme::kSpace28, theme::kSpace20);
    outer->setSpacing(theme::kSpace14);

    auto* heading = new QHBoxLayout();
    m_title = new QLabel(this);
    m_title->setStyleSheet(
        theme::sheet(QStringLiteral("font-size: @fontTitle; font-weight: 700;")));
    m_title->setWordWrap(true);
    // With an ignored width hint a long point name wraps in the space left by the pills instead of
    // widening the window.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    heading->addWidget(m_title, 1);
    m_pills = new QWidget(this);
    auto* pillRow = new QHBoxLayout(m_pills);
    pillRow->setContentsMargins(0, 0, 0, 0);
    pillRow->setSpacing(theme::kSpace8);
    heading->addWidget(m_pills);
    outer->addLayout(heading);

    m_offline = new QLabel(this);
    m_offline->setWordWrap(true);
    m_offline->setStyleSheet(
        theme::sheet(QStringLiteral("padding: @space10 @space14; border-radius: @radiusS; ")) +
        kWarn);
    outer->addWidget(m_offline);

    // Holds the place above the scan row; rebuildHeader() puts at most one card in it, and it
    // takes no widget while no cash is unrecorded.
    m_unrecordedHost = new QVBoxLayout();
    outer->addLayout(m_unrecordedHost);

    m_scanLabel = new QLabel(this);
    m_scanLabel->setStyleSheet(QStringLiteral("font-weight: 600;"));
    outer->addWidget(m_scanLabel);
    auto* form = new QHBoxLayout();
    m_scan = new QLineEdit(this);
    m_scan->setObjectName(QStringLiteral("pickupScan"));
    ui::keepLeftToRight(m_scan);
    m_scan->setMinimumHeight(theme::kTouchL);
    form->addWidget(m_scan, 1);
    m_search = new QPushButton(this);
    m_search->setObjectName(QStringLiteral("pickupSearch"));
    m_search->setMinimumWidth(kSearchWidth);
    m_search->setStyleSheet(theme::sheet(QStringLiteral(
        "QPushButton { background: @accent; color: @onAccent; border-radius: @radiusS;"
        " font-weight: 600; } QPushButton:disabled { background: @faint; }")));
    form->addWidget(m_search);
    outer->addLayout(form);
    m_scanHint = new QLabel(this);
    m_scanHint->setWordWrap(true);
    m_scanHint->setStyleSheet(theme::sheet(QStringLiteral("color: @hint;")));
    outer->addWidget(m_scanHint);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("pickupNotice"));
    m_notice->setWordWrap(true);
    m_notice->hide();
    outer->addWidget(m_notice);

    const ui::ScrollingColumn cards = ui::scrollingColumn(this, theme::kSpace12, 0);
    m_cards = cards.column;
    // The stretch must remain the last item: it pushes the cards to the top, and rebuildParcels()
    // counts on finding it there.
    m_cards->addStretch(1);
    outer->addWidget(cards.area, 1);

    // Return reaches submitScan() even while the search button is disabled, so the conditions are
    // tested there as well.
    connect(m_scan, &QLineEdit::returnPressed, this, &PickupDesk::submitScan);
    // Also fires when submitScan() empties the field, which takes away the error of the previous
    // attempt before a new request starts.
    connect(m_scan, &QLineEdit::textChanged, this, [this] {
        clearErrorNotice();
        refreshStates();
    });
    connect(m_search, &QPushButton::clicked, this, &PickupDesk::submitScan);
    connect(m_runner, &ActionRunner::busyChanged, this, [this] { refreshStates(); });
    // An empty error is passed over; handing it to setNotice() would hide a confirmation or
    // warning that is still of use.
    connect(m_runner, &ActionRunner::errorChanged, this, [this](const QString& error) {
        if (!error.isEmpty()) setNotice(error, QStringLiteral("error"));
    });
    // Engine changes only refresh states. A rebuild here would wipe a half-typed code whenever the
    // connection or session changed.
    connect(&m_engine, &Engine::changed, this, [this] { refreshStates(); });
    // Must come last: it writes to the widgets and asks the runner created above.
    rebuild();
}

// The parcel cards are not rebuilt, so a status arriving while someone types a code or a
// collector's name leaves the input alone.
void PickupDesk::setStatus(const Json& status) {
    m_status = status;
    rebuildHeader();
    refreshStates();
}

// isHidden() looks at the label's own flag. isVisible() would also be false whenever the desk
// itself is not on screen, and the notice would seem empty.
QString PickupDesk::noticeText() const {
    return m_notice->isHidden() ? QString() : m_notice->text();
}

bool PickupDesk::busy() const {
    return m_runner->busy();
}

// Any tone other than "error" or "warning" gives the green style, the empty one included; an empty
// message hides the label whatever the tone.
void PickupDesk::setNotice(const QString& message, const QString& tone) {
    const QString style =
        tone == QLatin1String("error")
            ? theme::sheet(QStringLiteral("background: @errorBg; color: @errorStrong;"))
        : tone == QLatin1String("warning") ? kWarn
                                           : kGood;
    m_notice->setStyleSheet(
        theme::sheet(QStringLiteral("padding: @space10 @space14; border-radius: @radiusS; ")) +
        style);
    m_notice->setText(message);
    m_notice->setVisible(!message.isEmpty());
    // Remembered so that clearErrorNotice() can tell an error from the rest: after "ok" or
    // "warning" the flag is false and typing leaves the notice in place.
    m_noticeIsError = tone == QLatin1String("error") && !message.isEmpty();
}

void PickupDesk::clearErrorNotice() {
    if (m_noticeIsError) setNotice(QString(), QString());
}

// Does nothing for blank text, during another action or offline. The text is copied before the
// field is cleared, and clearing comes before the run so that an error reported by this run is not
// swept away by textChanged.
void PickupDesk::submitScan() {
    const QString typed = m_scan->text().trimmed();
    if (typed.isEmpty() || m_runner->busy() || !m_engine.state().online) return;
    m_scan->clear();
    // The lambda only calls the coroutine. `self` and `typed` are passed by value and so live in
    // the coroutine's own frame, independent of the lambda's captures.
    m_runner->run([self = QPointer<PickupDesk>(this), typed] { return scan(self, typed); });
}

// Expects a live `self` at the start, as it is used before the first wait. Text that
// customerCode() recognises is sent as the code it returns, other text as typed.
QCoro::Task<void> PickupDesk::scan(QPointer<PickupDesk> self, QString typed) {
    Engine& engine = self->m_engine;
    // A customer's QR code carries its 6 digits behind a prefix the server does not read.
    const QString sent = pickup::customerCode(typed).value_or(typed);
    Json parcels = co_await engine.track(engine.api().pickupScan(sent.toStdString()));
    // The desk may have been destroyed during the wait; the QPointer is then null and no member
    // may be touched.
    if (!self) co_return;
    // Keeps the typed text rather than the one sent, and is set before rebuildParcels(), because
    // parcelCard() takes the customer's code from it for parcels matched by code.
    self->m_scanned = typed;
    self->m_parcels.clear();
    // An answer that is not an array leaves the list empty and so ends in the "not found" warning.
    // Elements that are not objects are dropped, which lets the card code read fields from every
    // stored parcel.
    if (parcels.is_array()) {
        for (const Json& parcel : parcels) {
            if (parcel.is_object()) self->m_parcels.push_back(parcel);
        }
    }
    if (self->m_parcels.empty()) {
        self->setNotice(i18n::t(QStringLiteral("pickup.notFound"), {{QStringLiteral("q"), typed}}),
                        QStringLiteral("warning"));
    } else {
        self->setNotice(QString(), QString());
    }
    self->rebuildParcels();
    self->refreshStates();
    // Puts the cursor back so that the next code can be scanned without a click.
    self->m_scan->setFocus();
}

// Works on its own copy of the parcel, since the list may change during the wait. On success
// done() removes the parcel, so its card disappears rather than turning into a hand-over form;
// another scan is needed to hand it over.
QCoro::Task<void> PickupDesk::receive(QPointer<PickupDesk> self, Json parcel) {
    Engine& engine = self->m_engine;
    const std::string id = parcel.value("id", std::string());
    co_await engine.track(engine.api().pickupReceive(id));
    if (!self) co_return;
    self->done(id,
               i18n::t(QStringLiteral("pickup.received"),
                       {{QStringLiteral("number"), text(parcel, "order_number")}}),
               false);
}

// Picks one of three messages after the server has accepted the hand-over: a warning from the
// answer comes first, then the cash amount, then the plain confirmation. A cash parcel with a
// warning therefore shows the warning without the amount. In all three cases the parcel leaves the
// list.
QCoro::Task<void> PickupDesk::deliver(QPointer<PickupDesk> self, Json parcel, Json body) {
    Engine& engine = self->m_engine;
    const std::string id = parcel.value("id", std::string());
    Json answer = co_await engine.track(engine.api().pickupDeliver(id, body));
    if (!self) co_return;
    const QString number = text(parcel, "order_number");
    // Looking up a key with value() throws on JSON that is not an object, so any other answer is
    // treated as having no warning.
    const Json warning =
        answer.is_object() ? answer.value("warning", Json(nullptr)) : Json(nullptr);
    if (warning.is_object() && !text(warning, "message").isEmpty()) {
        self->done(
            id,
            i18n::t(QStringLiteral("pickup.delivered"), {{QStringLiteral("number"), number}}) +
                QStringLiteral(". ") + pickup::warningText(text(warning, "message")),
            true);
    } else if (const auto cash = cashAmount(parcel)) {
        self->done(id,
                   i18n::t(QStringLiteral("pickup.deliveredCash"),
                           {{QStringLiteral("number"), number},
                            {QStringLiteral("amount"), money(*cash, parcel)}}),
                   false);
    } else {
        self->done(
            id, i18n::t(QStringLiteral("pickup.delivered"), {{QStringLiteral("number"), number}}),
            false);
    }
}

// Unlike the parcel actions this does not call done(): the entry belongs to m_status, not
// m_parcels. Its row stays until statusChanged leads to a fresh status being given to setStatus().
QCoro::Task<void> PickupDesk::settle(QPointer<PickupDesk> self, std::string parcelId, Json body,
                                     QString message) {
    Engine& engine = self->m_engine;
    co_await engine.track(engine.api().pickupSettleCash(parcelId, body));
    if (!self) co_return;
    self->setNotice(message, QStringLiteral("ok"));
    emit self->statusChanged();
}

// Common end of receive() and deliver(). The parcel is erased before the cards are rebuilt,
// otherwise its card would be drawn again. The remaining cards are made anew, so input in them is
// lost.
void PickupDesk::done(const std::string& parcelId, const QString& message, bool warning) {
    m_parcels.erase(std::remove_if(m_parcels.begin(), m_parcels.end(),
                                   [&](const Json& p) { return p.value("id", "") == parcelId; }),
                    m_parcels.end());
    setNotice(message, warning ? QStringLiteral("warning") : QStringLiteral("ok"));
    rebuildParcels();
    refreshStates();
    emit statusChanged();
    m_scan->setFocus();
}

// Returns null when the status is unknown or lists no unrecorded cash, and the caller then adds
// nothing. Otherwise each entry gets a row with two ways to settle it.
QWidget* PickupDesk::unrecordedCard() {
    const EngineState& state = m_engine.state();
    const Json entries =
        m_status.is_object() ? m_status.value("unrecorded_cash", Json::array()) : Json::array();
    if (!entries.is_array() || entries.empty()) return nullptr;
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("unrecordedCash"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(theme::sheet(QStringLiteral(
        "#unrecordedCash { border: @hairline solid @warning; border-radius: @radiusM;"
        " background: @warningSurface; }")));
    auto* layout = new QVBoxLayout(card);
    auto* title = new QLabel(i18n::t(QStringLiteral("pickup.unrecorded.title")), card);
    title->setStyleSheet(
        theme::sheet(QStringLiteral("font-weight: 700; font-size: @fontControl;")));
    layout->addWidget(title);
    auto* body = new QLabel(i18n::t(QStringLiteral("pickup.unrecorded.body")), card);
    body->setWordWrap(true);
    layout->addWidget(body);
    if (openSessionId(state).isEmpty()) {
        layout->addWidget(new QLabel(i18n::t(QStringLiteral("pickup.noSession")), card));
    }
    for (const Json& entry : entries) {
        auto* row = new QHBoxLayout();
        const double amount = entry.value("amount", 0.0);
        auto* item = new QLabel(i18n::t(QStringLiteral("pickup.unrecorded.item"),
                                        {{QStringLiteral("order"), text(entry, "order_number")},
                                         {QStringLiteral("amount"), money(amount, entry)}}),
                                card);
        item->setWordWrap(true);
        row->addWidget(item, 1);
        auto* record = new QPushButton(i18n::t(QStringLiteral("pickup.unrecorded.record")), card);
        auto* already = new QPushButton(i18n::t(QStringLiteral("pickup.unrecorded.already")), card);
        // The same pressable look as every other secondary action.
        record->setStyleSheet(modal_style::button());
        already->setStyleSheet(modal_style::button());
        // Recording needs an open session to book the cash to; marking it as already recorded
        // sends no session, so it only needs a connection and an idle runner.
        const auto update = [this, record, already] {
            const bool free = m_engine.state().online && !m_runner->busy();
            record->setEnabled(free && !openSessionId(m_engine.state()).isEmpty());
            already->setEnabled(free);
        };
        // With the card as context the connection ends when the card is deleted, so the captured
        // button pointers, children of the card, are not used after that.
        connect(this, &PickupDesk::statesChanged, card, update);
        // The signal only reports later changes, so the first state has to be set by hand.
        update();
        const std::string id = entry.value("id", std::string());
        connect(record, &QPushButton::clicked, this, [this, id] {
            // Read again at the click, so that the cash goes to the session open now and not to
            // the one from when the card was drawn.
            const QString open = openSessionId(m_engine.state());
            if (open.isEmpty()) return;
            const Json settle{{"session_id", open.toStdString()}, {"already_recorded", false}};
            m_runner->run([self = QPointer<PickupDesk>(this), id, settle] {
                // The class name is needed: the local JSON `settle` hides the member function of
                // the same name.
                return PickupDesk::settle(self, id, settle,
                                          i18n::t(QStringLiteral("pickup.unrecorded.recorded")));
            });
        });
        connect(already, &QPushButton::clicked, this, [this, id] {
            // The null session goes together with already_recorded: this choice names no session
            // for the cash.
            const Json settle{{"session_id", nullptr}, {"already_recorded", true}};
            m_runner->run([self = QPointer<PickupDesk>(this), id, settle] {
                return PickupDesk::settle(self, id, settle,
                                          i18n::t(QStringLiteral("pickup.unrecorded.marked")));
            });
        });
        row->addWidget(record);
        row->addWidget(already);
        layout->addLayout(row);
    }
    return card;
}

// The status decides the card: "expected" gets a button to receive the parcel, "received" and
// "expired" get the hand-over form, and any other status shows the details only. m_scanned must
// already belong to this parcel list.
QWidget* PickupDesk::parcelCard(const Json& parcel) {
    const EngineState& state = m_engine.state();
    const QString status = text(parcel, "status");
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("parcel_") + text(parcel, "id"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one card by its object name, so the border and background are not
    // inherited by the labels and fields inside it.
    card->setStyleSheet(
        theme::sheet(QStringLiteral(
                         "QWidget#%1 { background: @surface; border: @hairline solid @lineCoolSoft;"
                         " border-radius: @radiusM; }"))
            .arg(card->objectName()));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(theme::kSpace18, theme::kSpace14, theme::kSpace18, theme::kSpace14);
    auto* top = new QHBoxLayout();
    auto* number = new QLabel(text(parcel, "order_number"), card);
    number->setStyleSheet(
        theme::sheet(QStringLiteral("font-weight: 700; font-size: @fontControl;")));
    ui::keepLeftToRight(number);
    top->addWidget(number);
    top->addWidget(
        pill(i18n::t(QStringLiteral("pickup.status.") + status), statusTone(status), card));
    top->addStretch(1);
    layout->addLayout(top);
    const QString customer = text(parcel, "customer_name");
    layout->addWidget(new QLabel(
        i18n::t(QStringLiteral("pickup.customer"), {{QStringLiteral("name"), customer}}) +
            QStringLiteral(" · ") + text(parcel, "shop_name"),
        card));
    // An expired parcel counts as kept: it shows its deadline and can still be handed over.
    const bool kept = status == QLatin1String("received") || status == QLatin1String("expired");
    const QString deadline = text(parcel, "deadline_at");
    if (kept && !deadline.isEmpty()) {
        // Converted to local time before the date is taken, since the day can differ: 22:30 UTC is
        // 01:30 of the next day at UTC+3.
        const QDateTime when = QDateTime::fromString(deadline, Qt::ISODateWithMs).toLocalTime();
        const QLocale locale = i18n::interfaceLocale();
        layout->addWidget(new QLabel(
            i18n::t(QStringLiteral("pickup.deadline"),
                    {{QStringLiteral("date"), locale.toString(when.date(), QLocale::LongFormat)}}),
            card));
    }
    // Captures only `this`, so copies of it can be kept by the connected handlers and still read
    // the current state.
    const auto free = [this] { return m_engine.state().online && !m_runner->busy(); };

    if (status == QLatin1String("expected")) {
        auto* hint = new QLabel(i18n::t(QStringLiteral("pickup.receiveHint")), card);
        hint->setWordWrap(true);
        layout->addWidget(hint);
        auto* receiveButton = new QPushButton(i18n::t(QStringLiteral("pickup.receive")), card);
        receiveButton->setObjectName(QStringLiteral("receive"));
        receiveButton->setEnabled(free());
        connect(this, &PickupDesk::statesChanged, receiveButton,
                [receiveButton, free] { receiveButton->setEnabled(free()); });
        // The parcel is captured by value. The reference points into m_parcels, which a scan or
        // done() can change while the card awaits deletion.
        connect(receiveButton, &QPushButton::clicked, this, [this, parcel] {
            m_runner->run(
                [self = QPointer<PickupDesk>(this), parcel] { return receive(self, parcel); });
        });
        layout->addWidget(receiveButton, 0, Qt::AlignLeft);
        return card;
    }
    if (!kept) return card;

    // Handing over: the customer's code, who collects, and the cash on delivery.
    QLineEdit* codeField = nullptr;
    // When the search matched the customer's code, that code is already in m_scanned and is not
    // asked for again. codeField then stays null, which the handlers below test.
    const bool foundByCode = text(parcel, "matched_by") == QLatin1String("code");
    if (!foundByCode) {
        layout->addWidget(new QLabel(i18n::t(QStringLiteral("pickup.codeLabel")), card));
        codeField = new QLineEdit(card);
        codeField->setObjectName(QStringLiteral("code"));
        codeField->setPlaceholderText(QStringLiteral("000000"));
        codeField->setInputMethodHints(Qt::ImhDigitsOnly);
        ui::keepLeftToRight(codeField);
        layout->addWidget(codeField);
        auto* hint = new QLabel(i18n::t(QStringLiteral("pickup.codeHint")), card);
        hint->setStyleSheet(theme::sheet(QStringLiteral("color: @hint;")));
        layout->addWidget(hint);
    }
    layout->addWidget(new QLabel(i18n::t(QStringLiteral("pickup.whoTitle")), card));
    // Neither choice is preset, so someone must decide before delivery is enabled. Radio buttons
    // exclude each other among children of one parent, so the choices on other cards are not
    // affected.
    auto* byCustomer = new QRadioButton(
        i18n::t(QStringLiteral("pickup.whoCustomer"), {{QStringLiteral("name"), customer}}), card);
    byCustomer->setObjectName(QStringLiteral("whoCustomer"));
    auto* byOther = new QRadioButton(i18n::t(QStringLiteral("pickup.whoOther")), card);
    byOther->setObjectName(QStringLiteral("whoOther"));
    layout->addWidget(byCustomer);
    layout->addWidget(byOther);
    auto* collector = new QLineEdit(card);
    collector->setObjectName(QStringLiteral("collector"));
    collector->setPlaceholderText(i18n::t(QStringLiteral("pickup.collectorName")));
    collector->setMaxLength(200);
    // Shown by `update` only while "someone else" is chosen.
    collector->hide();
    layout->addWidget(collector);

    const std::optional<double> cash = cashAmount(parcel);
    const QString session = openSessionId(state);  // as the card was drawn
    // Tests whether an amount is present, not whether it is above zero.
    if (cash) {
        auto* due = new QLabel(i18n::t(QStringLiteral("pickup.cashToCollect"),
                                       {{QStringLiteral("amount"), money(*cash, parcel)}}),
                               card);
        due->setStyleSheet(QStringLiteral("font-weight: 700;"));
        layout->addWidget(due);
        const QString registerName =
            state.register_ ? QString::fromStdString(state.register_->name) : QString();
        auto* where =
            new QLabel(session.isEmpty() ? i18n::t(QStringLiteral("pickup.noSession"))
                                         : i18n::t(QStringLiteral("pickup.cashToDrawer"),
                                                   {{QStringLiteral("register"), registerName}}),
                       card);
        where->setWordWrap(true);
        if (session.isEmpty())
            where->setStyleSheet(kWarn +
                                 theme::sheet(QStringLiteral("padding: @space6 @space10;")));
        layout->addWidget(where);
    }
    auto* deliverButton =
        new QPushButton(cash ? i18n::t(QStringLiteral("pickup.deliverCash"),
                                       {{QStringLiteral("amount"), money(*cash, parcel)}})
                             : i18n::t(QStringLiteral("pickup.deliver")),
                        card);
    deliverButton->setObjectName(QStringLiteral("deliver"));
    deliverButton->setStyleSheet(theme::sheet(
        QStringLiteral("QPushButton { background: @paid; color: @onAccent; border-radius: @radiusS;"
                       " font-weight: 600; } QPushButton:disabled { background: @faint; }")));
    layout->addWidget(deliverButton, 0, Qt::AlignLeft);

    // Taken by value when the card is drawn; a later scan changes m_scanned but also replaces the
    // cards.
    const QString scannedCode = pickup::customerCode(m_scanned).value_or(QString());
    // Gives the code to send, or nothing. Without a field it is the scanned code; with one,
    // whatever customerCode() accepts of the typed text. Nothing keeps the deliver button
    // disabled.
    const auto code = [codeField, scannedCode]() -> std::optional<QString> {
        if (!codeField) return scannedCode.isEmpty() ? std::nullopt : std::optional(scannedCode);
        return pickup::customerCode(codeField->text());
    };
    // Delivery needs a connection, an idle runner, a code, a chosen collector and, for cash, an
    // open session. Another collector's name must have two characters after trimming: " A " counts
    // as 1 and is refused, "Al" passes.
    const auto update = [=, this] {
        collector->setVisible(byOther->isChecked());
        const bool chosen = byCustomer->isChecked() ||
                            (byOther->isChecked() && collector->text().trimmed().size() >= 2);
        const bool sessionOpen = !openSessionId(m_engine.state()).isEmpty();
        deliverButton->setEnabled(free() && code().has_value() && chosen && (!cash || sessionOpen));
    };
    connect(this, &PickupDesk::statesChanged, card, update);
    if (codeField) connect(codeField, &QLineEdit::textChanged, card, update);
    if (codeField)
        connect(codeField, &QLineEdit::textChanged, this, &PickupDesk::clearErrorNotice);
    connect(collector, &QLineEdit::textChanged, this, &PickupDesk::clearErrorNotice);
    connect(byCustomer, &QRadioButton::toggled, card, update);
    connect(byOther, &QRadioButton::toggled, card, update);
    connect(collector, &QLineEdit::textChanged, card, update);
    update();
    // Code and session are read once more, since they are what gets sent and must be those of the
    // moment of the click.
    connect(deliverButton, &QPushButton::clicked, this, [=, this] {
        const auto typed = code();
        if (!typed) return;
        const QString open = openSessionId(m_engine.state());
        if (cash && open.isEmpty()) return;
        // For the customer in person id_checked is true and collector_name null; for someone else
        // it is false and the trimmed name is sent. The session is named only when cash is due,
        // otherwise it is null.
        Json body{{"code", typed->toStdString()},
                  {"session_id", cash ? Json(open.toStdString()) : Json(nullptr)},
                  {"id_checked", byCustomer->isChecked()},
                  {"collector_name", byOther->isChecked()
                                         ? Json(collector->text().trimmed().toStdString())
                                         : Json(nullptr)}};
        m_runner->run([self = QPointer<PickupDesk>(this), parcel, body] {
            return deliver(self, parcel, body);
        });
    });
    return card;
}

// Draws everything again, including texts fixed when a card was made, which is what a language
// change requires. Input in the cards does not survive it.
void PickupDesk::rebuild() {
    rebuildHeader();
    rebuildParcels();
    refreshStates();
}

void PickupDesk::rebuildHeader() {
    const Json point =
        m_status.is_object() ? m_status.value("point", Json::object()) : Json::object();
    const QString name = text(point, "name");
    m_title->setText(i18n::t(QStringLiteral("pickup.title")) +
                     (name.isEmpty() ? QString() : QStringLiteral(" · ") + name));

    // The pills: rebuilt whole, they hold no input.
    for (QLabel* old : m_pills->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Deletion waits for the event loop. A deleted widget leaves its layout by itself, so the
        // row needs no separate clean-up.
        old->deleteLater();
    }
    // With no status known the header keeps only the title, without pills claiming zero parcels.
    if (m_status.is_object()) {
        auto* row = static_cast<QHBoxLayout*>(m_pills->layout());
        if (text(point, "status") == QLatin1String("suspended")) {
            row->addWidget(pill(i18n::t(QStringLiteral("pickup.suspended")), kWarn, m_pills));
        }
        const Json counts = m_status.value("counts", Json::object());
        row->addWidget(pill(i18n::t(QStringLiteral("pickup.counts.expected"),
                                    {{QStringLiteral("n"), count(counts, "expected")}}),
                            kInfo, m_pills));
        row->addWidget(pill(i18n::t(QStringLiteral("pickup.counts.inStore"),
                                    {{QStringLiteral("n"), count(counts, "in_store")}}),
                            kGood, m_pills));
        // The expired pill appears only when there is something to act on, whereas the other two
        // counts are shown even at 0.
        if (count(counts, "expired") > 0) {
            row->addWidget(pill(i18n::t(QStringLiteral("pickup.counts.expired"),
                                        {{QStringLiteral("n"), count(counts, "expired")}}),
                                kWarn, m_pills));
        }
    }
    ui::discardLeadingItems(m_unrecordedHost, 0);
    if (QWidget* card = unrecordedCard()) m_unrecordedHost->addWidget(card);
}

void PickupDesk::rebuildParcels() {
    ui::discardLeadingItems(m_cards, 1);  // the stretch stays
    for (std::size_t i = 0; i < m_parcels.size(); ++i) {
        // Each card goes in ahead of the stretch, in list order: three parcels take positions 0, 1
        // and 2 and the stretch moves to 3.
        m_cards->insertWidget(static_cast<int>(i), parcelCard(m_parcels[i]));
    }
}

// Creates and deletes nothing, so it may run on every keystroke. The scan field stays enabled
// during an action, letting the next code be typed; only searching has to wait. The signal at the
// end passes the same change on to the cards.
void PickupDesk::refreshStates() {
    const bool online = m_engine.state().online;
    m_offline->setText(i18n::t(QStringLiteral("pickup.offline")));
    m_offline->setVisible(!online);
    m_scanLabel->setText(i18n::t(QStringLiteral("pickup.scanLabel")));
    m_scan->setPlaceholderText(i18n::t(QStringLiteral("pickup.scanPlaceholder")));
    m_scan->setEnabled(online);
    m_search->setText(i18n::t(QStringLiteral("pickup.search")));
    m_search->setEnabled(online && !m_runner->busy() && !m_scan->text().trimmed().isEmpty());
    m_scanHint->setText(i18n::t(QStringLiteral("pickup.scanHint")));
    emit statesChanged();
}

void PickupDesk::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(event);
}

void PickupDesk::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The focus is set on the next pass of the event loop, after the show event has been dealt
    // with. The timer is bound to the field and does not fire if the field is gone by then.
    QTimer::singleShot(0, m_scan, [field = QPointer<QLineEdit>(m_scan)] {
        if (field) field->setFocus();
    });
}
