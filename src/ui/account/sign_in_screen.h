#pragma once
// Signing in to the store account: the language buttons, then the e-mail and
// password form (with the server address behind a link), then the account's
// stores when it works for more than one. Choosing a store hands over to the
// engine; the router then moves on to device registration or the lock screen.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "base/json.h"

class ActionRunner;
class Engine;
class LanguageButtons;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class SignInScreen : public QWidget {
    Q_OBJECT
public:
    explicit SignInScreen(Engine& engine, QWidget* parent = nullptr);

    QString errorText() const;
    bool busy() const;

    void retranslate();

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> signIn(QPointer<SignInScreen> self, QString email, QString password,
                                    QString server, bool serverShown);
    static QCoro::Task<void> choose(QPointer<SignInScreen> self, Json seller);

    void submit();
    void showStores(std::vector<Json> stores);
    void chooseStore(const Json& seller);
    void refresh();

    Engine& m_engine;
    ActionRunner* m_runner;
    QLabel* m_heading;
    LanguageButtons* m_languages;
    QWidget* m_form;
    QLabel* m_emailLabel;
    QLineEdit* m_email;
    QLabel* m_passwordLabel;
    QLineEdit* m_password;
    QPushButton* m_changeServer;
    QLabel* m_serverLabel;
    QLineEdit* m_server;
    QPushButton* m_enter;
    QWidget* m_storeList;
    QLabel* m_chooseTitle;
    QVBoxLayout* m_storeLayout;
    std::vector<std::pair<Json, QPushButton*>> m_stores;
    QLabel* m_error;
};
