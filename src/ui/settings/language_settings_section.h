#pragma once
// The language section of the settings: the interface's languages, one
// button each, applied at once.

#include <QFrame>

class Engine;
class LanguageButtons;
class QEvent;
class QLabel;

class LanguageSettingsSection : public QFrame {
    Q_OBJECT
public:
    explicit LanguageSettingsSection(Engine& engine, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* m_title;
    LanguageButtons* m_languages;
};
