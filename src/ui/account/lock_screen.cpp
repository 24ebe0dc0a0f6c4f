/*
 * Lists the people who may take the till, reads the chosen one's PIN and passes both to the
 * engine's operators. One runner loads the list, which showOptions turns into buttons; the other
 * signs in, with a PIN or as the store account. Choices, the loaded list and the runners' signals
 * all end in refresh(), which works out from m_options, m_chosen and the runners what is shown and
 * enabled. A PIN is accepted only once the list is there, since the list also says whether the
 * sign-in is online.
 */
#include "ui/account/lock_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "engine/engine.h"
#include "i18n/i18n.h"
#include "ui/account/pin_error_text.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/keypad.h"
#include "ui/kit/layouts.h"
#include "ui/kit/pin_entry.h"
#include "ui/kit/theme.h"

namespace {

// A person's button: the initials badge and two lines of text.
constexpr int kPersonHeight = 68;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The :pressed rule stands after :checked because the later of two equally specific rules wins:
// the chosen person's button still reacts to a press.
const QString kPersonStyle = theme::sheet(
    QStringLiteral("QPushButton { text-align: left; border: @stroke solid @lineSoft; "
                   "border-radius: @radiusL; background: "
                   "@surface;"
                   " padding: 0; min-height: @touchKey; }"
                   "QPushButton:checked { border-color: @accent; background: @accentSoft; }"
                   "QPushButton:pressed { background: @accentPressed; }"));

}  // namespace

// The initial is one QChar, or two when the name starts with a surrogate pair, so that a character
// such as an emoji isn't cut in half. A blank name gives an empty badge.
QWidget* makeInitialBadge(const QString& name, int size, QWidget* parent) {
    const QString trimmed = name.trimmed();
    QString initial =
        trimmed.left(trimmed.size() > 1 && trimmed.at(0).isHighSurrogate() ? 2 : 1).toUpper();
    auto* badge = new QLabel(initial, parent);
    badge->setObjectName(QStringLiteral("initialBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(size, size);
    // Lets a click on the badge reach the button it lies on.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The radius is half the side, which makes the square a circle. At size 48 the radius is 24
    // and the font 48 * 2 / 5 = 19 pixels, by integer division.
    badge->setStyleSheet(
        theme::sheet(
            QStringLiteral("QLabel { border-radius: %1px; background: @accent; color: @onAccent;"
                           " font-size: %2px; font-weight: 700; }"))
            .arg(size / 2)
            .arg(size * 2 / 5));
    return badge;
}

LockScreen::LockScreen(Engine& engine, QWidget* parent)
    : QWidget(parent),
      m_engine(engine),
      m_loader(new ActionRunner(this)),
      m_signIn(new ActionRunner(this)) {
    setObjectName(QStringLiteral("lockScreen"));
    // Only the sign-in runner gets the PIN wording; a failure to load the list isn't about a PIN.
    m_signIn->setErrorText(&pinErrorText);

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(theme::kSpace48, theme::kSpace40, theme::kSpace48, theme::kSpace40);
    columns->setSpacing(theme::kSpace48);

    // Left: who may sell.
    auto* left = new QVBoxLayout();
    left->setSpacing(theme::kSpace14);
    auto* title = ui::makeLabel(
        QStringLiteral("lockTitle"),
        theme::sheet(QStringLiteral("font-size: @fontWelcome; font-weight: 700;")), this);
    title->setText(i18n::t(QStringLiteral("lock.who")));
    left->addWidget(title);
    m_status = ui::makeLabel(
        QStringLiteral("lockStatus"),
        theme::sheet(QStringLiteral("font-size: @fontControl; color: @muted;")), this);
    left->addWidget(m_status);
    m_offlineHint = ui::makeLabel(
        QStringLiteral("lockOfflineHint"),
        theme::sheet(QStringLiteral("font-size: @fontBody; color: @pending; background: @pendingBg;"
                                    " border-radius: @radiusS; padding: @space10 @space14;")),
        this);
    m_offlineHint->setText(i18n::t(QStringLiteral("lock.offline_hint")));
    left->addWidget(m_offlineHint);
    m_listError = ui::makeLabel(
        QStringLiteral("lockListError"),
        theme::sheet(QStringLiteral("font-size: @fontBody; color: @error; background: @errorBg;"
                                    " border-radius: @radiusS; padding: @space10 @space14;")),
        this);
    left->addWidget(m_listError);

    const ui::ScrollingColumn people = ui::scrollingColumn(this, theme::kSpace10, theme::kSpace8);
    QWidget* peopleHost = people.content;
    m_people = people.column;
    m_nobody = ui::makeLabel(QStringLiteral("lockNobody"),
                             theme::sheet(QStringLiteral("font-size: @fontLead; color: @muted;")),
                             peopleHost);
    m_nobody->setText(i18n::t(QStringLiteral("lock.nobody")));
    // The label and the stretch stay at the end of the column: showOptions inserts the people
    // before them, and the stretch keeps the buttons together at the top.
    m_people->addWidget(m_nobody);
    m_people->addStretch(1);
    left->addWidget(people.area, 1);

    m_asAccount = new QPushButton(this);
    m_asAccount->setObjectName(QStringLiteral("lockAsAccount"));
    m_asAccount->setMinimumHeight(theme::kTouchXl);
    m_asAccount->setStyleSheet(theme::sheet(QStringLiteral(
        "QPushButton { font-size: @fontLead; border: @stroke solid @line; border-radius: @radiusM;"
        " background: @raised;"
        " padding: 0 @space18; min-height: @touchXl; }"
        "QPushButton:pressed { background: @pressed; }")));
    // Read once, while the screen is built; without a signed-in account the address is left empty.
    const QString email = m_engine.state().auth ? qs(m_engine.state().auth->email) : QString();
    m_asAccount->setText(
        i18n::t(QStringLiteral("lock.as_account"), {{QStringLiteral("email"), email}}));
    left->addWidget(m_asAccount);
    columns->addLayout(left, 1);

    // Right: the PIN of the person chosen.
    const ui::PinEntry pin = ui::pinEntry(
        this, QStringLiteral("lock"),
        theme::sheet(QStringLiteral("font-size: @fontFigure; font-weight: 600;")), 340, 16);
    m_prompt = pin.prompt;
    m_keypad = pin.keypad;
    m_error = pin.error;
    QVBoxLayout* right = pin.column;
    right->addStretch(0);
    columns->addLayout(right, 1);

    connect(m_keypad, &Keypad::submitted, this, &LockScreen::submitPin);
    connect(m_asAccount, &QPushButton::clicked, this, [this] {
        m_signIn->run([self = QPointer<LockScreen>(this)] { return continueAsAccount(self); });
    });
    // Either runner's change of state can alter what is enabled or shown, so both lead to the same
    // refresh().
    for (ActionRunner* runner : {m_loader, m_signIn}) {
        connect(runner, &ActionRunner::busyChanged, this, &LockScreen::refresh);
        connect(runner, &ActionRunner::errorChanged, this, &LockScreen::refresh);
    }

    // Sets the first state before loading starts; the connections above are already in place, so
    // the loader's signals aren't missed.
    refresh();
    m_loader->run([self = QPointer<LockScreen>(this)] { return load(self); });
}

// isHidden() tells whether the label itself was hidden. isVisible() would also be false while the
// whole screen isn't shown, and the error would seem to be missing.
QString LockScreen::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

bool LockScreen::signingIn() const {
    return m_signIn->busy();
}

// Static, with a QPointer, because the screen can be deleted while the list is awaited; `self` is
// therefore tested again before use. If the listing throws, m_options stays empty and no PIN can
// be submitted.
QCoro::Task<void> LockScreen::load(QPointer<LockScreen> self) {
    auto listing = self->m_engine.operators().operatorOptions();
    OperatorOptions options = co_await std::move(listing);
    if (!self) co_return;
    self->showOptions(std::move(options));
}

// The entry and the PIN are taken by value, so the coroutine has its own copies while it waits.
// `self` isn't used after the await, and a successful sign-in changes nothing on this screen from
// here.
QCoro::Task<void> LockScreen::signIn(QPointer<LockScreen> self, OperatorEntry entry,
                                     std::string pin, bool online) {
    auto login = self->m_engine.operators().operatorLogin(std::move(entry), std::move(pin), online);
    co_await std::move(login);
}

QCoro::Task<void> LockScreen::continueAsAccount(QPointer<LockScreen> self) {
    auto continuing = self->m_engine.operators().continueAsAccount();
    co_await std::move(continuing);
}

void LockScreen::showOptions(OperatorOptions options) {
    // Deleting a button also takes it out of the layout, so the row count can start at 0 again.
    for (auto& [id, button] : m_personButtons) delete button;
    m_personButtons.clear();
    int row = 0;
    for (const OperatorEntry& entry : options.operators) {
        // The parent of m_nobody is the scrolled content, so the buttons scroll with it.
        auto* button = new QPushButton(m_nobody->parentWidget());
        button->setObjectName(QStringLiteral("lockPerson_") + qs(entry.member_id));
        button->setCheckable(true);
        button->setMinimumHeight(kPersonHeight);
        button->setStyleSheet(kPersonStyle);
        // The button has no text of its own, only labels laid over it, so a screen reader needs
        // the name set here.
        button->setAccessibleName(qs(entry.name));
        auto* inside = new QHBoxLayout(button);
        inside->setContentsMargins(theme::kSpace12, theme::kSpace8, theme::kSpace16,
                                   theme::kSpace8);
        inside->setSpacing(theme::kSpace14);
        inside->addWidget(makeInitialBadge(qs(entry.name), 48, button));
        auto* name = new QLabel(qs(entry.name), button);
        name->setStyleSheet(theme::sheet(
            QStringLiteral("font-size: @fontNotice; font-weight: 600; background: transparent;")));
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        inside->addWidget(name, 1);
        // Captures a copy of the entry: `options` is moved away after the loop, and a reference to
        // it would dangle by the time of the click.
        connect(button, &QPushButton::clicked, this, [this, entry] { choose(entry); });
        m_people->insertWidget(row++, button);
        m_personButtons.emplace_back(entry.member_id, button);
    }
    m_options = std::move(options);
    refresh();
}

// Ignored during a sign-in, so that the prompt keeps naming the person whose PIN is being checked.
// Digits typed and an error shown for the previous person are dropped, as they don't concern the
// new one.
void LockScreen::choose(const OperatorEntry& entry) {
    if (m_signIn->busy()) return;
    m_chosen = entry;
    m_keypad->clear();
    m_signIn->clearError();
    refresh();
}

// Needs a person, the loaded list for its online flag, a PIN that isn't empty and no attempt under
// way; otherwise the call does nothing.
void LockScreen::submitPin(const QString& pin) {
    if (!m_chosen || !m_options || pin.isEmpty() || m_signIn->busy()) return;
    // The PIN leaves the keypad at once: it never stays on screen after an attempt.
    const std::string typed = pin.toStdString();
    m_keypad->clear();
    // The lambda holds its own copies of the entry, the PIN and the online flag, so the attempt
    // doesn't depend on later changes to the members.
    m_signIn->run([self = QPointer<LockScreen>(this), entry = *m_chosen, pin = typed,
                   online = m_options->online] { return signIn(self, entry, pin, online); });
}

// The one place that sets visibility and enabling, always from the current state, so it can be
// called at any time and in any order. For a till named "Till 1" the status reads "Till 1 · " and
// then the word for online, offline or waiting.
void LockScreen::refresh() {
    const EngineState& state = m_engine.state();
    QString status = state.register_ ? qs(state.register_->name) : QString();
    if (m_options) {
        status += QStringLiteral(" · ") +
                  i18n::t(m_options->online ? QStringLiteral("online") : QStringLiteral("offline"));
    } else if (m_loader->busy()) {
        status += QStringLiteral(" · ") + i18n::t(QStringLiteral("wait"));
    }
    m_status->setText(status);
    m_offlineHint->setVisible(m_options && !m_options->online);
    // Shown only when a list has arrived and is empty, not while it is loading or after it failed.
    m_nobody->setVisible(m_options && m_options->operators.empty());
    m_listError->setText(m_loader->error());
    m_listError->setVisible(!m_loader->busy() && !m_loader->error().isEmpty());

    for (const auto& [id, button] : m_personButtons) {
        // A click toggles a checkable button by itself, so tapping the chosen person again would
        // uncheck it; setting every button from m_chosen puts the mark back.
        button->setChecked(m_chosen && m_chosen->member_id == id);
        button->setEnabled(!m_signIn->busy());
    }
    m_asAccount->setEnabled(!m_signIn->busy());

    if (m_chosen) {
        m_prompt->setText(i18n::t(QStringLiteral("lock.pin_for"),
                                  {{QStringLiteral("name"), qs(m_chosen->name)}}));
    } else {
        m_prompt->setText(i18n::t(QStringLiteral("lock.choose")));
    }
    m_keypad->setVisible(m_chosen.has_value());
    m_keypad->setEnabled(!m_signIn->busy());
    // choose() can be called before the list is there; the keypad then shows, but OK waits for the
    // list.
    m_keypad->setOkEnabled(m_options.has_value());
    m_error->setText(m_signIn->error());
    // The last attempt's error is hidden while a new one runs.
    m_error->setVisible(!m_signIn->busy() && !m_signIn->error().isEmpty());
}
