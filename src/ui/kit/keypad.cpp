/*
 * Builds an on-screen number pad with a display, twelve keys and an OK button, and keeps what was
 * typed as text in m_text. Key presses and outside callers both go through setText, which filters,
 * stores, redraws and signals a change. refresh derives the display, the comma's visibility and
 * the OK button's state from the fields, so it must follow a change to them. Nothing is parsed as
 * a number here; submit hands out the text as typed.
 */
#include "ui/kit/keypad.h"
#include "ui/kit/theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "i18n/i18n.h"

namespace {

const QString kBackspace = QStringLiteral("⌫");
const QString kComma = QStringLiteral(",");
const QString kDot = QStringLiteral("•");
constexpr int kKeySize = 72;

}  // namespace

Keypad::Keypad(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("keypad"));
    // Neither the pad nor its keys take focus, so a tap leaves it with the widget that had it.
    setFocusPolicy(Qt::NoFocus);
    // Numbers read left to right in every language, Arabic included.
    setLayoutDirection(Qt::LeftToRight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace10);

    m_display = new QLabel(this);
    m_display->setObjectName(QStringLiteral("keypadDisplay"));
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setMinimumHeight(kKeySize);
    m_display->setStyleSheet(theme::sheet(QStringLiteral(
        "QLabel#keypadDisplay { font-size: @fontTotal; font-weight: 600; padding: 0 @space16;"
        " border: @stroke solid @lineField; border-radius: @radiusM; background: @surface; color: "
        "@ink; }")));
    column->addWidget(m_display);

    auto* grid = new QGridLayout();
    grid->setSpacing(theme::kSpace10);
    const QStringList labels = {QStringLiteral("7"), QStringLiteral("8"),
                                QStringLiteral("9"), QStringLiteral("4"),
                                QStringLiteral("5"), QStringLiteral("6"),
                                QStringLiteral("1"), QStringLiteral("2"),
                                QStringLiteral("3"), kComma,
                                QStringLiteral("0"), kBackspace};
    // Kept with its @ names unresolved, because setCompact swaps one of them and resolves the
    // sheet again.
    m_keyStyle = QStringLiteral(
        "QPushButton { font-size: @fontTitle; font-weight: 600; border: @hairline solid @line; "
        "border-radius: @radiusM;"
        " background: @canvas; color: @ink; min-height: @touchKey; padding: 0; }"
        "QPushButton:pressed { background: @accentPressed; }"
        "QPushButton:disabled { color: @disabledInk; }");
    const QString keyStyle = theme::sheet(m_keyStyle);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels[i], this);
        button->setObjectName(QStringLiteral("key_") + labels[i]);
        button->setMinimumSize(kKeySize, kKeySize);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setFocusPolicy(Qt::NoFocus);
        // Holding backspace goes on deleting; the other keys give one press however long they are
        // held.
        button->setAutoRepeat(labels[i] == kBackspace);
        button->setStyleSheet(keyStyle);
        const QString label = labels[i];
        connect(button, &QPushButton::clicked, this, [this, label] { press(label); });
        // Three to a row: index 9, the comma, lands in row 3, column 0, and index 11, backspace,
        // in row 3, column 2.
        grid->addWidget(button, i / 3, i % 3);
        m_keys.append(button);
        if (label == kComma) {
            m_comma = button;
            // An absent comma keeps its cell so the keys never move.
            QSizePolicy policy = button->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            button->setSizePolicy(policy);
        }
    }
    column->addLayout(grid, 1);

    m_ok = new QPushButton(i18n::t(QStringLiteral("ok")), this);
    m_ok->setObjectName(QStringLiteral("keypadOk"));
    m_ok->setMinimumHeight(kKeySize);
    m_ok->setFocusPolicy(Qt::NoFocus);
    m_ok->setStyleSheet(theme::sheet(
        QStringLiteral("QPushButton { font-size: @fontHeading; font-weight: 700; border: none; "
                       "border-radius: @radiusM;"
                       " background: @accent; color: @onAccent; min-height: @touchKey; }"
                       "QPushButton:pressed { background: @accentStrong; }"
                       "QPushButton:disabled { background: @accentFaded; }")));
    connect(m_ok, &QPushButton::clicked, this, &Keypad::submit);
    column->addWidget(m_ok);

    refresh();
}

// Keeps ASCII digits and, with decimals on, the first comma or dot as a comma; the rest is dropped
// silently. With decimals on, "1.234,5" becomes "1,2345", and under a maximum length of 4 it stops
// at "1,23", since the comma counts. An unchanged result emits nothing, so a listener that sets
// the same text back causes no loop.
void Keypad::setText(const QString& text) {
    QString accepted;
    bool comma = false;
    for (const QChar c : text) {
        if (m_maxLength > 0 && accepted.size() >= m_maxLength) break;
        if (c.isDigit() && c.unicode() < 128) {
            accepted.append(c);
        } else if ((c == u',' || c == u'.') && m_decimals && !comma) {
            accepted.append(u',');
            comma = true;
        }
    }
    if (accepted == m_text) return;
    m_text = accepted;
    refresh();
    emit textChanged(m_text);
}

void Keypad::clear() {
    setText(QString());
}

void Keypad::setMasked(bool masked) {
    m_masked = masked;
    refresh();
}

// The flag is changed first, so once decimals are off setText can no longer take a comma. Removing
// it joins the digits: "12,5" becomes "125". The last refresh is needed when the text did not
// change, to show or hide the comma key.
void Keypad::setDecimals(bool decimals) {
    m_decimals = decimals;
    if (!decimals && m_text.contains(kComma)) {
        setText(QString(m_text).remove(kComma));
    }
    refresh();
}

// Zero, or a negative value, means no limit. Lowering the limit cuts from the end: "12345" with 3
// becomes "123".
void Keypad::setMaxLength(int length) {
    m_maxLength = std::max(0, length);
    if (m_maxLength > 0 && m_text.size() > m_maxLength) setText(m_text.left(m_maxLength));
}

// The keys' min-height in the sheet and their own minimum change together. Repeating a call with
// the same value changes nothing, as the name to replace is no longer there.
void Keypad::setCompact(bool compact) {
    const int height = compact ? theme::kTouchL : kKeySize;
    const QString from = compact ? QStringLiteral("@touchKey") : QStringLiteral("@touchL");
    const QString to = compact ? QStringLiteral("@touchL") : QStringLiteral("@touchKey");
    m_display->setMinimumHeight(height);
    m_keyStyle.replace(from, to);
    const QString keyStyle = theme::sheet(m_keyStyle);
    for (QPushButton* button : m_keys) {
        button->setStyleSheet(keyStyle);
        button->setMinimumHeight(height);
    }
}

void Keypad::setOkText(const QString& text) {
    m_okTextSet = true;
    m_ok->setText(text);
}

void Keypad::setOkEnabled(bool enabled) {
    m_okEnabled = enabled;
    refresh();
}

QString Keypad::displayText() const {
    // A PIN starts from nothing: a "0" there would read as a digit already typed.
    if (m_masked) return QString(m_text.size(), kDot.at(0));
    // The "0" is for the eye only: m_text stays empty, and submit then sends an empty string.
    return m_text.isEmpty() ? QStringLiteral("0") : m_text;
}

QPushButton* Keypad::key(const QString& label) const {
    for (auto* button : m_keys) {
        if (button->text() == label) return button;
    }
    // OK is matched by its current label, so the name to ask for changes with the language or
    // setOkText.
    return label == m_ok->text() ? m_ok : nullptr;
}

void Keypad::press(const QString& key) {
    if (!isEnabled()) return;
    if (key == kBackspace) {
        if (!m_text.isEmpty()) setText(m_text.left(m_text.size() - 1));
        return;
    }
    if (key == kComma) {
        if (!m_decimals || m_text.contains(kComma)) return;
        if (m_maxLength > 0 && m_text.size() >= m_maxLength) return;
        // Typed first, the comma reads as "0,".
        setText(m_text.isEmpty() ? QStringLiteral("0,") : m_text + kComma);
        return;
    }
    if (key.size() == 1 && key.at(0).isDigit()) {
        // At the limit a digit is dropped and the text stays, rather than pushing out an earlier
        // one.
        if (m_maxLength > 0 && m_text.size() >= m_maxLength) return;
        setText(m_text + key);
    }
}

void Keypad::submit() {
    if (!isEnabled() || !m_okEnabled) return;
    // A copy: a listener that clears the keypad must not empty what it got.
    const QString text = m_text;
    emit submitted(text);
}

void Keypad::changeEvent(QEvent* event) {
    // The OK button's state depends on the pad's own, so it is worked out again.
    if (event->type() == QEvent::EnabledChange) refresh();
    // A screen that set its own OK text translates it itself.
    if (event->type() == QEvent::LanguageChange && !m_okTextSet)
        m_ok->setText(i18n::t(QStringLiteral("ok")));
    QWidget::changeEvent(event);
}

void Keypad::refresh() {
    m_display->setText(displayText());
    // A masked display must not hand the PIN length or digits to assistive tools.
    m_display->setAccessibleName(m_masked ? QString() : displayText());
    if (m_comma) m_comma->setVisible(m_decimals);
    m_ok->setEnabled(m_okEnabled && isEnabled());
}
