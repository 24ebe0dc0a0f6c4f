#include "ui/kit/modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Modal::Modal(QWidget* parent) : QDialog(parent) {
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 20, 20, 28);
    outer->setSpacing(16);

    auto* header = new QHBoxLayout();
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("modalTitle"));
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: 700;"));
    header->addWidget(m_title, 1);
    m_close = new QPushButton(QStringLiteral("×"), this);
    m_close->setObjectName(QStringLiteral("modalClose"));
    m_close->setFixedSize(52, 52);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setAccessibleName(QStringLiteral("×"));
    m_close->setStyleSheet(
        QStringLiteral("QPushButton { font-size: 28px; border: none; border-radius: 26px;"
                       " background: #f3f4f6; min-height: 52px; padding: 0; }"
                       " QPushButton:pressed { background: #e5e7eb; }"));
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close, 0, Qt::AlignTop);
    outer->addLayout(header);

    m_body = new QVBoxLayout();
    m_body->setSpacing(14);
    outer->addLayout(m_body, 1);
}

void Modal::setTitle(const QString& title) {
    m_title->setText(title);
    setWindowTitle(title);
}

QString Modal::title() const {
    return m_title->text();
}

namespace modal_style {

QString error() {
    return QStringLiteral(
        "font-size: 17px; color: #b91c1c; background: #fee2e2; border-radius: 10px;"
        " padding: 10px 14px;");
}

QString warning() {
    return QStringLiteral(
        "font-size: 17px; color: #92400e; background: #fef3c7; border-radius: 10px;"
        " padding: 10px 14px;");
}

QString success() {
    return QStringLiteral(
        "font-size: 17px; color: #166534; background: #dcfce7; border-radius: 10px;"
        " padding: 10px 14px;");
}

QString hint() {
    return QStringLiteral("font-size: 18px; color: #4b5563;");
}

QString button() {
    return QStringLiteral(
        "QPushButton { font-size: 18px; font-weight: 600; border: 2px solid #d1d5db;"
        " border-radius: 12px; background: #f9fafb; color: #111827; min-height: 60px;"
        " padding: 0 20px; }"
        " QPushButton:pressed { background: #e5e7eb; }"
        " QPushButton:disabled { color: #9ca3af; border-color: #e5e7eb; }");
}

QString dangerButton() {
    return QStringLiteral(
        "QPushButton { font-size: 18px; font-weight: 700; border: none; border-radius: 12px;"
        " background: #dc2626; color: white; min-height: 60px; padding: 0 20px; }"
        " QPushButton:pressed { background: #b91c1c; }"
        " QPushButton:disabled { background: #fca5a5; }");
}

QString linkButton() {
    return QStringLiteral(
        "QPushButton { font-size: 17px; border: none; background: transparent; color: #2563eb;"
        " text-decoration: underline; min-height: 48px; padding: 0 8px; }"
        " QPushButton:pressed { color: #1d4ed8; }"
        " QPushButton:disabled { color: #9ca3af; }");
}

}  // namespace modal_style
