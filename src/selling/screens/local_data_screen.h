#pragma once
// The screen shown when the local data can't be opened: what happened, what to
// do (sign in with the usual user, or write to support before deleting
// anything), and the technical detail in small muted type. It offers no action:
// the till's data must not be touched from here.

#include <QWidget>

class QLabel;

// The address named in the screen's text (the {email} of "local_data.text").
inline constexpr const char* kSupportEmail = "soporte@quelvo.es";

class LocalDataScreen : public QWidget {
    Q_OBJECT
public:
    explicit LocalDataScreen(QWidget* parent = nullptr);

    // The failure's own text ("data_key", "local_data:app:config", SQLite's text…).
    void setErrorText(const QString& text);
    QString errorText() const;

    // Re-reads the texts in the current language.
    void retranslate();

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_text;
    QLabel* m_error;
};
