#pragma once
// The till's overlay window: a modal dialog with a heading and a round ×
// button, closed by that button or by Escape. Screens put their content in
// body().

#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;

class Modal : public QDialog {
    Q_OBJECT
public:
    explicit Modal(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    QVBoxLayout* body() const { return m_body; }
    QPushButton* closeButton() const { return m_close; }

private:
    QLabel* m_title;
    QPushButton* m_close;
    QVBoxLayout* m_body;
};

// Shared looks of the overlays and screens built on them.
namespace modal_style {
// A red box for an error, an amber one for a warning, a green one for a
// success text, and a plain hint.
QString error();
QString warning();
QString success();
QString hint();
// A large secondary button and a red one for what cannot be undone.
QString button();
QString dangerButton();
QString linkButton();
}  // namespace modal_style
