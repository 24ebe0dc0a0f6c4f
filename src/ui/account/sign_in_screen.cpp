/*
 * Takes an account from e-mail and password to one chosen store. submit() copies the fields and
 * hands signIn() to the runner; signIn() saves a changed server address, logs in, then goes
 * straight to choose() for a single store or fills the list for several, whose buttons lead to
 * choose() as well. Both coroutines are static and hold a guarded pointer, since the screen can be
 * destroyed while they wait. They report problems by throwing, and refresh() shows the runner's
 * error once it is no longer busy.
 */
#include "ui/account/sign_in_screen.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/account.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "ui/account/account_widgets.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/language_buttons.h"
#include "ui/kit/theme.h"

namespace {

// The card in the middle of the screen: the form, or the list of stores.
constexpr int kCardWidth = 620;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string storeName(const Json& seller) {
    // A store with no name, or with one that is not a string, gets an empty label instead of
    // making the whole list fail.
    const auto name = seller.find("name");
    return name != seller.end() && name->is_string() ? name->get<std::string>() : std::string();
}

}  // namespace

SignInScreen::SignInScreen(Engine& engine, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_runner(new ActionRunner(this)) {
    setObjectName(QStringLiteral("signIn"));
    // signIn() and choose() throw a ScreenMessage holding a text key, so the runner is given this
    // screen family's own function for wording failures.
    m_runner->setErrorText(&account_ui::failureText);

    QVBoxLayout* card = account_ui::centredCard(this, kCardWidth);
    m_heading = account_ui::title(QStringLiteral("signInHeading"), this);
    m_heading->setText(QStringLiteral("QuelvoPOS"));
    card->addWidget(m_heading);
    m_languages = new LanguageButtons(engine, this);
    card->addWidget(m_languages);
    card->addSpacing(theme::kSpace8);

    // The form.
    m_form = new QWidget(this);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(theme::kSpace8);
    m_emailLabel = account_ui::caption(QStringLiteral("emailLabel"), m_form);
    m_email = account_ui::field(QStringLiteral("email"), m_form);
    // The hints only guide an input method, such as an on-screen keyboard; nothing here checks the
    // form of the address.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    ui::keepLeftToRight(m_email);
    // With an e-mail already known, only the password is missing, so the end of the constructor
    // puts the focus there.
    if (engine.state().auth) m_email->setText(qs(engine.state().auth->email));
    m_passwordLabel = account_ui::caption(QStringLiteral("passwordLabel"), m_form);
    m_password = account_ui::field(QStringLiteral("password"), m_form);
    m_password->setEchoMode(QLineEdit::Password);
    ui::keepLeftToRight(m_password);
    m_changeServer = account_ui::linkButton(QStringLiteral("changeServer"), m_form);
    m_serverLabel = account_ui::caption(QStringLiteral("serverLabel"), m_form);
    m_server = account_ui::field(QStringLiteral("server"), m_form);
    m_server->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    ui::keepLeftToRight(m_server);
    // Hidden explicitly, because submit() takes a visible server field to mean that its content
    // counts.
    m_serverLabel->hide();
    m_server->hide();
    m_enter = account_ui::primaryButton(QStringLiteral("enter"), m_form);
    form->addWidget(m_emailLabel);
    form->addWidget(m_email);
    form->addSpacing(theme::kSpace4);
    form->addWidget(m_passwordLabel);
    form->addWidget(m_password);
    form->addWidget(m_changeServer, 0, Qt::AlignLeading);
    form->addWidget(m_serverLabel);
    form->addWidget(m_server);
    card->addWidget(m_form);

    // The store list, in place of the form once the account has several stores.
    m_storeList = new QWidget(this);
    m_storeLayout = new QVBoxLayout(m_storeList);
    m_storeLayout->setContentsMargins(0, 0, 0, 0);
    m_storeLayout->setSpacing(theme::kSpace10);
    m_chooseTitle = account_ui::caption(QStringLiteral("chooseStore"), m_storeList);
    m_chooseTitle->setStyleSheet(
        theme::sheet(QStringLiteral("font-size: @fontSection; font-weight: 600; color: @ink;")));
    m_storeLayout->addWidget(m_chooseTitle);
    m_storeList->hide();
    card->addWidget(m_storeList);

    m_error = account_ui::errorBox(QStringLiteral("signInError"), this);
    card->addWidget(m_error);
    // The button stands below the error box, outside the form's own layout, so refresh() has to
    // show and hide it together with the form.
    card->addWidget(m_enter);

    connect(m_changeServer, &QPushButton::clicked, this, [this] {
        // Starts from the address in use: if it is left as it is, signIn() finds no difference and
        // saves nothing.
        m_server->setText(qs(m_engine.state().config.backend_url));
        m_changeServer->hide();
        m_serverLabel->show();
        m_server->show();
        m_server->setFocus();
    });
    connect(m_enter, &QPushButton::clicked, this, &SignInScreen::submit);
    connect(m_email, &QLineEdit::returnPressed, this, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, &SignInScreen::submit);
    connect(m_server, &QLineEdit::returnPressed, this, &SignInScreen::submit);
    connect(m_runner, &ActionRunner::busyChanged, this, &SignInScreen::refresh);
    connect(m_runner, &ActionRunner::errorChanged, this, &SignInScreen::refresh);

    retranslate();
    if (m_email->text().isEmpty()) m_email->setFocus();
    else m_password->setFocus();
}

QString SignInScreen::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

bool SignInScreen::busy() const {
    return m_runner->busy();
}

void SignInScreen::retranslate() {
    // The product name is Latin text: its side is set, or it would stay on
    // the left in Arabic.
    m_heading->setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                            Qt::AlignAbsolute | Qt::AlignVCenter);
    m_emailLabel->setText(i18n::t(QStringLiteral("login.email")));
    m_passwordLabel->setText(i18n::t(QStringLiteral("login.password")));
    m_changeServer->setText(i18n::t(QStringLiteral("login.change_server")));
    m_serverLabel->setText(i18n::t(QStringLiteral("login.server")));
    refresh();
}

void SignInScreen::changeEvent(QEvent* event) {
    // The heading's alignment is computed from the layout direction, so a change of direction
    // needs the same work as a change of language.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) retranslate();
    QWidget::changeEvent(event);
}

void SignInScreen::submit() {
    // The fields stay enabled during a task, so the Enter key can still arrive here when the
    // button is disabled. A hidden form means the store list has taken over.
    if (m_runner->busy() || m_form->isHidden()) return;
    const QString email = m_email->text();
    const QString password = m_password->text();
    const QString server = m_server->text();
    // A server field that was never opened is empty too. Without this flag it would look like a
    // cleared one and put the default address back.
    const bool serverShown = !m_server->isHidden();
    m_runner->run([self = QPointer<SignInScreen>(this), email, password, server, serverShown] {
        return signIn(self, email, password, server, serverShown);
    });
}

QCoro::Task<void> SignInScreen::signIn(QPointer<SignInScreen> self, QString email, QString password,
                                       QString server, bool serverShown) {
    if (!self) co_return;
    // Taken before the first wait: after it self may be null, and the login below still needs the
    // engine.
    Engine* engine = &self->m_engine;
    if (serverShown) {
        // The address as typed, without trailing slashes; the default one when left empty.
        QString address = server.trimmed();
        while (address.endsWith(QLatin1Char('/'))) address.chop(1);
        // A field holding only spaces or slashes is empty by now as well: " // " is trimmed to
        // "//", then cut to "". A typed "shop/till//" ends as "shop/till".
        if (address.isEmpty()) address = qs(defaultConfig().backend_url);
        if (address.toStdString() != engine->state().config.backend_url) {
            std::function<void(Config&)> change = [url = address.toStdString()](Config& config) {
                config.backend_url = url;
            };
            // Awaited before the login, so that the login starts with the new address in the
            // configuration. The address stays saved if the login then fails.
            auto saving = engine->updateConfig(std::move(change));
            co_await std::move(saving);
        }
    }
    auto signingIn = engine->account().login(email.toStdString(), password.toStdString());
    std::vector<Json> stores = co_await std::move(signingIn);
    // The screen may have gone during the login; what follows either shows something on it or goes
    // on to choose(), which needs it.
    if (!self) co_return;
    if (stores.empty()) throw account_ui::ScreenMessage{QStringLiteral("login.no_stores")};
    if (stores.size() > 1) {
        self->showStores(std::move(stores));
        co_return;
    }
    // A single store needs no list. The form stays in place, so if choose() throws, the message
    // appears above the enter button and the user can try again.
    Json only = stores.front();
    co_await choose(self, std::move(only));
}

QCoro::Task<void> SignInScreen::choose(QPointer<SignInScreen> self, Json seller) {
    if (!self) co_return;
    Engine* engine = &self->m_engine;
    auto choosing = engine->account().chooseSeller(std::move(seller));
    account::Chosen chosen = co_await std::move(choosing);
    // Without a tax profile the till cannot issue tickets: the router keeps
    // this screen, which says what to fill in first.
    if (!chosen.fiscal) throw account_ui::ScreenMessage{QStringLiteral("login.no_fiscal")};
}

void SignInScreen::showStores(std::vector<Json> stores) {
    for (auto& [seller, button] : m_stores) delete button;
    m_stores.clear();
    for (Json& seller : stores) {
        QPushButton* button = account_ui::secondaryButton(QStringLiteral("store"), m_storeList);
        button->setText(qs(storeName(seller)));
        m_storeLayout->addWidget(button);
        // The button keeps its own copy, which must be taken before the next lines move the entry
        // into m_stores; after the move it could be empty.
        const Json chosen = seller;
        connect(button, &QPushButton::clicked, this, [this, chosen] { chooseStore(chosen); });
        m_stores.emplace_back(std::move(seller), button);
    }
    m_form->hide();
    m_storeList->show();
    // signIn() is still running when this is called, so the new buttons take the runner's present
    // state here and are updated by the next busyChanged.
    refresh();
}

void SignInScreen::chooseStore(const Json& seller) {
    // The store is copied into the task, which can outlast the reference passed in.
    m_runner->run([self = QPointer<SignInScreen>(this), seller] { return choose(self, seller); });
}

// Sets the texts that depend on the runner, which is why retranslate() leaves the enter button and
// the list's title to it.
void SignInScreen::refresh() {
    const bool busy = m_runner->busy();
    account_ui::setBoxText(m_error, busy ? QString() : m_runner->error());
    m_enter->setText(i18n::t(busy ? QStringLiteral("wait") : QStringLiteral("login.enter")));
    m_enter->setEnabled(!busy);
    m_enter->setVisible(!m_form->isHidden());
    m_chooseTitle->setText(i18n::t(busy ? QStringLiteral("wait") : QStringLiteral("login.choose_store")));
    for (const auto& [seller, button] : m_stores) button->setEnabled(!busy);
}
