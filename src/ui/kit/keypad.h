#pragma once
// The till's numeric keypad: a display over the keys 7 8 9 / 4 5 6 / 1 2 3 /
// "," 0 "⌫" and an OK button, sized for fingers. The comma is offered only
// where decimals are allowed, and only once; the display shows "0" when empty,
// and one "•" per character when masked (PINs), nothing before the first. It
// reads no physical keys and never takes the focus: a barcode scanner types
// like a keyboard, and its digits and Enter must reach the search box, never
// become a PIN.

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

class Keypad : public QWidget {
    Q_OBJECT
public:
    explicit Keypad(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void clear();

    // Masked: the display shows "•" per character (and nothing is read aloud).
    void setMasked(bool masked);
    bool masked() const { return m_masked; }
    // Decimals: the "," key is offered and accepted once.
    void setDecimals(bool decimals);
    bool decimals() const { return m_decimals; }
    // Longest text accepted; 0 is no limit.
    void setMaxLength(int length);
    int maxLength() const { return m_maxLength; }

    // Compact: keys and display a touch target high instead of the large key,
    // for a keypad that shares a short window with other controls. The keys
    // still grow with the room they are given.
    void setCompact(bool compact);

    // The OK button reads the catalogue's "ok" until a screen gives its own text.
    void setOkText(const QString& text);
    // OK is also off while the keypad itself is disabled.
    void setOkEnabled(bool enabled);

    // What the display shows now ("0", the text, or the dots; a PIN's is empty
    // until a digit is typed).
    QString displayText() const;

    QPushButton* key(const QString& label) const;
    QPushButton* okButton() const { return m_ok; }

signals:
    void textChanged(const QString& text);
    // OK pressed with this text.
    void submitted(const QString& text);

public slots:
    // The effect of pressing one key: a digit, "," or "⌫".
    void press(const QString& key);
    void submit();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString m_text;
    QString m_keyStyle;  // before theme::sheet, so that setCompact can swap the height
    bool m_masked = false;
    bool m_decimals = false;
    bool m_okEnabled = true;
    bool m_okTextSet = false;
    int m_maxLength = 0;
    QLabel* m_display;
    QPushButton* m_comma = nullptr;
    QPushButton* m_ok;
    QList<QPushButton*> m_keys;
};
