#pragma once
// One button per interface language, each labelled in its own language, the
// current one marked. A press saves the configuration with that language at
// once; the router then switches the texts and the writing direction.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class ActionRunner;
class Engine;
class QPushButton;

class LanguageButtons : public QWidget {
    Q_OBJECT
public:
    explicit LanguageButtons(Engine& engine, QWidget* parent = nullptr);

    // The button of `code` ("es", "fr", "ar", "en"), or null.
    QPushButton* button(const QString& code) const;

private:
    static QCoro::Task<void> choose(QPointer<LanguageButtons> self, QString code);
    void refresh();

    Engine& m_engine;
    ActionRunner* m_runner;
    QList<QPair<QString, QPushButton*>> m_buttons;
};
