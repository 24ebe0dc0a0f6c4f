#include "ui/account/local_data_screen.h"

#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "ui/kit/theme.h"

namespace {

// The card in the middle of the screen.
constexpr int kCardWidth = 760;

}  // namespace

LocalDataScreen::LocalDataScreen(QWidget* parent)
    : QWidget(parent), m_title(new QLabel(this)), m_text(new QLabel(this)), m_error(new QLabel(this)) {
    setObjectName(QStringLiteral("localData"));
    setFocusPolicy(Qt::NoFocus);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("localDataCard"));
    // A fixed width lets the wrapped labels take the height their text needs.
    card->setFixedWidth(kCardWidth);
    card->setStyleSheet(
        theme::sheet(QStringLiteral("#localDataCard { background: @surface; border: @hairline "
                                    "solid @lineSoft; border-radius: @radiusCard; }")));

    m_title->setObjectName(QStringLiteral("localDataTitle"));
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(theme::sheet(QStringLiteral("color: @error;")));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(26);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);

    m_text->setObjectName(QStringLiteral("localDataText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setStyleSheet(theme::sheet(QStringLiteral("color: @inkSoft;")));
    QFont textFont = m_text->font();
    textFont.setPixelSize(18);
    m_text->setFont(textFont);

    m_error->setObjectName(QStringLiteral("localDataError"));
    m_error->setWordWrap(true);
    // Support may ask for the exact text: it can be selected, never edited.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(theme::sheet(QStringLiteral("color: @subtle;")));
    QFont errorFont = m_error->font();
    errorFont.setPixelSize(13);
    m_error->setFont(errorFont);
    m_error->hide();

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(theme::kSpace40, theme::kSpace36, theme::kSpace40,
                                   theme::kSpace36);
    cardLayout->setSpacing(theme::kSpace20);
    cardLayout->addWidget(m_title);
    cardLayout->addWidget(m_text);
    cardLayout->addWidget(m_error);

    // Centred by stretches rather than by alignment, so the wrapped labels keep
    // the height their text needs.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpace32, theme::kSpace32, theme::kSpace32, theme::kSpace32);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(2);

    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, theme::color(QStringLiteral("canvas")));
    setPalette(background);

    retranslate();
}

void LocalDataScreen::setErrorText(const QString& text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

QString LocalDataScreen::errorText() const {
    return m_error->text();
}

void LocalDataScreen::retranslate() {
    m_title->setText(i18n::t(QStringLiteral("local_data.title")));
    m_text->setText(i18n::t(QStringLiteral("local_data.text")));
    updateAlignment();
}

void LocalDataScreen::updateAlignment() {
    // Every line starts on the reading side. The technical detail (a record
    // key, SQLite's message) is Latin text laid out left to right even in
    // Arabic, so its side is set absolutely.
    const Qt::Alignment side = Qt::AlignLeading | Qt::AlignVCenter;
    m_title->setAlignment(side);
    m_text->setAlignment(side);
    m_error->setAlignment((isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
                          Qt::AlignVCenter);
}

void LocalDataScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    if (event->type() == QEvent::LayoutDirectionChange) updateAlignment();
    QWidget::changeEvent(event);
}
