#pragma once
// The screen shown when the local data can't be opened: what happened, what to
// do (sign in with the usual user, or write to support before deleting
// anything), and the technical detail in small muted type. It offers no action:
// the till's data must not be touched from here.

#include <QWidget>

class QLabel;

// The support address that "local_data.text" names in every language.
inline constexpr const char* kSupportEmail = "soporte@quelvo.com";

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
    void updateAlignment();

    QLabel* m_title;
    QLabel* m_text;
    QLabel* m_error;
};
