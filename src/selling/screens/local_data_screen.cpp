/*
 * Builds a centred card with a title, an explanation and a technical detail. The texts arrive by
 * two paths: retranslate() sets the translated title and explanation, while setErrorText() takes
 * the detail from outside. The constructor ends with a first retranslate(), and changeEvent()
 * repeats it on a language change, which leaves the wording of the detail alone.
 */
#include "selling/screens/local_data_screen.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "i18n/i18n.h"

LocalDataScreen::LocalDataScreen(QWidget* parent)
    : QWidget(parent), m_title(new QLabel(this)), m_text(new QLabel(this)), m_error(new QLabel(this)) {
    setObjectName(QStringLiteral("localData"));
    setFocusPolicy(Qt::NoFocus);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("localDataCard"));
    card->setMaximumWidth(720);
    card->setStyleSheet(QStringLiteral(
        "#localDataCard { background: #ffffff; border: 1px solid #e5e7eb; border-radius: 16px; }"));

    m_title->setObjectName(QStringLiteral("localDataTitle"));
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("color: #b91c1c; font-size: 26px; font-weight: 600;"));

    m_text->setObjectName(QStringLiteral("localDataText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setStyleSheet(QStringLiteral("color: #1f2937; font-size: 18px; line-height: 140%;"));

    m_error->setObjectName(QStringLiteral("localDataError"));
    m_error->setWordWrap(true);
    // Support may ask for the exact text: it can be selected, never edited.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Plain text shows characters such as < as they are instead of reading them as rich text.
    m_error->setTextFormat(Qt::PlainText);
    // A technical text (a record key, SQLite's message) reads left to right in every language.
    m_error->setLayoutDirection(Qt::LeftToRight);
    m_error->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 13px;"));
    m_error->hide();

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(40, 36, 40, 36);
    cardLayout->setSpacing(20);
    // Adding the labels to the card's layout makes the card their parent; until here they belong
    // to the screen.
    cardLayout->addWidget(m_title);
    cardLayout->addWidget(m_text);
    cardLayout->addWidget(m_error);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    // The stretches share the spare height 1 to 2, so the card sits above the middle: of 300 spare
    // pixels, 100 go above it and 200 below.
    layout->addStretch(1);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch(2);

    // The palette colour set below shows only because this makes the widget paint its own
    // background.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xf3, 0xf4, 0xf6));
    setPalette(background);

    retranslate();
}

void LocalDataScreen::setErrorText(const QString& text) {
    m_error->setText(text);
    // A hidden label takes no room in the layout, so an empty text leaves no gap in the card.
    m_error->setVisible(!text.isEmpty());
}

QString LocalDataScreen::errorText() const {
    return m_error->text();
}

void LocalDataScreen::retranslate() {
    m_title->setText(i18n::t(QStringLiteral("local_data.title")));
    m_text->setText(i18n::t(QStringLiteral("local_data.text"),
                            {{QStringLiteral("email"), QString::fromLatin1(kSupportEmail)}}));
    // The leading side follows the layout direction, so these two move to the right in a
    // right-to-left language; the detail has its own fixed direction and stays left.
    const Qt::Alignment side = Qt::AlignLeading | Qt::AlignVCenter;
    m_title->setAlignment(side);
    m_text->setAlignment(side);
    m_error->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void LocalDataScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}
